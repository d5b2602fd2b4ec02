/*
 * Gives a preference group its typed access, identity and stored form on top of one sorted
 * attribute list. Setters write straight into that list; getters look the key up through find,
 * which answers null for a null key, and turn a missing entry into 0, null or false. Storing and
 * restoring mirror each other through the same three keys, which is how FGlobalDefaultPool fills
 * and writes a group's file. The name alone decides equality and order, so version and values play
 * no part in comparisons.
 */
#include "attributes/preferences/FDefaults.h"

#include "attributes/FAttributes.h"

const MetaClass FDefaults::kMetaClass("FDefaults", nullptr, nullptr, &CmObject::kMetaClass);

namespace {

// These keys are part of the stored form: with another spelling, groups already written would no
// longer be found under them.
constexpr const char* kGroupKey = "Group";
constexpr const char* kVersionKey = "Version";
constexpr const char* kValuesKey = "Values";

} // namespace

FDefaults::FDefaults(const char* name, std::int32_t version)
    : m_name(name ? name : "")
    , m_version(version)
{ }

bool FDefaults::setInt64(const char* key, std::int64_t value)
{
    return m_values.setInt(key, value);
}

bool FDefaults::setFloat(const char* key, double value)
{
    return m_values.setFloat(key, value);
}

bool FDefaults::setString(const char* key, const char* text)
{
    return m_values.setString(key, text, false);
}

bool FDefaults::setWideString(const char* key, const char16_t* text)
{
    return m_values.setWideString(key, text, false);
}

bool FDefaults::setObject(const char* key, CmObject* object)
{
    static_cast<void>(m_values.setObject(key, object, Ownership::Adopt)); // null removes the value
    return true;
}

bool FDefaults::setUnknown(const char* key, FUnknown* unknown)
{
    if (!unknown) {
        static_cast<void>(m_values.remove(key)); // was it there: no matter
        return true;
    }
    static_cast<void>(m_values.setUnknown(key, unknown, Ownership::Adopt));
    return true;
}

std::int64_t FDefaults::getInt(const char* key) const
{
    const FStringIDAttribute* entry = find(key);
    return entry ? entry->getInt() : 0;
}

double FDefaults::getFloat(const char* key) const
{
    const FStringIDAttribute* entry = find(key);
    return entry ? entry->getFloat() : 0.0;
}

// The casts keep the low 32 bits and reinterpret them as signed: a stored 4294967301 (2^32 + 5)
// reads as 5, and 4294967295 reads as -1. A null out-pointer gives false, just like an absent key.
bool FDefaults::getInt(const char* key, std::int32_t* value) const
{
    const FStringIDAttribute* entry = find(key);
    if (!entry || !value)
        return false;
    *value = static_cast<std::int32_t>(static_cast<std::uint32_t>(entry->getInt()));
    return true;
}

bool FDefaults::getInt64(const char* key, std::int64_t* value) const
{
    const FStringIDAttribute* entry = find(key);
    if (!entry || !value)
        return false;
    *value = entry->getInt();
    return true;
}

bool FDefaults::getFloat(const char* key, double* value) const
{
    const FStringIDAttribute* entry = find(key);
    if (!entry || !value)
        return false;
    *value = entry->getFloat();
    return true;
}

const char* FDefaults::getString(const char* key) const
{
    FStringIDAttribute* entry = find(key);
    return entry ? entry->getString() : nullptr;
}

const char16_t* FDefaults::getWideString(const char* key) const
{
    FStringIDAttribute* entry = find(key);
    return entry ? entry->getWideString() : nullptr;
}

CmObject* FDefaults::getObject(const char* key, const char* className) const
{
    const FStringIDAttribute* entry = find(key);
    if (!entry)
        return nullptr;
    // The kind decides which accessor is used. An interface value counts only when the cast finds
    // a CmObject behind it; numbers and texts end as null.
    CmObject* object = entry->getKind() == FAttributeValue::kObject ? entry->getObject()
        : entry->getKind() == FAttributeValue::kUnknown             ? castObject<CmObject>(entry->getUnknown())
                                                                    : nullptr;
    // A null className skips the class test and accepts whatever object was found.
    if (!object || (className && !object->isTypeOf(className, true)))
        return nullptr;
    return object;
}

FUnknown* FDefaults::getUnknown(const char* key) const
{
    const FStringIDAttribute* entry = find(key);
    if (!entry)
        return nullptr;
    // An object value is handed out as its FUnknown base, reached by way of FObject, so callers
    // see both kinds through one pointer type.
    if (entry->getKind() == FAttributeValue::kObject)
        return static_cast<FObject*>(entry->getObject());
    return entry->getKind() == FAttributeValue::kUnknown ? entry->getUnknown() : nullptr;
}

void FDefaults::removeAll()
{
    if (m_values.exists())
        m_values.removeAll();
}

// The type test comes before compare because compare hands objects of other classes to CmObject,
// whose answer must not count as equality here. Two groups with one name but different values are
// equal.
bool FDefaults::isEqual(const CmObject* other) const
{
    return other == this || (other && other->isTypeOf(kClassName, true) && compare(other) == 0);
}

std::int32_t FDefaults::compare(const CmObject* other) const
{
    const auto* group = other && other->isTypeOf(kClassName, true) ? static_cast<const FDefaults*>(other) : nullptr;
    if (!group)
        return CmObject::compare(other);
    return m_name.compare(group->m_name, CaseMode::Insensitive);
}

// Needs an FAttributes behind the interface, since the value list is written with its storeList. A
// false result can leave the set partly filled, for example with the name but no values.
bool FDefaults::storeAttributes(IAttributeSet& attributes) const
{
    auto* set = dynamic_cast<FAttributes*>(&attributes);
    if (!set)
        return false;
    if (!set->setText(kGroupKey, m_name, true))
        return false;
    // Version 0 is left out, so a reader has to take a missing version as 0.
    if (m_version != 0 && !set->setInt(kVersionKey, m_version))
        return false;
    return set->storeList(m_values, kValuesKey);
}

// A missing name or version leaves the member as it was. Since version 0 is not stored, the target
// should start at version 0, as the group made in loadGroup does.
bool FDefaults::restoreAttributes(IAttributeSet& attributes)
{
    String name;
    if (attributes.getText(kGroupKey, name)) {
        static_cast<void>(name.convertTo8Bit()); // a text the code page cannot hold keeps its width
        m_name = name;
    }
    std::int64_t version = 0;
    if (attributes.getInt(kVersionKey, version))
        m_version = static_cast<std::int32_t>(version);
    if (auto* set = dynamic_cast<FAttributes*>(&attributes))
        static_cast<void>(set->restoreList(m_values, kValuesKey)); // a group without values stays empty
    return true;
}

// The name is assigned after construction because the constructor takes 8-bit text only, while
// m_name may still be a wide string that did not convert.
IPtr<CmObject> FDefaults::clone() const
{
    auto copy = makeObject<FDefaults>("", m_version);
    copy->m_name = m_name;
    for (std::int32_t index = 0; index < m_values.count(); ++index) {
        const FStringIDAttribute* entry = m_values.at(index);
        if ((entry->getFlags() & FAttributeValue::kNotCopied) == 0)
            static_cast<void>(copy->m_values.add(makeObject<FStringIDAttribute>(*entry)));
    }
    return copy;
}
