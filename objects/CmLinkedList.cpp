#include "objects/CmLinkedList.h"

using Objects::detail::SingleNode;

const MetaClass CmLinkedList::kMetaClass(
    "CmLinkedList", &createCmObject<CmLinkedList>, nullptr, &CmContainer::kMetaClass);

CmLinkedList::CmLinkedList(const CmContainer& source)
{
    static_cast<void>(copyFrom(source)); // a constructor has no result to report
}

void CmLinkedList::assign(const CmLinkedList& other)
{
    if (&other == this)
        return;
    removeAll();
    static_cast<void>(copyFrom(other)); // assignment has no result: callers that must know call copyFrom
}

IPtr<CmObject> CmLinkedList::clone() const
{
    return makeObject<CmLinkedList>(*this);
}

bool CmLinkedList::insertBefore(const CmObject* existing, CmObject* element)
{
    SingleNode* const node = nodeHolding(existing);
    return node && storeBefore(node, element);
}

bool CmLinkedList::insertAfter(const CmObject* existing, CmObject* element)
{
    SingleNode* const node = nodeHolding(existing);
    return node && storeAfter(node, element);
}

bool CmLinkedList::addSorted(CmObject* element)
{
    if (!element)
        return false;
    if (isEmpty() || element->compare(chain().last()->element) >= 0)
        return storeBefore(nullptr, element);
    // In front of the first element that sorts after it; the first one counts as such when equal.
    SingleNode* const first = chain().first();
    if (element->compare(first->element) <= 0)
        return storeAfter(nullptr, element);
    return storeBefore(chain().findNode([element](const CmObject* e) { return element->compare(e) < 0; }), element);
}

std::int32_t CmLinkedList::indexOfInstance(const CmObject* object) const
{
    const SingleNode* node = nodeHolding(object);
    return node ? chain().indexOfNode(node) : -1;
}
