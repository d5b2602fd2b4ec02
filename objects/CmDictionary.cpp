#include "objects/CmDictionary.h"

const MetaClass CmDictionary::kMetaClass(
    "CmDictionary", &createCmObject<CmDictionary>, nullptr, &CmDLinkedList::kMetaClass);

// The copies are made here, not by the base list, so that the dictionary's copy rule applies.
CmDictionary::CmDictionary(const CmDictionary& other)
    : DictionaryContainer()
{
    static_cast<void>(copyFrom(other)); // a constructor has no result to report
}

CmDictionary::CmDictionary(const CmContainer& source)
{
    static_cast<void>(copyFrom(source)); // a constructor has no result to report
}

CmObject* CmDictionary::keyOfValue(const CmObject* value) const
{
    for (CmObject* element : Objects::detail::elementsOf(*this)) {
        const auto* association = static_cast<const CmAssociation*>(element);
        if (association->getValue() && association->getValue()->isEqual(value))
            return association->getKey();
    }
    return nullptr;
}

IPtr<CmObject> CmDictionary::clone() const
{
    return makeObject<CmDictionary>(*this);
}
