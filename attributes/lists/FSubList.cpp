/*
 * Keeps nested attribute sets in an adopting array and clones them through the copy constructor,
 * which also carries the read cursor over.
 */
#include "attributes/lists/FSubList.h"

#include "attributes/FAttributes.h"

const MetaClass FSubList::kMetaClass("FSubList", &createCmObject<FSubList>, nullptr, &FAttrList::kMetaClass);

FSubList::FSubList()
{
    m_items.setOwnership(CmContainer::kAdopts);
}

FSubList::FSubList(const FSubList& other)
    : FAttrList()
    , m_items(other.m_items)
{
    setCursor(other.getCursor());
}

bool FSubList::append(FAttributes* set)
{
    return m_items.add(set);
}

FAttributes* FSubList::at(std::int32_t index) const
{
    // The cast relies on append, which lets only attribute sets into the array.
    return static_cast<FAttributes*>(m_items.at(index));
}

IPtr<CmObject> FSubList::clone() const
{
    return adopt<CmObject>(new FSubList(*this));
}
