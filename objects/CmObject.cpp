/*
 * Supplies the defaults that subclasses override: comparison and hashing work on the object's
 * address, while the persistence and message functions touch no state.
 */
#include "objects/CmObject.h"

#include <cstdint>
#include <functional>

const MetaClass CmObject::kMetaClass("CmObject", &createCmObject<CmObject>);

void CmObject::update(FUnknown* changedUnknown, std::int32_t message)
{
    // The cast gives null for a sender that is no CmObject. The typed pointer selects the other
    // update overload, so this does not call itself.
    if (CmObject* changed = castObject<CmObject>(changedUnknown))
        update(changed, message);
}

bool CmObject::isEqual(const CmObject* other) const
{
    return other == this;
}

std::int32_t CmObject::compare(const CmObject* other) const
{
    if (other == this)
        return 0;
    // std::less: a total order even over unrelated addresses.
    return std::less<const CmObject*>()(other, this) ? 1 : -1;
}

std::uint32_t CmObject::hash(std::uint32_t tableSize) const
{
    if (tableSize == 0)
        return 0;
    // The remainder is taken at pointer width and fits 32 bits afterwards: address 4176 gives 261,
    // which in a table of 100 is bucket 61.
    return static_cast<std::uint32_t>((reinterpret_cast<std::uintptr_t>(this) / 16) % tableSize);
}

void CmObject::update(CmObject*, std::int32_t) { }

bool CmObject::readFrom(IObjectArchive&)
{
    return true;
}

bool CmObject::writeTo(IObjectArchive&) const
{
    return true;
}

bool CmObject::storeAttributes(IAttributeSet&) const
{
    return false;
}

bool CmObject::restoreAttributes(IAttributeSet&)
{
    return false;
}

bool CmObject::handleMessage(IMessage2&)
{
    return false;
}

const MetaClass* CmObject::getMetaClass() const
{
    return &kMetaClass;
}

IPtr<CmObject> CmObject::clone() const
{
    return adopt(new CmObject);
}
