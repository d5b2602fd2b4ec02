/*
 * Keeps the elements sorted at insertion, so that lookups can use binary search. add and indexOf
 * both call compare on the new or searched object with a stored element as argument, so both rely
 * on the same order. Removal starts from the index that indexOf finds and then picks the exact
 * element by isEqual or by pointer. When order keys change in place, sort must run before the next
 * add or lookup.
 */
#include "objects/CmOrderedArray.h"

#include "objects/CmOrderedArrayIterator.h"

#include <algorithm>

const MetaClass CmOrderedArray::kMetaClass(
    "CmOrderedArray", &createCmObject<CmOrderedArray>, nullptr, &CmContainer::kMetaClass);

namespace {

// A run of equal elements is searched linearly by isEqual up to this many elements.
constexpr std::int32_t kLinearLookupCount = 2;

bool sortsBefore(CmObject* first, CmObject* second)
{
    return first->compare(second) < 0;
}

} // namespace

CmOrderedArray::CmOrderedArray(std::int32_t initialCapacity, std::int32_t delta)
    : ArrayContainer(initialCapacity, delta)
{ }

CmOrderedArray::CmOrderedArray(const CmOrderedArray& other)
    : ArrayContainer(other.size(), other.slots().delta())
{
    static_cast<void>(copyFrom(other)); // a constructor has no result to report
}

CmOrderedArray::CmOrderedArray(const CmContainer& source)
    : ArrayContainer(source.count(), kDefaultDelta)
{
    static_cast<void>(copyFrom(source)); // a constructor has no result to report
}

void CmOrderedArray::assign(const CmOrderedArray& other)
{
    assignFrom(other);
}

IPtr<CmObject> CmOrderedArray::clone() const
{
    return makeObject<CmOrderedArray>(*this);
}

bool CmOrderedArray::add(CmObject* element)
{
    // Room is made before the position is sought, since findInsertPosition answers -1 for a full
    // array.
    if (!element || !slots().makeRoom())
        return false;
    return insertElement(findInsertPosition(element), element);
}

std::int32_t CmOrderedArray::findInsertPosition(const CmObject* object) const
{
    if (!object || count() == size())
        return -1;
    const auto elements = slots().elements();
    // The upper bound puts a new element behind its equals: with keys 10, 20, 20, 30, a new 20
    // goes to index 3.
    const auto position = std::upper_bound(elements.begin(), elements.end(), object,
        [](const CmObject* searched, CmObject* element) { return searched->compare(element) < 0; });
    return static_cast<std::int32_t>(position - elements.begin());
}

std::int32_t CmOrderedArray::indexOf(const CmObject* object) const
{
    if (!object || isEmpty())
        return -1;
    const auto elements = slots().elements();
    if (count() <= kLinearLookupCount) {
        const auto found
            = std::find_if(elements.begin(), elements.end(), [object](CmObject* e) { return e->isEqual(object); });
        return found == elements.end() ? -1 : static_cast<std::int32_t>(found - elements.begin());
    }
    // The predicate skips the elements that the searched object sorts after, which leaves the
    // start of the equal run: index 1 for 20 among 10, 20, 20, 30.
    const auto first = std::lower_bound(elements.begin(), elements.end(), object,
        [](CmObject* element, const CmObject* searched) { return searched->compare(element) > 0; });
    // The bound may stand on a larger element: 25 among 10, 20, 30, 40 stops at 30, whose compare
    // is not 0, so the answer is -1.
    if (first == elements.end() || object->compare(*first) != 0)
        return -1;
    return static_cast<std::int32_t>(first - elements.begin());
}

CmObject* CmOrderedArray::find(const CmObject* object) const
{
    return at(indexOf(object));
}

bool CmOrderedArray::contains(const CmObject* object) const
{
    return indexOf(object) >= 0;
}

bool CmOrderedArray::remove(const CmObject* object)
{
    const std::int32_t start = indexOf(object);
    if (start < 0)
        return false;
    const auto elements = slots().elements();
    // Elements that compare equal need not be isEqual, so the first of the run may not be the one
    // to remove.
    const auto found
        = std::find_if(elements.begin() + start, elements.end(), [object](CmObject* e) { return e->isEqual(object); });
    return found != elements.end() && removeAt(static_cast<std::int32_t>(found - elements.begin()));
}

bool CmOrderedArray::removeInstance(const CmObject* object)
{
    const std::int32_t start = indexOf(object);
    if (start < 0)
        return false;
    const auto elements = slots().elements();
    const auto found = std::find(elements.begin() + start, elements.end(), object);
    return found != elements.end() && removeAt(static_cast<std::int32_t>(found - elements.begin()));
}

std::unique_ptr<CmIterator> CmOrderedArray::newIterator() const
{
    return std::make_unique<CmOrderedArrayIterator>(slots());
}

void CmOrderedArray::sort()
{
    const auto elements = slots().elements();
    // A stable sort is needed to keep equal elements in their present order.
    std::stable_sort(elements.begin(), elements.end(), sortsBefore);
}
