#include "attributes/FAttributes.h"

#include "attributes/FIntIDAttribute.h"
#include "attributes/IntIDAttributeList.h"
#include "attributes/archives/FXmlObject.h"
#include "attributes/detail/AsType.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// The value of a stored entry set into a list slot: numbers by value, texts copied in their own
// width, objects (placeholders resolved) with a reference of the list's own. False for what
// cannot be copied.
template <typename SetInt, typename SetFloat, typename SetText, typename SetWide, typename SetObject>
bool copyStoredValue(FAttributeValue& entry, SetInt setInt, SetFloat setFloat, SetText setText, SetWide setWide,
    SetObject setObject)
{
    switch (entry.getKind()) {
    case FAttributeValue::kInt:
        return setInt(entry.getInt());
    case FAttributeValue::kFloat:
        return setFloat(entry.getFloat());
    case FAttributeValue::kText:
        return entry.isWideString() ? setWide(entry.getWideString()) : setText(entry.getString());
    case FAttributeValue::kObject:
    case FAttributeValue::kUnknown: {
        CmObject* object = libraryObjectOf(entry);
        if (auto* placeholder = asType<FXmlObject>(object))
            object = placeholder->getObject();
        if (!object)
            return false;
        object->addRef();
        return setObject(object);
    }
    default:
        return false;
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
    auto nested = makeObject<FAttributes>();
    bool anyStorable = false;
    for (std::int32_t index = 0; index < list.count(); ++index) {
        FStringIDAttribute* entry = list.at(index);
        if (!isStorable(*entry))
            continue;
        anyStorable = true;
        addBorrowed(nested->m_list, entry->getName(), *entry, false);
    }
    if (anyStorable)
        setObject(listName(name), nested.take(), static_cast<std::int16_t>(Ownership::Adopt));
    return true;
}

bool FAttributes::restoreList(AttributeList& list, const char* name, bool keepExisting)
{
    FAttributes* nested = getAttributes(listName(name));
    if (!nested)
        return false;
    const std::int32_t flags = (list.count() == 0 && !keepExisting) ? AttributeList::kAddAppend : 0;
    for (std::int32_t index = 0; index < nested->m_list.count(); ++index) {
        FStringIDAttribute* entry = nested->m_list.at(index);
        const char* key = entry->getName();
        if (keepExisting && list.indexOf(key) >= 0)
            continue;
        static_cast<void>(copyStoredValue(
            *entry, [&](std::int64_t value) { return list.setInt(key, value, flags); },
            [&](double value) { return list.setFloat(key, value, flags); },
            [&](const char* text) { return list.setString(key, text, false, flags); },
            [&](const char16_t* text) { return list.setWideString(key, text, false, flags); },
            [&](CmObject* object) { return list.setObject(key, object, Ownership::Adopt, flags); }));
    }
    return true;
}

bool FAttributes::storeIntIDList(const IntIDAttributeList& list, const char* name)
{
    auto nested = makeObject<FAttributes>();
    bool anyStorable = false;
    for (std::int32_t index = 0; index < list.count(); ++index) {
        FIntIDAttribute* entry = list.at(index);
        if (!isStorable(*entry))
            continue;
        anyStorable = true;
        String key = nameForId(entry->getID());
        addBorrowed(nested->m_list, key.text8(), *entry, true);
    }
    if (anyStorable)
        setObject(listName(name), nested.take(), static_cast<std::int16_t>(Ownership::Adopt));
    return true;
}

bool FAttributes::restoreIntIDList(IntIDAttributeList& list, const char* name, bool keepExisting)
{
    FAttributes* nested = getAttributes(listName(name));
    if (!nested)
        return false;
    const std::int32_t flags = (list.count() == 0 && !keepExisting) ? AttributeList::kAddAppend : 0;
    for (std::int32_t index = 0; index < nested->m_list.count(); ++index) {
        FStringIDAttribute* entry = nested->m_list.at(index);
        std::uint32_t id = 0;
        if (!idForName(entry->getName(), id) || (keepExisting && list.find(id)))
            continue;
        static_cast<void>(copyStoredValue(
            *entry, [&](std::int64_t value) { return list.setInt(id, value, flags); },
            [&](double value) { return list.setFloat(id, value, flags); },
            [&](const char* text) { return list.setString(id, text, false, flags); },
            [&](const char16_t* text) { return list.setWideString(id, text, false, flags); },
            [&](CmObject* object) { return list.setObject(id, object, Ownership::Adopt, flags); }));
    }
    return true;
}
