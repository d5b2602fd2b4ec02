#pragma once

#include "objects/detail/ArrayContainer.h"

#include <cstdint>

// The growable array of library objects, in the order they were put in; the most used container.
// Its size is its capacity; count is the number of elements. It grows when full by its growth
// step: kDoubling doubles (from 10), a positive step adds that many slots, 0 (or any other step)
// keeps the size fixed and makes adding to a full array fail. Ownership modes, copying and the
// attribute form are CmContainer's; remove finds the identical pointer.
//
// Binary record: the int32 growth step (a negative one written as 10), then the container record;
// reading appends and makes room for every element read, whatever the step. A step above
// kMaxReadDelta is refused on reading, so that bytes from outside cannot make a later add
// allocate without bound.
//
// Threads: one at a time (see CmContainer).
class CmArray : public Objects::detail::ArrayContainer {
    DECLARE_CMOBJECT_CLASS(CmArray, ArrayContainer, "CmArray")

    static constexpr std::int32_t kMaxReadDelta = 1 << 20;

    // The capacity is allocated at once (a negative one gives 0).
    explicit CmArray(std::int32_t initialCapacity = 0, std::int32_t delta = kDefaultDelta);
    // The other's capacity and step, then its elements (clones in Ownership::Adopt).
    explicit CmArray(const CmArray& other);
    // Capacity for the source's elements, step 10, then its elements (clones in Ownership::Adopt).
    explicit CmArray(const CmContainer& source);

    // Releases the elements per the mode, takes the other's capacity and step, then copies its
    // elements. Nothing for the array itself.
    void assign(const CmArray& other);
    [[nodiscard]] IPtr<CmObject> clone() const override;

    [[nodiscard]] bool readFrom(IObjectArchive& archive) override;
    [[nodiscard]] bool writeTo(IObjectArchive& archive) const override;

    // Appends at the end.
    [[nodiscard]] bool add(CmObject* element) override;
    // Removes the first element identical to the pointer.
    bool remove(const CmObject* object) override;
    // The lookups ask each element's isEqual with the given object.
    [[nodiscard]] CmObject* find(const CmObject* object) const override;
    [[nodiscard]] bool contains(const CmObject* object) const override;
    [[nodiscard]] bool containsInstance(const CmObject* object) const override;
    [[nodiscard]] std::int32_t indexOf(const CmObject* object) const override;
    [[nodiscard]] std::unique_ptr<CmIterator> newIterator() const override;

    // Inserts at the index (0 to count), moving the elements from there up; grows like add. False
    // for null or an index outside.
    [[nodiscard]] bool insertAt(std::int32_t index, CmObject* element);
    // Puts the element in place of the one at the index, which leaves per the mode. False for
    // null or an index outside the elements.
    [[nodiscard]] bool replaceAt(std::int32_t index, CmObject* element);
    // Inserts before the first element equal to existing; false when there is none.
    [[nodiscard]] bool insertBefore(const CmObject* existing, CmObject* element);
    // The index of the first slot holding exactly the pointer; -1 when none or for null.
    [[nodiscard]] std::int32_t indexOfInstance(const CmObject* object) const;
    // Capacity for both when needed (exactly the sum), then add of each of the other's elements
    // (no cloning). False when the sum leaves int32.
    [[nodiscard]] bool appendAll(const CmContainer& other);
    // Exchanges the elements at the two indices; false when one lies outside the elements.
    [[nodiscard]] bool swap(std::int32_t first, std::int32_t second);

    // Sorts into ascending compare order (not stable).
    void sort();
    // For an array kept in ascending order: inserts at findSortedPosition(element, 0, -1). An
    // element equal to the first goes before it, one equal to any other after the last of its run.
    [[nodiscard]] bool addSorted(CmObject* element);
    // Where the object goes in an array kept in ascending order, searching from low to high (high
    // not above 0 or not below count means the last index): count when it sorts at or after the
    // last element, 0 when low is 0 and it sorts at or before the first, otherwise after the last
    // element it does not sort before. -1 for null; 0 in an empty array.
    [[nodiscard]] std::int32_t findSortedPosition(const CmObject* object, std::int32_t low, std::int32_t high) const;
    // Merges the other container's elements (in ascending order) into this array (in ascending
    // order), each before the elements equal to it, growing the capacity to exactly what is
    // needed. The mode's rule applies to each new element (no cloning). False when the sum leaves
    // int32.
    [[nodiscard]] bool mergeSorted(const CmContainer& other);
    // compare of the element in the first slot with the element in the second.
    [[nodiscard]] static std::int32_t compareSlots(CmObject* const* first, CmObject* const* second);
};
