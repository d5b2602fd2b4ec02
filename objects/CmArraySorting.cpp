/*
 * Handles ascending compare order in a CmArray: it sorts the whole array, finds an insertion point
 * by binary search, or merges in a second ordered sequence. sort and mergeSorted share one
 * less-than built on compareSlots, while findSortedPosition calls the object's own compare. The
 * search and the merge rely on the order already being there and do not check it.
 */
#include "objects/CmArray.h"

#include "objects/detail/ContainerWalk.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

bool sortsBefore(CmObject* first, CmObject* second)
{
    return CmArray::compareSlots(&first, &second) < 0;
}

} // namespace

void CmArray::sort()
{
    const auto elements = slots().elements();
    std::sort(elements.begin(), elements.end(), sortsBefore);
}

bool CmArray::addSorted(CmObject* element)
{
    if (!element)
        return false;
    return insertAt(findSortedPosition(element, 0, -1), element);
}

std::int32_t CmArray::findSortedPosition(const CmObject* object, std::int32_t low, std::int32_t high) const
{
    if (!object)
        return -1;
    const std::int32_t elementCount = count();
    if (elementCount == 0)
        return 0;
    // With 5 elements, a high of 0, -1 or 9 becomes 4.
    high = high > 0 && high < elementCount ? high : elementCount - 1;
    low = std::clamp(low, 0, high);
    if (high == elementCount - 1 && object->compare(at(high)) >= 0)
        return elementCount;
    if (low == 0 && object->compare(at(0)) <= 0)
        return 0;
    std::int32_t middle = (low + high) / 2;
    while (low <= high) {
        middle = (low + high) / 2;
        const std::int32_t order = object->compare(at(middle));
        if (order == 0)
            break;
        if (order > 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    // Not found: low has passed high, and the midpoint lands just before the gap. For 15 in 10,
    // 20, 30, 40, middle is 0 and the scan below returns 1.
    if (low > high)
        middle = (low + high) / 2;
    // After every element the object does not sort before: equal ones keep their place in front.
    std::int32_t position = std::max(middle, 0);
    while (position < elementCount && object->compare(at(position)) >= 0)
        ++position;
    return position;
}

bool CmArray::mergeSorted(const CmContainer& other)
{
    const std::vector<CmObject*> added = Objects::detail::elementsOf(other);
    if (added.empty())
        return true;
    const std::int64_t needed = std::int64_t(count()) + std::int64_t(added.size());
    if (needed > std::numeric_limits<std::int32_t>::max())
        return false;
    if (size() < needed)
        static_cast<void>(setCapacity(static_cast<std::int32_t>(needed)));
    // Taken after setCapacity, which may move the slots.
    const auto held = slots().elements();
    std::vector<CmObject*> merged;
    merged.reserve(std::size_t(needed));
    // std::merge puts the first range's element before an equal one of the second.
    std::merge(added.begin(), added.end(), held.begin(), held.end(), std::back_inserter(merged), sortsBefore);
    slots().assign(merged);
    // Only the added elements enter; those held before already did.
    for (CmObject* element : added)
        enterElement(element);
    return true;
}
