/*
 * Implements a small keyed object for tests, in which equality, order and hash agree: Numbers that
 * compare equal also hash alike for the same table size.
 */
#include "tests/objects/Number.h"

namespace TestSupport {

const MetaClass Number::kMetaClass("Number", &createCmObject<Number>, nullptr, &CmObject::kMetaClass);

bool Number::isEqual(const CmObject* other) const
{
    const auto* number = dynamic_cast<const Number*>(other);
    return number && number->m_key == m_key;
}

std::int32_t Number::compare(const CmObject* other) const
{
    const auto* number = dynamic_cast<const Number*>(other);
    if (!number)
        return CmObject::compare(other);
    return m_key < number->m_key ? -1 : (m_key > number->m_key ? 1 : 0);
}

// The cast makes negative keys usable: -1 becomes 4294967295, which gives 5 for a table of 10. A
// size of 0 gives 0 instead of a division by zero.
std::uint32_t Number::hash(std::uint32_t tableSize) const
{
    return tableSize == 0 ? 0 : static_cast<std::uint32_t>(m_key) % tableSize;
}

IPtr<CmObject> Number::clone() const
{
    return makeObject<Number>(m_key, m_tag);
}

IPtr<Number> newNumber(int key, int tag)
{
    return makeObject<Number>(key, tag);
}

} // namespace TestSupport
