#pragma once

#include "objects/CmLinkedList.h"

// A CmLinkedList used first in, first out (the messenger's posted messages wait in these).
//
// Threads: one at a time (see CmContainer).
class CmQueue : public CmLinkedList {
    DECLARE_CMOBJECT_CLASS(CmQueue, CmLinkedList, "CmQueue")

    CmQueue() = default;
    explicit CmQueue(const CmContainer& source)
        : CmLinkedList(source)
    { }
    explicit CmQueue(const CmQueue& other)
        : CmLinkedList(static_cast<const CmContainer&>(other))
    { }

    [[nodiscard]] IPtr<CmObject> clone() const override { return makeObject<CmQueue>(*this); }

    // Appends; false for null.
    [[nodiscard]] bool put(CmObject* element) { return addLast(element); }
    // Takes the oldest element out without releasing it (the caller owns the queue's reference in
    // Ownership::Adopt and Ownership::Share); null when empty.
    [[nodiscard]] CmObject* get() { return detachFirst(); }
    // The oldest element, borrowed; null when empty.
    [[nodiscard]] CmObject* peek() const { return at(0); }
};
