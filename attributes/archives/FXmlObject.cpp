/*
 * Gives placeholders their identity in tables: equality, order and hash come from the archive ID
 * alone, so an instance and a reference with one ID match although they are different objects.
 * Anything that is not a placeholder falls back to the CmObject comparison or, for hashing, to its
 * address.
 */
#include "attributes/archives/FXmlObject.h"

#include "attributes/detail/AsType.h"

#include <cstdint>

using Attributes::detail::asType;

// No create function is given, as the class is abstract.
const MetaClass FXmlObject::kMetaClass("FXmlObject", nullptr, nullptr, &CmObject::kMetaClass);

bool FXmlObject::isEqual(const CmObject* other) const
{
    const auto* placeholder = asType<FXmlObject>(const_cast<CmObject*>(other));
    return placeholder ? placeholder->m_id == m_id : CmObject::isEqual(other);
}

std::int32_t FXmlObject::compare(const CmObject* other) const
{
    const auto* placeholder = asType<FXmlObject>(const_cast<CmObject*>(other));
    if (!placeholder)
        return CmObject::compare(other);
    const auto mine = std::uint32_t(m_id);
    const auto theirs = std::uint32_t(placeholder->m_id);
    return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
}

std::uint32_t FXmlObject::hash(std::uint32_t tableSize) const
{
    // The division comes first: ID 40 in a table of 7 gives 40 / 16 = 2, so IDs 32 to 47 share
    // slot 2. An empty table gives 0 instead of a division by zero.
    return tableSize == 0 ? 0 : std::uint32_t(m_id / 16 % tableSize);
}

std::uint32_t FXmlObject::hashForArchive(const CmObject* object, std::uint32_t tableSize)
{
    if (const auto* placeholder = asType<FXmlObject>(const_cast<CmObject*>(object)))
        return placeholder->hash(tableSize);
    return tableSize == 0 ? 0 : std::uint32_t(reinterpret_cast<std::uintptr_t>(object) / 16 % tableSize);
}
