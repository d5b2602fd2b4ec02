#pragma once

#include "objects/CmLinkedList.h"

// A CmLinkedList used last in, first out: the top is the first node.
//
// Threads: one at a time (see CmContainer).
class CmStack : public CmLinkedList {
    DECLARE_CMOBJECT_CLASS(CmStack, CmLinkedList, "CmStack")

    CmStack() = default;
    explicit CmStack(const CmContainer& source)
        : CmLinkedList(source)
    { }
    explicit CmStack(const CmStack& other)
        : CmLinkedList(static_cast<const CmContainer&>(other))
    { }

    [[nodiscard]] IPtr<CmObject> clone() const override { return makeObject<CmStack>(*this); }

    // Puts the element on top; false for null.
    [[nodiscard]] bool push(CmObject* element) { return addFirst(element); }
    // Takes the top (the oldest, for popBottom) out without releasing it (the caller owns the
    // stack's reference in Ownership::Adopt and Ownership::Share); null when empty.
    [[nodiscard]] CmObject* pop() { return detachFirst(); }
    [[nodiscard]] CmObject* popBottom() { return detachLast(); }
    // The top element, borrowed; null when empty.
    [[nodiscard]] CmObject* top() const { return at(0); }
};
