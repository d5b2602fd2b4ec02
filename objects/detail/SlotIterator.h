#pragma once

#include "objects/CmIterator.h"
#include "objects/detail/ElementSlots.h"

#include <cstdint>

namespace Objects::detail {

// The iterator of the array containers: an index into the slots (borrowed), from 0. It holds only
// the index, so after the element at its position is removed, current() answers the element that
// moved into that slot.
class SlotIterator : public CmIterator {
public:
    explicit SlotIterator(const ElementSlots& slots)
        : m_slots(slots)
    { }

    [[nodiscard]] bool done() const override;
    CmObject* next() override;
    CmObject* previous() override;
    [[nodiscard]] CmObject* current() const override;
    void first() override;
    // Index count - 1: -1 (done) in an empty array.
    void last() override;

protected:
    // Moves the index by the number of steps without clamping to the elements (only to int32),
    // and answers the element there, null outside them.
    CmObject* moveBy(std::int64_t steps);

private:
    const ElementSlots& m_slots;
    std::int32_t m_index = 0;
};

} // namespace Objects::detail
