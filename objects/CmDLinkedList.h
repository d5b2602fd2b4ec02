#pragma once

#include "objects/detail/NodeList.h"

// The iterator of CmDLinkedList: steps both ways through the nodes' links.
using CmDLinkedListIterator = Objects::detail::NodeIterator<Objects::detail::DoubleNode>;

// The doubly linked list of library objects (the base of the dictionaries): CmLinkedList's
// operations, with detachLast, stepping back and insertion in front of a node done through the
// previous links. Ownership modes, copying and persistence are CmContainer's; remove finds the
// identical pointer, the lookups ask each element's isEqual.
//
// Threads: one at a time (see CmContainer).
class CmDLinkedList : public Objects::detail::NodeList<Objects::detail::DoubleNode> {
    DECLARE_CMOBJECT_CLASS(CmDLinkedList, CmContainer, "CmDLinkedList")

    CmDLinkedList() = default;
    // Empty, then copyFrom the source (its mode; clones in Ownership::Adopt).
    explicit CmDLinkedList(const CmContainer& source);
    explicit CmDLinkedList(const CmDLinkedList& other)
        : CmDLinkedList(static_cast<const CmContainer&>(other))
    { }

    // Releases the elements per the mode, then copies the other's. Nothing for the list itself.
    void assign(const CmDLinkedList& other);
    [[nodiscard]] IPtr<CmObject> clone() const override;

    // In front of (behind) the first element whose isEqual with existing is true; false when there
    // is none.
    [[nodiscard]] bool insertBeforeEqual(const CmObject* existing, CmObject* element);
    [[nodiscard]] bool insertAfterEqual(const CmObject* existing, CmObject* element);
};
