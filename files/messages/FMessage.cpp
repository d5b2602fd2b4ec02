/*
 * Keeps a message's attributes in a small list searched by name. Each entry fills either its
 * counted pointer or its borrowed one, and lookups return whichever is set.
 */
#include "files/messages/FMessage.h"

#include <algorithm>

const MetaClass FMessage::kMetaClass("FMessage", &createCmObject<FMessage>, nullptr, &CmObject::kMetaClass);

FMessage::FMessage(const char* id)
    : m_id(id ? id : "")
{ }

void FMessage::setObject(const char* name, CmObject* object, Ownership ownership)
{
    if (!name)
        return;
    // The old entry goes first, so a name occurs at most once and a null object simply leaves it
    // removed.
    std::erase_if(m_entries, [name](const Entry& entry) { return entry.name == name; });
    if (!object)
        return;
    Entry entry { name, {}, nullptr };
    if (ownership == Ownership::Adopt)
        entry.held = adopt(object);
    else if (ownership == Ownership::Share)
        entry.held = object;
    else
        entry.borrowed = object;
    m_entries.push_back(std::move(entry));
}

CmObject* FMessage::getObject(const char* name) const
{
    const auto found = std::find_if(
        m_entries.begin(), m_entries.end(), [name](const Entry& entry) { return name && entry.name == name; });
    if (found == m_entries.end())
        return nullptr;
    return found->held ? found->held.get() : found->borrowed;
}

IPtr<CmObject> FMessage::clone() const
{
    auto copy = makeObject<FMessage>(m_id.c_str());
    // Borrowed pointers are copied as they are, so their objects must outlive the copy too.
    copy->m_entries = m_entries;
    return copy;
}
