#pragma once

#include "objects/CmDLinkedList.h"
#include "objects/detail/DictionaryContainer.h"

// A dictionary on the doubly linked list: associations found by key equality (the stored key's
// isEqual with the given key), iterated in the order they were added. Keys are unique. Ownership
// of associations, keys and values: see DictionaryContainer.
//
// Binary record: the container record of its associations. Threads: one at a time.
class CmDictionary : public Objects::detail::DictionaryContainer<CmDLinkedList> {
    DECLARE_CMOBJECT_CLASS(CmDictionary, CmDLinkedList, "CmDictionary")

    CmDictionary() = default;
    // The other's mode, then its associations (see DictionaryContainer for copies).
    explicit CmDictionary(const CmDictionary& other);
    // The source's associations; elements that are not associations are left out.
    explicit CmDictionary(const CmContainer& source);

    // The key of the first association, in list order, whose value is not null and equal to the
    // given value; null when none. Borrowed.
    [[nodiscard]] CmObject* keyOfValue(const CmObject* value) const;

    [[nodiscard]] IPtr<CmObject> clone() const override;
};
