/*
 * Couples slot storage, which takes no references, with the container's ownership rule: an element
 * is stored before enterElement runs on it, and is out of the slots before leaveElement does. Room
 * is made ahead of both, so an insert refused for lack of room leaves the array and the element as
 * they were.
 */
#include "objects/detail/ArrayContainer.h"

#include <algorithm>

namespace Objects::detail {

ArrayContainer::ArrayContainer(std::int32_t capacity, std::int32_t delta)
    : m_slots(capacity, delta)
{ }

ArrayContainer::~ArrayContainer()
{
    // During destruction this call resolves to this class's removeAll, not to an override in a
    // derived class.
    removeAll();
}

std::int32_t ArrayContainer::countEqual(const CmObject* object) const
{
    if (!object)
        return 0;
    const auto elements = m_slots.elements();
    return static_cast<std::int32_t>(
        std::count_if(elements.begin(), elements.end(), [object](CmObject* e) { return e->isEqual(object); }));
}

bool ArrayContainer::removeAt(CmIterator& iterator)
{
    const std::int32_t index = indexOfIterator(iterator);
    return index >= 0 && removeAt(index);
}

bool ArrayContainer::removeAt(std::int32_t index)
{
    if (index < 0 || index >= m_slots.count())
        return false;
    // Out of the slots first: a release that destroys the element finds the array consistent.
    leaveElement(m_slots.erase(index));
    return true;
}

void ArrayContainer::removeAll()
{
    // The loop runs over a detached list, so the count is already 0 when the first element is
    // released.
    for (CmObject* element : m_slots.takeAll())
        leaveElement(element);
}

bool ArrayContainer::setCapacity(std::int32_t capacity)
{
    if (capacity < 0)
        return false;
    for (CmObject* element : m_slots.resize(capacity))
        leaveElement(element);
    return true;
}

std::int32_t ArrayContainer::indexOfIterator(const CmIterator& iterator) const
{
    return m_slots.indexOfInstance(iterator.current());
}

void ArrayContainer::assignFrom(const ArrayContainer& other)
{
    // Without this test, removeAll would empty the source before it is copied.
    if (&other == this)
        return;
    removeAll();
    m_slots = ElementSlots(other.m_slots.capacity(), other.m_slots.delta());
    static_cast<void>(copyFrom(other)); // assignment has no result: callers that must know call copyFrom
}

bool ArrayContainer::insertElement(std::int32_t index, CmObject* element)
{
    if (!m_slots.makeRoom())
        return false;
    m_slots.insert(index, element);
    enterElement(element);
    return true;
}

bool ArrayContainer::addRead(CmObject* element)
{
    // With a free slot in place, a later makeRoom succeeds without consulting the growth step.
    return m_slots.makeRoomForRead() && add(element);
}

} // namespace Objects::detail
