/*
 * A list of interface pointers that holds its elements through IPtr and can be created by class
 * name or by the IList ID. Null elements are never stored, which add ensures for the copying
 * constructor and clone as well. Ordering works only on elements that are library objects.
 */
#include "objects/UHostList.h"

#include <algorithm>

const MetaClass UHostList::kMetaClass("UHostList", &createCmObject<UHostList>, nullptr, &CmObject::kMetaClass);

const MetaClass UHostList::kListIdRecord(nullptr, &UHostList::createListInterface, IList::iid.bytes());

FUnknown* UHostList::createListInterface()
{
    return static_cast<IList*>(new UHostList);
}

UHostList::UHostList(const IList& other)
{
    // A negative count would turn into a huge size when cast, hence the lower bound of 0.
    m_elements.reserve(std::size_t(std::max(other.count(), 0)));
    // Nulls in the other list are skipped by add, so the copy can be shorter.
    for (std::int32_t index = 0; index < other.count(); ++index)
        add(other.at(index));
}

ResultCode UHostList::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IList>(this, iid, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

FUnknown* UHostList::at(std::int32_t index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return m_elements[std::size_t(index)].get();
}

void UHostList::add(FUnknown* element)
{
    if (element)
        m_elements.emplace_back(element);
}

void UHostList::remove(FUnknown* element)
{
    // Matches by pointer and drops only the first hit: removing A from A, B, A leaves B, A.
    const auto found = std::find_if(
        m_elements.begin(), m_elements.end(), [element](const IPtr<FUnknown>& held) { return held.get() == element; });
    if (found != m_elements.end())
        m_elements.erase(found);
}

std::int32_t UHostList::compare(const CmObject* other) const
{
    // The type test must come before the static_cast below.
    if (!other || !other->isTypeOf(kClassName, true))
        return 1;
    const auto* list = static_cast<const UHostList*>(other);
    for (std::int32_t index = 0; index < count(); ++index) {
        const CmObject* mine = castObject<CmObject>(at(index));
        // An element that is not a CmObject ends the comparison: -1 when it is on this side, 1
        // when only on the other.
        if (!mine)
            return -1;
        const CmObject* theirs = castObject<CmObject>(list->at(index));
        if (!theirs)
            return 1;
        if (const std::int32_t order = mine->compare(theirs))
            return order;
    }
    return 0;
}

IPtr<CmObject> UHostList::clone() const
{
    // The cast selects the constructor that copies from an IList. The new list holds the same
    // elements, not copies of them.
    return makeObject<UHostList>(static_cast<const IList&>(*this));
}
