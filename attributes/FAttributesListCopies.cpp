#include "attributes/FAttributes.h"

#include "attributes/FIntIDAttribute.h"
#include "attributes/IntIDAttributeList.h"
#include "attributes/archives/FXmlObject.h"
#include "attributes/detail/AsType.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

using Attributes::detail::asType;

namespace {

constexpr const char* kIntIdPrefix = "IntID:";

const char* listName(const char* name)
{
    return name ? name : FAttributes::kAdditionalAttributes;
}

// Entries marked not archived and raw pointers stay out of stored lists.
bool isStorable(const FAttributeValue& entry)
{
    return (entry.getFlags() & (FAttributeValue::kNotArchived | FAttributeValue::kPointer)) == 0;
}

// The library object an object or interface value stands for; null otherwise.
CmObject* libraryObjectOf(const FAttributeValue& entry)
{
    if (CmObject* object = entry.getObject())
        return object;
    return castObject<CmObject>(entry.getUnknown());
}

// Adds the entry's value to the list under the name, without a look-up: numbers by value, texts
// borrowed in their own width, library objects borrowed. Other kinds are left out.
void addBorrowed(AttributeList& list, const char* name, FAttributeValue& entry, bool textsWide)
{
    constexpr std::int32_t flags = AttributeList::kAddAppend;
    switch (entry.getKind()) {
    case FAttributeValue::kInt:
        list.setInt(name, entry.getInt(), flags);
        break;
    case FAttributeValue::kFloat:
        list.setFloat(name, entry.getFloat(), flags);
        break;
    case FAttributeValue::kText:
        if (textsWide || entry.isWideString())
            list.setWideString(name, entry.getWideString(), true, flags);
        else
            list.setString(name, entry.getString(), true, flags);
        break;
    case FAttributeValue::kObject:
    case FAttributeValue::kUnknown:
        if (CmObject* object = libraryObjectOf(entry))
            list.setObject(name, object, Ownership::None, flags);
        break;
    default:
        break;
    }
}

// Sets a stored entry's value into the list under the key: numbers by value, texts copied in their
// own width, objects (placeholders resolved) with a reference of the list's own. False for what
// cannot be copied.
template <typename List, typename Key>
bool copyStoredValue(FAttributeValue& entry, List& list, const Key& key, std::int32_t flags)
{
    switch (entry.getKind()) {
    case FAttributeValue::kInt:
        return list.setInt(key, entry.getInt(), flags);
    case FAttributeValue::kFloat:
        return list.setFloat(key, entry.getFloat(), flags);
    case FAttributeValue::kText:
        return entry.isWideString() ? list.setWideString(key, entry.getWideString(), false, flags)
                                    : list.setString(key, entry.getString(), false, flags);
    case FAttributeValue::kObject:
    case FAttributeValue::kUnknown: {
        CmObject* object = libraryObjectOf(entry);
        if (auto* placeholder = asType<FXmlObject>(object))
            object = placeholder->getObject();
        if (!object)
            return false;
        object->addRef();
        return list.setObject(key, object, Ownership::Adopt, flags);
    }
    default:
        return false;
    }
}

// Stores the list's storable entries as a nested set under the name, each added by addEntry;
// stores nothing when none is storable. False when the set cannot take the nested set.
template <typename List, typename AddEntry>
bool storeEntries(FAttributes& attributes, const char* name, const List& list, AddEntry addEntry)
{
    IPtr<FAttributes> nested;
    for (std::int32_t index = 0; index < list.count(); ++index) {
        auto* entry = list.at(index);
        if (!isStorable(*entry))
            continue;
        if (!nested)
            nested = makeObject<FAttributes>();
        addEntry(nested->getList(), *entry);
    }
    return !nested || attributes.setObject(listName(name), nested.take(), Ownership::Adopt);
}

// Copies a stored set's entries into the list; keyFor gives the list's key for a stored name, or
// nothing for an entry to leave out.
template <typename List, typename KeyFor>
void restoreEntries(AttributeList& stored, List& list, bool keepExisting, KeyFor keyFor)
{
    const std::int32_t flags = (list.count() == 0 && !keepExisting) ? AttributeList::kAddAppend : 0;
    for (std::int32_t index = 0; index < stored.count(); ++index) {
        FStringIDAttribute* entry = stored.at(index);
        if (const auto key = keyFor(entry->getName()))
            static_cast<void>(copyStoredValue(*entry, list, *key, flags));
    }
}

// The name a numbered value is stored under.
String nameForId(std::uint32_t id)
{
    char bytes[5] = {};
    for (std::size_t i = 0; i < 4; ++i)
        bytes[i] = char((id >> (8 * i)) & 0xFF);
    for (const char* cursor = bytes; *cursor != 0; ++cursor) {
        if (static_cast<unsigned char>(*cursor) > 127) {
            String name;
            name.format("IntID:%u", static_cast<unsigned>(id));
            return name;
        }
    }
    return String(bytes);
}

// The id a stored name stands for; false for an "IntID:" name without a number.
bool idForName(const char* name, std::uint32_t& id)
{
    if (std::strstr(name, kIntIdPrefix)) {
        const char* digits = name + std::strcspn(name, "0123456789");
        if (*digits == 0)
            return false;
        const unsigned long long value = std::strtoull(digits, nullptr, 10);
        id = value > 0xFFFFFFFFull ? 0xFFFFFFFFu : std::uint32_t(value);
        return true;
    }
    id = 0;
    for (std::size_t i = 0; i < 4 && name[i] != 0; ++i)
        id |= std::uint32_t(static_cast<unsigned char>(name[i])) << (8 * i);
    return true;
}

} // namespace

bool FAttributes::storeList(const AttributeList& list, const char* name)
{
    return storeEntries(*this, name, list,
        [](AttributeList& stored, FStringIDAttribute& entry) { addBorrowed(stored, entry.getName(), entry, false); });
}

bool FAttributes::restoreList(AttributeList& list, const char* name, bool keepExisting)
{
    FAttributes* nested = getAttributes(listName(name));
    if (!nested)
        return false;
    restoreEntries(nested->m_list, list, keepExisting, [&](const char* key) -> std::optional<const char*> {
        if (keepExisting && list.indexOf(key) >= 0)
            return std::nullopt;
        return key;
    });
    return true;
}

bool FAttributes::storeIntIDList(const IntIDAttributeList& list, const char* name)
{
    return storeEntries(*this, name, list, [](AttributeList& stored, FIntIDAttribute& entry) {
        addBorrowed(stored, nameForId(entry.getID()).text8(), entry, true);
    });
}

bool FAttributes::restoreIntIDList(IntIDAttributeList& list, const char* name, bool keepExisting)
{
    FAttributes* nested = getAttributes(listName(name));
    if (!nested)
        return false;
    restoreEntries(nested->m_list, list, keepExisting, [&](const char* key) -> std::optional<std::uint32_t> {
        std::uint32_t id = 0;
        if (!idForName(key, id) || (keepExisting && list.find(id)))
            return std::nullopt;
        return id;
    });
    return true;
}
