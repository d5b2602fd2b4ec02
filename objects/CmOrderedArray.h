#pragma once

#include "objects/detail/ArrayContainer.h"

#include <cstdint>

// An array kept in ascending compare order, with binary search for lookups; equal elements stay in
// the order they were added. It is a CmContainer with CmArray's storage, capacity and growth step
// (see CmArray), not a CmArray. Elements are ordered by the new or searched object's compare with
// a stored element; an element whose order key changes must be re-sorted (sort).
//
// Lookups (find, contains, indexOf) go by compare among more than 2 elements, and by isEqual
// among 1 or 2. Binary record: the container record; each element read is added in order.
//
// Threads: one at a time (see CmContainer).
class CmOrderedArray : public Objects::detail::ArrayContainer {
    DECLARE_CMOBJECT_CLASS(CmOrderedArray, ArrayContainer, "CmOrderedArray")

    // The capacity is allocated at once (a negative one gives 0).
    explicit CmOrderedArray(std::int32_t initialCapacity = 0, std::int32_t delta = kDefaultDelta);
    // The other's capacity and step, then its elements (clones in Ownership::Adopt).
    explicit CmOrderedArray(const CmOrderedArray& other);
    // Capacity for the source's elements, step 10, then its elements in order (clones in Ownership::Adopt).
    explicit CmOrderedArray(const CmContainer& source);

    // Releases the elements per the mode, takes the other's capacity and step, then copies its
    // elements. Nothing for the array itself.
    void assign(const CmOrderedArray& other);
    [[nodiscard]] IPtr<CmObject> clone() const override;

    // Inserts after every element that does not sort after it; grows by the step when full.
    [[nodiscard]] bool add(CmObject* element) override;
    // Removes the first element, from the start of the run that compares equal to the object, whose
    // isEqual with the object is true. False when there is none.
    bool remove(const CmObject* object) override;
    [[nodiscard]] CmObject* find(const CmObject* object) const override;
    [[nodiscard]] bool contains(const CmObject* object) const override;
    // The index of the first element of the run that compares equal to the object (among 1 or 2
    // elements: the first whose isEqual with it is true); -1 when none, when empty or for null.
    [[nodiscard]] std::int32_t indexOf(const CmObject* object) const override;
    [[nodiscard]] std::unique_ptr<CmIterator> newIterator() const override;

    // The index at which add would insert the object; -1 for null or when the array is full.
    [[nodiscard]] std::int32_t findInsertPosition(const CmObject* object) const;
    // Removes exactly this pointer, looked for from the start of its run of equal elements on.
    bool removeInstance(const CmObject* object);
    // Restores the order after elements changed their order keys; equal elements keep their
    // relative order.
    void sort();
};
