/*
 * Keeps a set of named values by handing the setters and look-ups here to one entry list, m_list,
 * and adds the rules for null texts, byte blocks and nested state. Values without a kind of their
 * own in the list, such as byte blocks and the state of an object, are wrapped in a new object
 * whose single reference the list adopts. Storing to or restoring from another set shares the list
 * itself, whereas clone builds a separate one.
 */
#include "attributes/FAttributes.h"

#include "attributes/FAttrBuffer.h"
#include "attributes/archives/FBinArchive.h"
#include "core/text/ConstString.h"
#include "core/text/String.h"
#include "objects/CmBuffer.h"

#include <cstdint>

namespace {

FUnknown* createSetInterface()
{
    return static_cast<IAttributes2*>(new FAttributes);
}

} // namespace

// Must stay above the records below: statics of one file are initialised in order of definition,
// and kStoredNameRecord is built from this one.
MetaClass FAttributes::kMetaClass("FAttributes", &createCmObject<FAttributes>, nullptr, &CmObject::kMetaClass);

namespace {

// Sets are stored under this name.
const MetaClass kStoredNameRecord(FAttributes::kMetaClass, "Attributes");
const MetaClass kInterfaceRecord(nullptr, &createSetInterface, IAttributes::iid.bytes());
const MetaClass kInterface2Record(nullptr, &createSetInterface, IAttributes2::iid.bytes());

} // namespace

ResultCode FAttributes::queryInterface(const TUID& iid, void** object)
{
    if (iidEqual(iid, IAttributes::iid) || iidEqual(iid, IAttributes2::iid)) {
        addRef();
        *object = static_cast<IAttributes2*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

bool FAttributes::storeAttributes(IAttributeSet& target) const
{
    auto* set = dynamic_cast<FAttributes*>(&target);
    if (!set)
        return false;
    // A set given itself already has the list. Otherwise this is no snapshot: a later change
    // through the target shows here too.
    if (set != this)
        set->m_list.shareWith(m_list);
    return true;
}

bool FAttributes::restoreAttributes(IAttributeSet& source)
{
    auto* set = dynamic_cast<FAttributes*>(&source);
    if (!set)
        return false;
    if (set != this)
        m_list.shareWith(set->m_list);
    return true;
}

IPtr<CmObject> FAttributes::clone() const
{
    auto copy = makeObject<FAttributes>();
    for (std::int32_t index = 0; index < m_list.count(); ++index) {
        const FStringIDAttribute* entry = m_list.at(index);
        // The entry's copy rule applies, so a borrowed text stays borrowed and must outlive the
        // clone as well.
        if (!(entry->getFlags() & FAttributeValue::kNotCopied))
            static_cast<void>(copy->m_list.add(adopt(new FStringIDAttribute(*entry)))); // never null
    }
    return copy;
}

bool FAttributes::readFrom(IObjectArchive& archive)
{
    return FBinArchive(archive).readAttributes(*this);
}

bool FAttributes::writeTo(IObjectArchive& archive) const
{
    // Moves the list cursors although the set is const, so a next-loop must not span a save.
    rewindAllLists(0);
    return FBinArchive(archive).writeAttributes(const_cast<FAttributes&>(*this));
}

bool FAttributes::setInt(const char* name, std::int64_t value, std::int32_t addFlags)
{
    return m_list.setInt(name, value, addFlags);
}

bool FAttributes::setFloat(const char* name, double value)
{
    return m_list.setFloat(name, value);
}

bool FAttributes::setString(const char* name, const char* text, bool copy)
{
    // The answer is false whether or not an entry was removed.
    if (!text) {
        static_cast<void>(m_list.remove(name)); // an absent name has nothing to remove
        return false;
    }
    return m_list.setString(name, text, !copy);
}

bool FAttributes::setWideString(const char* name, const char16_t* text, bool copy)
{
    if (!text) {
        static_cast<void>(m_list.remove(name)); // an absent name has nothing to remove
        return false;
    }
    return m_list.setWideString(name, text, !copy);
}

bool FAttributes::setText(const char* name, const ConstString& text, bool copy)
{
    if (!copy) {
        // Only the pointer is stored, without a length, so the view must run to its terminator and
        // its buffer must outlive the entry.
        if (text.isWide())
            return setWideString(name, static_cast<const char16_t*>(text.rawBuffer()), false);
        return setString(name, static_cast<const char*>(text.rawBuffer()), false);
    }
    // A view may end before its text's terminator: copy exactly its characters.
    String copied(text);
    // The copy flag has to be true here, since the local string is gone on return.
    if (copied.isWide())
        return setWideString(name, copied.text16(), true);
    return setString(name, copied.text8(), true);
}

bool FAttributes::setObject(const char* name, CmObject* object, Ownership ownership)
{
    return m_list.setObject(name, object, ownership);
}

bool FAttributes::storeObject(const char* name, const CmObject& object)
{
    auto state = makeObject<FAttributes>();
    // The state is collected before the list is touched, so a refusal leaves the name's old value.
    // Another FAttributes shares its list with the new set, so its later changes show in the
    // nested one.
    if (!object.storeAttributes(*state))
        return false;
    return m_list.setObject(name, state.take(), Ownership::Adopt);
}

bool FAttributes::contains(const char* name) const
{
    return m_list.find(name) != nullptr;
}

bool FAttributes::remove(const char* name)
{
    return m_list.remove(name);
}

bool FAttributes::removeAll()
{
    m_list.removeAll();
    return true;
}

std::int32_t FAttributes::countAttributes()
{
    return m_list.count();
}

const char* FAttributes::getAttributeName(std::int32_t index)
{
    const FStringIDAttribute* entry = m_list.at(index);
    return entry ? entry->getName() : nullptr;
}

ResultCode FAttributes::setBinary(const char* name, const void* bytes, std::uint32_t sizeBytes, bool copy)
{
    // Null with size 0 is accepted as an empty block. Sizes from 0x80000000 up are refused because
    // FAttrBuffer takes a signed 32-bit size.
    if ((!bytes && sizeBytes > 0) || sizeBytes > std::uint32_t(INT32_MAX))
        return kResultFalse;
    IPtr<CmObject> value;
    if (copy)
        value = IPtr<CmObject>(makeObject<CmBuffer>(bytes, sizeBytes));
    else
        value = IPtr<CmObject>(makeObject<FAttrBuffer>(bytes, std::int32_t(sizeBytes)));
    return m_list.setObject(name, value.take(), Ownership::Adopt) ? kResultOk : kResultFalse;
}
