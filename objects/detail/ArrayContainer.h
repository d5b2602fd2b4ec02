#pragma once

#include "objects/CmContainer.h"
#include "objects/detail/ElementSlots.h"

#include <cstdint>

namespace Objects::detail {

// What CmArray and CmOrderedArray share: the slots, the ownership mode applied to what enters and
// leaves them, the capacity as size, removal by index and by iterator. It has no class name of its
// own: an ordered array is not a CmArray.
class ArrayContainer : public CmContainer {
public:
    static constexpr std::int32_t kDoubling = ElementSlots::kDoubling;
    static constexpr std::int32_t kDefaultDelta = 10;

    // Releases every element per the mode.
    ~ArrayContainer() override;

    // The capacity.
    [[nodiscard]] std::int32_t size() const override { return m_slots.capacity(); }
    [[nodiscard]] std::int32_t count() const override { return m_slots.count(); }
    [[nodiscard]] bool isEmpty() const override { return m_slots.count() == 0; }
    [[nodiscard]] CmObject* at(std::int32_t index) const override { return m_slots.at(index); }
    // The number of elements whose isEqual with the object is true.
    [[nodiscard]] std::int32_t countEqual(const CmObject* object) const override;

    // Removes the first element identical to the iterator's current one.
    bool removeAt(CmIterator& iterator) override;
    // Removes the element at the index, moving those above it down; false outside the elements.
    bool removeAt(std::int32_t index) override;
    // Releases every element per the mode; the capacity stays.
    void removeAll() override;

    // New storage of the capacity; the elements that no longer fit are released per the mode.
    // 0 frees the storage. False, nothing changed, for a negative capacity.
    [[nodiscard]] bool setCapacity(std::int32_t capacity);
    // The index of the first slot identical to the iterator's current element; -1 when there is
    // none or the iterator is done.
    [[nodiscard]] std::int32_t indexOfIterator(const CmIterator& iterator) const;

protected:
    ArrayContainer(std::int32_t capacity, std::int32_t delta);

    // Empties this array, takes the other's capacity and step, then copies its elements.
    void assignFrom(const ArrayContainer& other);
    // Room for one more element by the growth step, the element stored at the index (0 to count),
    // then the mode's rule for entering. False when there is no room.
    [[nodiscard]] bool insertElement(std::int32_t index, CmObject* element);
    // Room is made whatever the growth step, so that everything stored comes back.
    [[nodiscard]] bool addRead(CmObject* element) override;

    [[nodiscard]] ElementSlots& slots() { return m_slots; }
    [[nodiscard]] const ElementSlots& slots() const { return m_slots; }

private:
    ElementSlots m_slots;
};

} // namespace Objects::detail
