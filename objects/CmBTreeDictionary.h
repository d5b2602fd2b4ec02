#pragma once

#include "objects/CmBTree.h"
#include "objects/detail/DictionaryContainer.h"

#include <cstdint>

// A dictionary on the B-tree: associations ordered and found by key order (the given key compares
// equal to the stored key), iterated in ascending key order. Keys are unique. Ownership of
// associations, keys and values: see DictionaryContainer.
//
// Binary record: the container record of its associations. Threads: one at a time.
class CmBTreeDictionary : public Objects::detail::DictionaryContainer<CmBTree> {
    DECLARE_CMOBJECT_CLASS(CmBTreeDictionary, CmBTree, "CmBTreeDictionary")

    // An order below 3 gives 3.
    explicit CmBTreeDictionary(std::int32_t order = kMinimumOrder);
    // The other's order and mode, then its associations (see DictionaryContainer for copies).
    explicit CmBTreeDictionary(const CmBTreeDictionary& other);
    // Order 3, then the source's associations; elements that are not associations are left out.
    explicit CmBTreeDictionary(const CmContainer& source);

    [[nodiscard]] IPtr<CmObject> clone() const override;
};
