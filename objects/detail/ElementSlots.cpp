/*
 * Stores element pointers in a vector whose size is the capacity, with a separate count for the
 * leading slots in use; the slots behind them are kept null. Making room is a step of its own that
 * has to come before insert, which does not grow the storage. Calls that push elements out return
 * them, so that the caller can release them once the slots are consistent again.
 */
#include "objects/detail/ElementSlots.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace Objects::detail {

namespace {
constexpr std::int64_t kMaxCapacity = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMinReadGrowth = 16;
} // namespace

ElementSlots::ElementSlots(std::int32_t capacity, std::int32_t delta)
    : m_slots(std::size_t(std::max(capacity, 0)), nullptr)
    , m_delta(delta)
{ }

CmObject* ElementSlots::at(std::int32_t index) const
{
    return index >= 0 && index < m_count ? m_slots[std::size_t(index)] : nullptr;
}

std::int32_t ElementSlots::indexOfInstance(const CmObject* element) const
{
    if (!element)
        return -1;
    const auto held = elements();
    const auto found = std::find(held.begin(), held.end(), element);
    return found == held.end() ? -1 : static_cast<std::int32_t>(found - held.begin());
}

bool ElementSlots::makeRoom()
{
    if (m_count < capacity())
        return true;
    // Worked out in 64 bits, so that a step past the int32 limit is caught by the check below
    // instead of overflowing.
    std::int64_t grown = capacity();
    if (m_delta == kDoubling)
        grown = grown == 0 ? kFirstDoubledCapacity : grown * 2;
    else if (m_delta > 0)
        grown += m_delta;
    else
        return false;
    if (grown > kMaxCapacity)
        return false;
    grow(grown);
    return true;
}

bool ElementSlots::makeRoomForRead()
{
    if (m_count < capacity())
        return true;
    const std::int64_t current = capacity();
    std::int64_t stepped = current;
    if (m_delta == kDoubling)
        stepped = current == 0 ? kFirstDoubledCapacity : current * 2;
    else if (m_delta > 0)
        stepped = current + m_delta;
    // Never more than doubling: a step read from a stream cannot allocate ahead of the elements.
    const std::int64_t doubled = current + std::max<std::int64_t>(current, kMinReadGrowth);
    // A full array of 100 grows to 110 with step 10, but to 200 with step 1000 or step 0. At the
    // maximum capacity nothing is gained, and the call fails below.
    const std::int64_t grown = std::min(stepped > current ? std::min(stepped, doubled) : doubled, kMaxCapacity);
    if (grown <= current)
        return false;
    grow(grown);
    return true;
}

void ElementSlots::grow(std::int64_t capacity)
{
    // Exactly the new capacity, not the vector's own growth.
    m_slots.reserve(std::size_t(capacity));
    // The size has to change, not just the reserve, because capacity() reads it.
    m_slots.resize(std::size_t(capacity), nullptr);
}

void ElementSlots::insert(std::int32_t index, CmObject* element)
{
    const auto position = m_slots.begin() + index;
    // Moves from the back, so that no element is overwritten before it has moved. With 4 elements
    // and index 1, elements 1 to 3 go to slots 2 to 4.
    std::move_backward(position, m_slots.begin() + m_count, m_slots.begin() + m_count + 1);
    *position = element;
    ++m_count;
}

CmObject* ElementSlots::replace(std::int32_t index, CmObject* element)
{
    return std::exchange(m_slots[std::size_t(index)], element);
}

CmObject* ElementSlots::erase(std::int32_t index)
{
    CmObject* element = m_slots[std::size_t(index)];
    std::move(m_slots.begin() + index + 1, m_slots.begin() + m_count, m_slots.begin() + index);
    m_slots[std::size_t(--m_count)] = nullptr;
    return element;
}

void ElementSlots::assign(std::span<CmObject* const> elements)
{
    const auto end = std::copy(elements.begin(), elements.end(), m_slots.begin());
    // A shorter list leaves old pointers behind it: 2 elements assigned over 5 leave slots 2 to 4
    // to clear.
    if (elements.size() < std::size_t(m_count))
        std::fill(end, m_slots.begin() + m_count, nullptr);
    m_count = static_cast<std::int32_t>(elements.size());
}

std::vector<CmObject*> ElementSlots::takeAll()
{
    std::vector<CmObject*> held(m_slots.begin(), m_slots.begin() + m_count);
    std::fill(m_slots.begin(), m_slots.begin() + m_count, nullptr);
    m_count = 0;
    return held;
}

std::vector<CmObject*> ElementSlots::resize(std::int32_t capacity)
{
    const std::int32_t kept = std::min(std::max(capacity, 0), m_count);
    std::vector<CmObject*> dropped(m_slots.begin() + kept, m_slots.begin() + m_count);
    // A separate vector is filled and swapped in, so the old block is freed on return; shrinking
    // in place would keep it allocated.
    std::vector<CmObject*> slots;
    slots.reserve(std::size_t(std::max(capacity, 0)));
    slots.assign(m_slots.begin(), m_slots.begin() + kept);
    slots.resize(std::size_t(std::max(capacity, 0)), nullptr);
    m_slots.swap(slots);
    m_count = kept;
    return dropped;
}

} // namespace Objects::detail
