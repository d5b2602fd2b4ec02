/*
 * Walks an array by index, checking the bounds at each step instead of keeping the index inside
 * them.
 */
#include "objects/detail/SlotIterator.h"

#include <algorithm>
#include <limits>

namespace Objects::detail {

bool SlotIterator::done() const
{
    return m_index < 0 || m_index >= m_slots.count();
}

CmObject* SlotIterator::next()
{
    return done() ? nullptr : m_slots.at(m_index++);
}

// Stepping back from index 0 leaves -1, which is done; next() cannot leave that state, but first()
// can.
CmObject* SlotIterator::previous()
{
    return done() ? nullptr : m_slots.at(m_index--);
}

CmObject* SlotIterator::current() const
{
    return m_slots.at(m_index);
}

void SlotIterator::first()
{
    m_index = 0;
}

void SlotIterator::last()
{
    m_index = m_slots.count() - 1;
}

CmObject* SlotIterator::moveBy(std::int64_t steps)
{
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    // Clamping before the cast prevents wrapping: index 5 moved by 4294967296 would otherwise land
    // on 5 again.
    m_index = static_cast<std::int32_t>(std::clamp(m_index + steps, lowest, highest));
    return current();
}

} // namespace Objects::detail
