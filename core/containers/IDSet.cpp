/*
 * Maps each ID to the bit at its distance from the first ID; getNewID sets the lowest clear bit,
 * freeID clears it.
 */
#include "core/containers/IDSet.h"

#include <algorithm>

IDSet::IDSet(std::int32_t firstID, std::int32_t growthStep)
    : BitSet(static_cast<std::uint32_t>(std::max(growthStep, 1)))
    , m_firstID(firstID)
    , m_growthStep(std::max(growthStep, 1))
{ }

std::int32_t IDSet::getNewID()
{
    if (bitCount() == 0 && !setBitCount(std::uint32_t(m_growthStep)))
        return -1;
    std::int32_t free = findFirstClear();
    if (free == -1) {
        free = static_cast<std::int32_t>(bitCount());
        const std::uint64_t grown = std::uint64_t(bitCount()) + std::uint32_t(m_growthStep);
        if (!setBitCount(static_cast<std::uint32_t>(std::min<std::uint64_t>(grown, kMaxBitCount))))
            return -1;
    }
    // With kMaxBitCount bits all in use, the capped growth adds none and free is one past the end.
    if (std::uint32_t(free) >= kMaxBitCount)
        return -1;
    setBit(std::uint32_t(free));
    // Wraps instead of overflowing for a first ID near the int32 limit.
    return static_cast<std::int32_t>(std::uint32_t(free) + std::uint32_t(m_firstID));
}

void IDSet::freeID(std::int32_t id)
{
    if (id < m_firstID)
        return;
    // In int32 the difference could overflow: ID 2147483647 with first ID -1 is bit 2147483648.
    clearBit(static_cast<std::uint32_t>(std::int64_t(id) - m_firstID));
}
