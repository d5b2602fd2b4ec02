/*
 * Sets whether the array adopts its objects, and clones the list through the copy constructor.
 */
#include "attributes/lists/FObjectList.h"

const MetaClass FObjectList::kMetaClass("FObjectList", &createCmObject<FObjectList>, nullptr, &FAttrList::kMetaClass);

FObjectList::FObjectList(bool adopts)
{
    m_items.setOwnership(adopts ? CmContainer::kAdopts : CmContainer::kNone);
}

FObjectList::FObjectList(const FObjectList& other)
    : FAttrList()
    , m_items(other.m_items)
{
    // The base starts afresh with cursor 0, so the position is carried over here.
    setCursor(other.getCursor());
}

IPtr<CmObject> FObjectList::clone() const
{
    return adopt<CmObject>(new FObjectList(*this));
}
