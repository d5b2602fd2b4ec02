#pragma once

#include "objects/CmObject.h"

class CmILinkedList;

// An element of an intrusive list (CmILinkedList) that carries its own link to the next one, so
// that the list allocates nothing per element. A link is in at most one list at a time; a link in
// no list has no next link. Subclasses add the state (the file archive's entries are links).
//
// Threads: one at a time, with its list.
class CmILink : public CmObject {
    DECLARE_CMOBJECT_CLASS(CmILink, CmObject, "CmILink")

    CmILink() = default;

    // A new link with no next link, in no list.
    [[nodiscard]] IPtr<CmObject> clone() const override;

    // The following link in its list, borrowed; null for the last and for a link in no list.
    [[nodiscard]] CmILink* getNext() const { return m_next; }
    [[nodiscard]] bool isInList() const { return m_list != nullptr; }

private:
    friend class CmILinkedList;

    CmILink* m_next = nullptr;
    // The list that holds the link, so that a link already in a list is refused by every other.
    const CmILinkedList* m_list = nullptr;
};
