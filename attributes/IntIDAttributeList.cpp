/*
 * Keeps values under numeric ids in an ordered container that is made on the first addition; until
 * then counts, look-ups and removals answer without one. The typed setters wrap their value in a
 * small callable and hand it to setOrAdd, which applies it to an entry it finds or builds, marks
 * and inserts a new one. Look-ups and removals build a temporary entry as the key, so the
 * container compares entry with entry.
 */
#include "attributes/IntIDAttributeList.h"

#include "attributes/AttributeList.h"
#include "objects/CmOrderedArray.h"

CmContainer& IntIDAttributeList::entries()
{
    if (!m_entries) {
        m_entries = IPtr<CmContainer>(makeObject<CmOrderedArray>(0, 10));
        m_entries->setOwnership(Ownership::Adopt);
    }
    return *m_entries;
}

std::int32_t IntIDAttributeList::count() const
{
    return m_entries ? m_entries->count() : 0;
}

FIntIDAttribute* IntIDAttributeList::at(std::int32_t index) const
{
    return m_entries ? static_cast<FIntIDAttribute*>(m_entries->at(index)) : nullptr;
}

FIntIDAttribute* IntIDAttributeList::find(std::uint32_t id) const
{
    if (!m_entries)
        return nullptr;
    const FIntIDAttribute key(id);
    return static_cast<FIntIDAttribute*>(m_entries->find(&key));
}

template <typename Apply> bool IntIDAttributeList::setOrAdd(std::uint32_t id, std::int32_t addFlags, Apply apply)
{
    // With kAddAppend the look-up is skipped, so an id already present gets a second entry.
    // Without it an existing entry takes the new value but not the marks in addFlags.
    if (!(addFlags & AttributeList::kAddAppend))
        if (FIntIDAttribute* entry = find(id)) {
            apply(*entry);
            return true;
        }
    auto entry = makeObject<FIntIDAttribute>(id);
    entry->setMarks(AttributeList::marksOf(addFlags));
    apply(*entry);
    // From here the entry is held by a bare pointer: a successful add leaves it to the adopting
    // container, and a failed one must release it below or it leaks.
    FIntIDAttribute* adopted = entry.take();
    if (entries().add(adopted))
        return true;
    adopted->release();
    return false;
}

bool IntIDAttributeList::setInt(std::uint32_t id, std::int64_t value, std::int32_t addFlags)
{
    return setOrAdd(id, addFlags, [value](FAttributeValue& entry) { entry.setInt(value); });
}

bool IntIDAttributeList::setFloat(std::uint32_t id, double value, std::int32_t addFlags)
{
    return setOrAdd(id, addFlags, [value](FAttributeValue& entry) { entry.setFloat(value); });
}

bool IntIDAttributeList::setString(std::uint32_t id, const char* text, bool borrow, std::int32_t addFlags)
{
    return setOrAdd(id, addFlags, [text, borrow](FAttributeValue& entry) { entry.setString(text, borrow); });
}

bool IntIDAttributeList::setWideString(std::uint32_t id, const char16_t* text, bool borrow, std::int32_t addFlags)
{
    return setOrAdd(id, addFlags, [text, borrow](FAttributeValue& entry) { entry.setWideString(text, borrow); });
}

bool IntIDAttributeList::setObject(std::uint32_t id, CmObject* object, Ownership ownership, std::int32_t addFlags)
{
    if (!object) {
        // Under kAddAppend a null object changes nothing, yet the call still answers true.
        if (!(addFlags & AttributeList::kAddAppend))
            static_cast<void>(remove(id)); // an absent id has nothing to remove
        return true;
    }
    const std::uint16_t bits = AttributeList::ownershipBits(ownership);
    return setOrAdd(id, addFlags, [object, bits](FAttributeValue& entry) { entry.setObject(object, bits); });
}

bool IntIDAttributeList::remove(std::uint32_t id)
{
    if (!m_entries)
        return false;
    const FIntIDAttribute key(id);
    const std::int32_t index = m_entries->indexOf(&key);
    return index >= 0 && m_entries->removeAt(index);
}

void IntIDAttributeList::removeAll()
{
    if (m_entries)
        m_entries->removeAll();
}
