/*
 * Hands out slots of one array by index, using a stack of freed indices, a count of slots ever
 * used and a bit for each slot in use.
 */
#include "core/memory/FObjectBlock.h"

#include <algorithm>

FObjectBlock::FObjectBlock(std::uint16_t elementSize)
    : m_elementSize(std::max<std::size_t>(elementSize, 1))
    , m_slots(std::make_unique_for_overwrite<std::byte[]>(kSlotCount * m_elementSize))
    , m_inUse(kSlotCount)
{ }

bool FObjectBlock::isFull() const
{
    return m_freeStack.empty() && m_usedCount == kSlotCount;
}

bool FObjectBlock::contains(const void* address) const
{
    const auto value = reinterpret_cast<std::uintptr_t>(address);
    const auto start = reinterpret_cast<std::uintptr_t>(m_slots.get());
    return value >= start && value < start + kSlotCount * m_elementSize;
}

void* FObjectBlock::allocate()
{
    std::uint32_t index = 0;
    // Freed slots go before untouched ones: after 0, 1 and 2 are handed out and 1 is freed, the
    // next are 1 and then 3.
    if (!m_freeStack.empty()) {
        index = m_freeStack.back();
        m_freeStack.pop_back();
    } else if (m_usedCount < kSlotCount) {
        index = m_usedCount++;
    } else {
        return nullptr;
    }
    m_inUse.setBit(index);
    return m_slots.get() + index * m_elementSize;
}

bool FObjectBlock::free(void* slot)
{
    if (!contains(slot))
        return false;
    const std::size_t offset = reinterpret_cast<std::uintptr_t>(slot) - reinterpret_cast<std::uintptr_t>(m_slots.get());
    const auto index = static_cast<std::uint32_t>(offset / m_elementSize);
    // With 24-byte slots, offset 48 is slot 2, while 50 lies inside it and is refused. A slot
    // already freed has its bit clear.
    if (offset % m_elementSize != 0 || !m_inUse.testBit(index))
        return false;
    m_inUse.clearBit(index);
    // The highest index is 65534, so 16 bits hold it.
    m_freeStack.push_back(static_cast<std::uint16_t>(index));
    return true;
}
