/*
 * Builds, copies and clones the doubly linked list through copyFrom, and places an element beside
 * the first one equal to a given object by finding its node first.
 */
#include "objects/CmDLinkedList.h"

using Objects::detail::DoubleNode;

const MetaClass CmDLinkedList::kMetaClass(
    "CmDLinkedList", &createCmObject<CmDLinkedList>, nullptr, &CmContainer::kMetaClass);

CmDLinkedList::CmDLinkedList(const CmContainer& source)
{
    static_cast<void>(copyFrom(source)); // a constructor has no result to report
}

void CmDLinkedList::assign(const CmDLinkedList& other)
{
    // Without this test, assigning a list to itself would empty it before anything is copied.
    if (&other == this)
        return;
    removeAll();
    static_cast<void>(copyFrom(other)); // assignment has no result: callers that must know call copyFrom
}

IPtr<CmObject> CmDLinkedList::clone() const
{
    return makeObject<CmDLinkedList>(*this);
}

bool CmDLinkedList::insertBeforeEqual(const CmObject* existing, CmObject* element)
{
    DoubleNode* const node = nodeEqualTo(existing);
    // No equal element means no node, and nothing is stored.
    return node && storeBefore(node, element);
}

bool CmDLinkedList::insertAfterEqual(const CmObject* existing, CmObject* element)
{
    DoubleNode* const node = nodeEqualTo(existing);
    return node && storeAfter(node, element);
}
