#pragma once

#include "objects/detail/NodeList.h"

#include <cstdint>

// The iterator of CmLinkedList: previous() walks from the first node to find the one in front.
using CmLinkedListIterator = Objects::detail::NodeIterator<Objects::detail::SingleNode>;

// The singly linked list of library objects, the most used list: one node per element, appending,
// prepending and detaching the first element in constant time; positional access, detachLast and
// stepping back walk from the first node. Ownership modes, copying and persistence are
// CmContainer's; remove finds the identical pointer, the lookups ask each element's isEqual.
//
// Threads: one at a time (see CmContainer).
class CmLinkedList : public Objects::detail::NodeList<Objects::detail::SingleNode> {
    DECLARE_CMOBJECT_CLASS(CmLinkedList, CmContainer, "CmLinkedList")

    CmLinkedList() = default;
    // Empty, then copyFrom the source (its mode; clones in Ownership::Adopt).
    explicit CmLinkedList(const CmContainer& source);
    explicit CmLinkedList(const CmLinkedList& other)
        : CmLinkedList(static_cast<const CmContainer&>(other))
    { }

    // Releases the elements per the mode, then copies the other's. Nothing for the list itself.
    void assign(const CmLinkedList& other);
    [[nodiscard]] IPtr<CmObject> clone() const override;

    // In front of (behind) the first node holding exactly the existing pointer; false when there is
    // none.
    [[nodiscard]] bool insertBefore(const CmObject* existing, CmObject* element);
    [[nodiscard]] bool insertAfter(const CmObject* existing, CmObject* element);
    // For a list kept in ascending compare order (the element's compare with those held): after
    // every element it does not sort before, except that one equal to the first goes in front.
    [[nodiscard]] bool addSorted(CmObject* element);
    // The position of the first node holding exactly the pointer; -1 when none.
    [[nodiscard]] std::int32_t indexOfInstance(const CmObject* object) const;
};
