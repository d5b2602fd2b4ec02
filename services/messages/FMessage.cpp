/*
 * Implements a message as an ID plus an attribute list that holds the typed values. Setters pass
 * the value to the list, which creates or replaces the entry; getters look the entry up through
 * entryOf, which treats a null name like an absent one. Copying and cloning share one path, the
 * copy constructor, while archiving writes and reads the ID first and the list second. Nothing
 * here locks, so a message must be filled before another thread reads it.
 */
#include "services/messages/FMessage.h"

#include "files/archives/FArchive.h"
#include "objects/StringRecord.h"

namespace {

FUnknown* createMessageView()
{
    // The cast settles which base the returned FUnknown pointer comes from: the IMessage2 side,
    // not CmObject.
    return static_cast<IMessage2*>(new FMessage);
}

// Both class IDs lead to the same creator, so asking for the older interface also yields an object
// that answers IMessage2.
const MetaClass messageClassRecord(nullptr, &createMessageView, IMessage::iid.bytes());
const MetaClass message2ClassRecord(nullptr, &createMessageView, IMessage2::iid.bytes());

} // namespace

const MetaClass FMessage::kMetaClass("FMessage", &createCmObject<FMessage>, nullptr, &CmObject::kMetaClass);

// A null ID is stored as empty text, because a std::string must not be built from a null pointer.
FMessage::FMessage(const char* id)
    : m_id(id ? id : "")
{ }

FMessage::FMessage(const FMessage& other)
    : m_id(other.m_id)
{
    // The list isn't in the initializer list, so it starts empty and sorted and is filled entry by
    // entry. Of three entries with the second marked kNotCopied, the copy gets the first and the
    // third.
    for (std::int32_t index = 0; index < other.m_attributes.count(); ++index) {
        const FStringIDAttribute* entry = other.m_attributes.at(index);
        if (entry->getFlags() & FAttributeValue::kNotCopied)
            continue;
        IPtr<CmObject> copy = entry->clone();
        static_cast<void>(m_attributes.add(IPtr<FStringIDAttribute>(static_cast<FStringIDAttribute*>(copy.get()))));
    }
}

