/*
 * Keeps an ordered list of interface IDs in an array that owns them. Whatever enters the list goes
 * through addInterface, which stores a copy, so callers keep their own IDs. Duplicates are not
 * filtered out.
 */
#include "remote/objects/TypeInfo.h"

#include "objects/IAttributeSet.h"

namespace {
constexpr const char* kIidsName = "iids";
// Shared answer for an index out of range, so getInterface can return a reference in that case
// too.
const CmUID kEmptyId;
} // namespace

const MetaClass Remote::TypeInfo::kMetaClass(
    "TypeInfo", &createCmObject<Remote::TypeInfo>, nullptr, &CmObject::kMetaClass);

Remote::TypeInfo::TypeInfo()
    : m_ids(0, kGrowthStep)
{
    m_ids.setOwnership(Ownership::Adopt);
}

// Delegates to the default constructor so that the array already adopts its elements when the
// first copy is added.
Remote::TypeInfo::TypeInfo(const TypeInfo& other)
    : TypeInfo()
{
    for (std::int32_t index = 0; index < other.countInterfaces(); ++index)
        addInterface(other.getInterface(index));
}

void Remote::TypeInfo::addInterface(const FUID& iid)
{
    auto copy = makeObject<CmUID>(iid);
    // If the array refuses the copy, the local pointer still owns it and releases it.
    if (m_ids.add(copy.get()))
        static_cast<void>(copy.take()); // the array adopted it
}

std::int32_t Remote::TypeInfo::countInterfaces() const
{
    return m_ids.count();
}

const CmUID& Remote::TypeInfo::getInterface(std::int32_t index) const
{
    if (index < 0 || index >= m_ids.count())
        return kEmptyId;
    return *static_cast<const CmUID*>(m_ids.at(index));
}

bool Remote::TypeInfo::hasInterface(const FUID& iid) const
{
    for (std::int32_t index = 0; index < m_ids.count(); ++index)
        if (static_cast<const FUID&>(getInterface(index)) == iid)
            return true;
    return false;
}

bool Remote::TypeInfo::storeAttributes(IAttributeSet& attributes) const
{
    return attributes.storeObject(kIidsName, m_ids);
}

bool Remote::TypeInfo::restoreAttributes(IAttributeSet& attributes)
{
    // Read aside first: a failed read leaves the present IDs alone, and only a successful one
    // replaces them.
    CmArray read;
    if (!attributes.restoreObject(kIidsName, read))
        return false;
    m_ids.removeAll();
    for (std::int32_t index = 0; index < read.count(); ++index)
        if (auto* id = castObject<CmUID>(read.at(index)))
            addInterface(*id);
    return true;
}

IPtr<CmObject> Remote::TypeInfo::clone() const
{
    return makeObject<TypeInfo>(*this);
}
