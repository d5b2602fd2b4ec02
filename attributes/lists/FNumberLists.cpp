/*
 * Describes the two number lists to the class system and clones them with their read cursor, so a
 * clone reads on where its source stood.
 */
#include "attributes/lists/FFloatList.h"
#include "attributes/lists/FIntList.h"

const MetaClass FIntList::kMetaClass("FIntList", &createCmObject<FIntList>, nullptr, &FAttrList::kMetaClass);
const MetaClass FFloatList::kMetaClass("FFloatList", &createCmObject<FFloatList>, nullptr, &FAttrList::kMetaClass);

IPtr<CmObject> FIntList::clone() const
{
    auto copy = makeObject<FIntList>();
    // The items are plain numbers, so the copy shares nothing with the source.
    copy->m_items = m_items;
    copy->setCursor(getCursor());
    return copy;
}

IPtr<CmObject> FFloatList::clone() const
{
    auto copy = makeObject<FFloatList>();
    copy->m_items = m_items;
    copy->setCursor(getCursor());
    return copy;
}