ResultCode FMessage::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IMessage2>(this, iid, object) || answerQuery<IMessage>(this, iid, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

bool FMessage::isMessageID(const char* id) const
{
    // Null matches no message; it is tested first because comparing a std::string with a null
    // pointer is undefined.
    return id && m_id == id;
}

// Replacing the ID can invalidate a pointer obtained earlier from getMessageID.
ResultCode FMessage::setMessageID(const char* id)
{
    m_id = id ? id : "";
    return kResultOk;
}

// The result is kResultOk even for a null name, which stores nothing; the other setters returning
// a ResultCode behave alike.
ResultCode FMessage::setInt(const char* name, std::int64_t value)
{
    static_cast<void>(m_attributes.setInt(name, value)); // only a null name is refused
    return kResultOk;
}

ResultCode FMessage::getInt(const char* name, std::int64_t& value) const
{
    // The output is written in both cases: an absent name gives 0 with kResultFalse, a stored 0
    // gives 0 with kResultOk.
    const FStringIDAttribute* entry = entryOf(name);
    value = entry ? entry->getInt() : 0;
    return entry ? kResultOk : kResultFalse;
}

std::int64_t FMessage::getInt(const char* name) const
{
    // Absent and stored zero look the same here; use the ResultCode form or hasAttribute to tell
    // them apart.
    const FStringIDAttribute* entry = entryOf(name);
    return entry ? entry->getInt() : 0;
}

ResultCode FMessage::setFloat(const char* name, double value)
{
    static_cast<void>(m_attributes.setFloat(name, value)); // only a null name is refused
    return kResultOk;
}

ResultCode FMessage::getFloat(const char* name, double& value) const
{
    const FStringIDAttribute* entry = entryOf(name);
    value = entry ? entry->getFloat() : 0.0;
    return entry ? kResultOk : kResultFalse;
}

double FMessage::getFloat(const char* name) const
{
    const FStringIDAttribute* entry = entryOf(name);
    return entry ? entry->getFloat() : 0.0;
}

ResultCode FMessage::setString(const char* name, const char* text)
{
    static_cast<void>(m_attributes.setString(name, text, false)); // only a null name is refused
    return kResultOk;
}

const char* FMessage::getString(const char* name)
{
    FStringIDAttribute* entry = entryOf(name);
    return entry ? entry->getString() : nullptr;
}

ResultCode FMessage::setWideString(const char* name, const char16_t* text)
{
    static_cast<void>(m_attributes.setWideString(name, text, false)); // only a null name is refused
    return kResultOk;
}

const char16_t* FMessage::getWideString(const char* name)
{
    FStringIDAttribute* entry = entryOf(name);
    return entry ? entry->getWideString() : nullptr;
}

ResultCode FMessage::setText(const char* name, const char16_t* text)
{
    // Text and wide string are one kind of value, so what setText stores can be read with
    // getWideString and the reverse.
    return setWideString(name, text);
}

const char16_t* FMessage::getText(const char* name)
{
    return getWideString(name);
}

ResultCode FMessage::setUnknown(const char* name, FUnknown* unknown)
{
    static_cast<void>(m_attributes.setUnknown(name, unknown, AttributeOwnership::Share)); // null name only
    return kResultOk;
}

FUnknown* FMessage::getUnknown(const char* name) const
{
    const FStringIDAttribute* entry = entryOf(name);
    if (!entry)
        return nullptr;
    // The kind is checked before the value is taken, so a number, text or raw pointer under this
    // name gives null instead of being treated as an interface.
    if (entry->getKind() == FAttributeValue::kObject)
        return entry->getObject();
    return entry->getKind() == FAttributeValue::kUnknown ? entry->getUnknown() : nullptr;
}

bool FMessage::setObject(const char* name, CmObject* object, AttributeOwnership ownership)
{
    static_cast<void>(m_attributes.setObject(name, object, ownership)); // only a null name is refused
    // True is returned whatever the list answers, so it doesn't show that an entry was stored.
    return true;
}

CmObject* FMessage::getObject(const char* name) const
{
    const FStringIDAttribute* entry = entryOf(name);
    if (!entry)
        return nullptr;
    if (entry->getKind() == FAttributeValue::kObject)
        return entry->getObject();
    // An interface value counts only if castObject finds a CmObject behind it; getUnknown would
    // still return the interface itself.
    return entry->getKind() == FAttributeValue::kUnknown ? castObject<CmObject>(entry->getUnknown()) : nullptr;
}

void FMessage::setPointer(const char* name, void* pointer)
{
    static_cast<void>(m_attributes.setPointer(name, pointer)); // only a null name is refused
}

void* FMessage::getPointer(const char* name) const
{
    const FStringIDAttribute* entry = entryOf(name);
    return entry ? entry->getPointer() : nullptr;
}

bool FMessage::hasAttribute(const char* name) const
{
    return entryOf(name) != nullptr;
}

bool FMessage::removeAttribute(const char* name)
{
    // A null name gives false here and never reaches the list.
    return name && m_attributes.remove(name);
}

bool FMessage::writeTo(IObjectArchive& archive) const
{
    // The attribute list's form needs the stream archive under the interface.
    auto* streamArchive = dynamic_cast<FArchive*>(&archive);
    // The checks run left to right and stop at the first failure: another kind of archive gets
    // nothing written, and a failed ID keeps the attributes from being written.
    return streamArchive && writeText(archive.getStreamer(), m_id.c_str())
        && m_attributes.write(*streamArchive);
}

bool FMessage::readFrom(IObjectArchive& archive)
{
    auto* streamArchive = dynamic_cast<FArchive*>(&archive);
    String id;
    // A failure up to here leaves the message unchanged. Past this point the new ID is already in
    // place, so a failed attribute read leaves it set although false is returned.
    if (!streamArchive || !readString(id, archive))
        return false;
    // The converted text may be null, which must not be assigned to a std::string.
    const char* text = id.text8();
    m_id = text ? text : "";
    return m_attributes.read(*streamArchive);
}

IPtr<CmObject> FMessage::clone() const
{
    // Runs the copy constructor, so the clone lacks the entries marked kNotCopied.
    return makeObject<FMessage>(*this);
}
