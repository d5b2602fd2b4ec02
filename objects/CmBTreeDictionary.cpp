#include "objects/CmBTreeDictionary.h"

const MetaClass CmBTreeDictionary::kMetaClass(
    "CmBTreeDictionary", &createCmObject<CmBTreeDictionary>, nullptr, &CmBTree::kMetaClass);

CmBTreeDictionary::CmBTreeDictionary(std::int32_t order)
    : DictionaryContainer(order)
{ }

// The copies are made here, not by the base tree, so that the dictionary's copy rule applies.
CmBTreeDictionary::CmBTreeDictionary(const CmBTreeDictionary& other)
    : DictionaryContainer(other.getOrder())
{
    static_cast<void>(copyFrom(other)); // a constructor has no result to report
}

CmBTreeDictionary::CmBTreeDictionary(const CmContainer& source)
    : DictionaryContainer(kMinimumOrder)
{
    static_cast<void>(copyFrom(source)); // a constructor has no result to report
}

IPtr<CmObject> CmBTreeDictionary::clone() const
{
    return makeObject<CmBTreeDictionary>(*this);
}
