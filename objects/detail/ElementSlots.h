#pragma once

#include <cstdint>
#include <span>
#include <vector>

class CmObject;

namespace Objects::detail {

// The storage of the array containers: a block of capacity element slots whose first count slots
// hold the elements, and the growth step (0 fixed size, kDoubling, a positive number of slots;
// any other step behaves as 0). It takes no references: the containers apply their ownership
// mode to what enters and leaves. Capacities stay within int32.
class ElementSlots {
public:
    static constexpr std::int32_t kDoubling = -1;
    // The capacity that doubling starts from.
    static constexpr std::int32_t kFirstDoubledCapacity = 10;

    // A capacity below 0 gives 0.
    ElementSlots(std::int32_t capacity, std::int32_t delta);

    [[nodiscard]] std::int32_t capacity() const { return static_cast<std::int32_t>(m_slots.size()); }
    [[nodiscard]] std::int32_t count() const { return m_count; }
    [[nodiscard]] std::int32_t delta() const { return m_delta; }
    void setDelta(std::int32_t delta) { m_delta = delta; }

    // The element at the index; null outside 0 to count - 1.
    [[nodiscard]] CmObject* at(std::int32_t index) const;
    [[nodiscard]] std::span<CmObject* const> elements() const { return { m_slots.data(), std::size_t(m_count) }; }
    [[nodiscard]] std::span<CmObject*> elements() { return { m_slots.data(), std::size_t(m_count) }; }
    // The index of the first slot holding exactly this pointer; -1 when none or for null.
    [[nodiscard]] std::int32_t indexOfInstance(const CmObject* element) const;

    // Room for one more element: grows by the step when full. False when the step allows no
    // growth or the capacity would leave int32.
    [[nodiscard]] bool makeRoom();
    // Room for one more element read back from storage: as makeRoom, but never by more than the
    // slots it has (at least 16), and an array whose step allows no growth grows by that much.
    [[nodiscard]] bool makeRoomForRead();

    // Stores the element at the index (0 to count), moving those from there up by one. Needs room.
    void insert(std::int32_t index, CmObject* element);
    // Stores the element in the slot of an existing one and answers the one it replaced.
    CmObject* replace(std::int32_t index, CmObject* element);
    // Takes the element at the index out, moving those above it down, and answers it.
    CmObject* erase(std::int32_t index);
    // Makes the elements these (at most the capacity), in order.
    void assign(std::span<CmObject* const> elements);
    // Empties the slots, keeping the storage, and answers what they held.
    std::vector<CmObject*> takeAll();
    // New storage of the capacity (0 frees it); answers the elements that no longer fit.
    std::vector<CmObject*> resize(std::int32_t capacity);

private:
    void grow(std::int64_t capacity);

    // Its size is the capacity.
    std::vector<CmObject*> m_slots;
    std::int32_t m_count = 0;
    std::int32_t m_delta;
};

} // namespace Objects::detail
