/*
 * Gives a slot array the add, lookup, replace and copy operations of an object container, plus its
 * binary form. add, insertAt, insertBefore and appendAll all end in insertElement, while replaceAt
 * changes the slot and calls enterElement and leaveElement itself. Lookups come in two kinds: by
 * isEqual through indexOf, and by pointer through indexOfInstance. remove uses the second, find
 * and insertBefore the first.
 */
#include "objects/CmArray.h"

#include "core/streaming/FStreamer.h"
#include "objects/CmArrayIterator.h"
#include "objects/IObjectArchive.h"
#include "objects/detail/ContainerWalk.h"

#include <algorithm>
#include <limits>
#include <utility>

const MetaClass CmArray::kMetaClass("CmArray", &createCmObject<CmArray>, nullptr, &CmContainer::kMetaClass);

CmArray::CmArray(std::int32_t initialCapacity, std::int32_t delta)
    : ArrayContainer(initialCapacity, delta)
{ }

// size() is the capacity, so 4 elements in 20 slots are copied into an array of 20 slots.
CmArray::CmArray(const CmArray& other)
    : ArrayContainer(other.size(), other.slots().delta())
{
    static_cast<void>(copyFrom(other)); // a constructor has no result to report
}

CmArray::CmArray(const CmContainer& source)
    : ArrayContainer(source.count(), kDefaultDelta)
{
    static_cast<void>(copyFrom(source)); // a constructor has no result to report
}

void CmArray::assign(const CmArray& other)
{
    assignFrom(other);
}

IPtr<CmObject> CmArray::clone() const
{
    return makeObject<CmArray>(*this);
}

bool CmArray::writeTo(IObjectArchive& archive) const
{
    // Doubling has no written form; it reads back as a step of 10.
    const std::int32_t delta = slots().delta() < 0 ? kDefaultDelta : slots().delta();
    // The step comes first, in the order readFrom takes it; if it cannot be written, the container
    // record is not started.
    return archive.getStreamer().writeInt32(delta) && CmContainer::writeTo(archive);
}

bool CmArray::readFrom(IObjectArchive& archive)
{
    std::int32_t delta = 0;
    if (!archive.getStreamer().readInt32(delta) || delta > kMaxReadDelta)
        return false;
    slots().setDelta(delta);
    return CmContainer::readFrom(archive);
}

bool CmArray::add(CmObject* element)
{
    return element && insertElement(count(), element);
}

bool CmArray::remove(const CmObject* object)
{
    return removeAt(indexOfInstance(object));
}

CmObject* CmArray::find(const CmObject* object) const
{
    // The -1 of a failed search is not filtered here: at has to take it.
    return at(indexOf(object));
}

bool CmArray::contains(const CmObject* object) const
{
    return indexOf(object) >= 0;
}

bool CmArray::containsInstance(const CmObject* object) const
{
    return indexOfInstance(object) >= 0;
}

std::int32_t CmArray::indexOf(const CmObject* object) const
{
    if (!object)
        return -1;
    const auto elements = slots().elements();
    // With several equal elements the lowest index wins.
    const auto found
        = std::find_if(elements.begin(), elements.end(), [object](CmObject* e) { return e->isEqual(object); });
    return found == elements.end() ? -1 : static_cast<std::int32_t>(found - elements.begin());
}

std::int32_t CmArray::indexOfInstance(const CmObject* object) const
{
    return slots().indexOfInstance(object);
}

std::unique_ptr<CmIterator> CmArray::newIterator() const
{
    return std::make_unique<CmArrayIterator>(slots());
}

bool CmArray::insertAt(std::int32_t index, CmObject* element)
{
    // An index equal to count is allowed and appends.
    return element && index >= 0 && index <= count() && insertElement(index, element);
}

bool CmArray::replaceAt(std::int32_t index, CmObject* element)
{
    if (!element || index < 0 || index >= count())
        return false;
    // The new element enters before the old one leaves: replacing an element with itself must not
    // release its last reference first.
    CmObject* old = slots().replace(index, element);
    enterElement(element);
    leaveElement(old);
    return true;
}

bool CmArray::insertBefore(const CmObject* existing, CmObject* element)
{
    const std::int32_t index = indexOf(existing);
    return index >= 0 && insertAt(index, element);
}

bool CmArray::appendAll(const CmContainer& other)
{
    // Summed in 64 bits: 2,000,000,000 + 200,000,000 would overflow int32 before the check could
    // see it.
    const std::int64_t needed = std::int64_t(count()) + other.count();
    if (needed > std::numeric_limits<std::int32_t>::max())
        return false;
    // A failure here is not reported at once: each add below gives its own result.
    if (size() < needed)
        static_cast<void>(setCapacity(static_cast<std::int32_t>(needed)));
    bool complete = true;
    // add stands before complete so that one refused element does not stop the ones after it.
    for (CmObject* element : Objects::detail::elementsOf(other))
        complete = add(element) && complete;
    return complete;
}

bool CmArray::swap(std::int32_t first, std::int32_t second)
{
    if (first < 0 || first >= count() || second < 0 || second >= count())
        return false;
    // Only the pointers trade places: no element enters or leaves, and equal indices change
    // nothing.
    std::swap(slots().elements()[std::size_t(first)], slots().elements()[std::size_t(second)]);
    return true;
}

std::int32_t CmArray::compareSlots(CmObject* const* first, CmObject* const* second)
{
    return (*first)->compare(*second);
}
