/*
 * Builds the shared container operations on what the concrete class supplies: add, remove, the
 * iterator and the element count. Lookups use walkElements, whose callback answers true to go on
 * and false to stop; loops that may change a container go over elementsOf. Copying additions pass
 * through addCopyOf, the one place here that decides between cloning and sharing. The ownership
 * mode is read at each step, so it must be set before elements enter.
 */
#include "objects/CmContainer.h"

#include "objects/CmLinkedList.h"
#include "objects/CmObjectPredicate.h"
#include "objects/detail/ContainerWalk.h"

using Objects::detail::elementsOf;
using Objects::detail::walkElements;

const MetaClass CmContainer::kMetaClass("CmContainer", nullptr, nullptr, &CmObject::kMetaClass);

std::int32_t CmContainer::size() const
{
    return m_size;
}

std::int32_t CmContainer::count() const
{
    return m_size;
}

bool CmContainer::isEmpty() const
{
    return m_size == 0;
}

void CmContainer::enterElement(CmObject* element) const
{
    // Adopt needs nothing here: the reference the caller gave simply becomes the container's.
    if (m_ownership == Ownership::Share)
        element->addRef();
}

void CmContainer::leaveElement(CmObject* element) const
{
    // The release may destroy the element, so callers must be finished with it.
    if (m_ownership == Ownership::Adopt || m_ownership == Ownership::Share)
        element->release();
}

bool CmContainer::addRead(CmObject* element)
{
    return add(element);
}

CmObject* CmContainer::at(std::int32_t index) const
{
    // Checked against count(), not size(), which may be a capacity in derived containers.
    if (index < 0 || index >= count())
        return nullptr;
    CmObject* found = nullptr;
    std::int32_t position = 0;
    walkElements(*this, [&](CmObject* element) {
        // For index 2 this passes over positions 0 and 1 and stops at the third element.
        if (position++ < index)
            return true;
        found = element;
        return false;
    });
    return found;
}

CmObject* CmContainer::find(const CmObject* object) const
{
    CmObject* found = nullptr;
    if (object)
        walkElements(*this, [&](CmObject* element) {
            // The searched object is the one asked, as in countEqual and indexOf; selectEqual asks
            // the element instead, so an isEqual that is not symmetric can give different answers
            // there.
            if (object->isEqual(element))
                found = element;
            return !found;
        });
    return found;
}

bool CmContainer::contains(const CmObject* object) const
{
    return find(object) != nullptr;
}

bool CmContainer::containsInstance(const CmObject* object) const
{
    bool held = false;
    if (object)
        walkElements(*this, [&](CmObject* element) {
            held = element == object;
            return !held;
        });
    return held;
}

std::int32_t CmContainer::countEqual(const CmObject* object) const
{
    std::int32_t equal = 0;
    if (object)
        walkElements(*this, [&](CmObject* element) {
            equal += object->isEqual(element) ? 1 : 0;
            return true;
        });
    return equal;
}

std::int32_t CmContainer::indexOf(const CmObject* object) const
{
    std::int32_t position = 0;
    bool found = false;
    if (object)
        walkElements(*this, [&](CmObject* element) {
            found = object->isEqual(element);
            // Counts only the elements before the match, so a match on the first leaves 0.
            position += found ? 0 : 1;
            return !found;
        });
    return found ? position : -1;
}

bool CmContainer::copyFrom(const CmContainer& other)
{
    // Set first, because addCopyOf clones or not by this mode. Elements already held get no
    // reference adjustment, yet will leave under the new mode.
    m_ownership = other.m_ownership;
    return addAll(other);
}

bool CmContainer::addCopyOf(CmObject* element)
{
    if (m_ownership != Ownership::Adopt)
        return add(element);
    // A clone the container refuses is released here, not lost.
    IPtr<CmObject> copy = element->clone();
    if (!copy || !add(copy))
        return false;
    // On success the container has adopted the clone's reference, so the pointer must give it up;
    // otherwise it would be released twice.
    static_cast<void>(copy.take());
    return true;
}

bool CmContainer::addAll(const CmContainer& other)
{
    bool complete = true;
    // addCopyOf stands before the && so that it still runs after a failure: one refused element
    // does not keep the later ones out.
    for (CmObject* element : elementsOf(other))
        complete = addCopyOf(element) && complete;
    return complete;
}

bool CmContainer::addAllReferenced(const CmContainer& other, bool addReference)
{
    bool complete = true;
    for (CmObject* element : elementsOf(other)) {
        if (!add(element)) {
            complete = false;
            continue;
        }
        // Corrects what add did with the reference. Share has already taken one, so only the other
        // modes need addRef. Without addReference, Share's own is dropped again: a count of 1 goes
        // to 2 and back to 1. Since Share still releases when the element leaves, the caller must
        // then hand over a reference, as with Adopt.
        if (addReference && m_ownership != Ownership::Share)
            element->addRef();
        else if (!addReference && m_ownership == Ownership::Share)
            element->release();
    }
    return complete;
}

void CmContainer::removeAllOf(const CmContainer& other)
{
    // One removal per listed element: if this container holds an element twice and the other lists
    // it once, one stays. removeAllEqual repeats until none is found.
    for (CmObject* element : elementsOf(other))
        remove(element);
}

void CmContainer::removeAllEqual(const CmContainer& other)
{
    for (CmObject* element : elementsOf(other)) {
        // Stops when a removal fails too, so an element that find sees but remove does not
        // cannot hold the loop.
        while (CmObject* found = find(element))
            if (!remove(found))
                break;
    }
}

void CmContainer::addMissingInstances(const CmContainer& other)
{
    for (CmObject* element : elementsOf(other))
        if (!containsInstance(element))
            static_cast<void>(addCopyOf(element));
}

void CmContainer::addMissingEqual(const CmContainer& other)
{
    for (CmObject* element : elementsOf(other))
        if (!contains(element))
            static_cast<void>(addCopyOf(element));
}

IPtr<CmLinkedList> CmContainer::selectEqual(const CmObject* object) const
{
    // A new list starts in None, so adding to it takes no references.
    auto selected = makeObject<CmLinkedList>();
    if (object)
        walkElements(*this, [&](CmObject* element) {
            if (element->isEqual(object))
                static_cast<void>(selected->add(element));
            return true;
        });
    return selected;
}

void CmContainer::forEach(CmObjectPredicate& predicate) const
{
    walkElements(*this, [&predicate](CmObject* element) { return predicate.test(element); });
}

CmObject* CmContainer::findFirst(CmObjectPredicate& predicate) const
{
    CmObject* found = nullptr;
    walkElements(*this, [&](CmObject* element) {
        if (predicate.test(element))
            found = element;
        return !found;
    });
    return found;
}

CmObject* CmContainer::findLast(CmObjectPredicate& predicate) const
{
    const auto iterator = newIterator();
    if (!iterator)
        return nullptr;
    // previous() returns the current element and then steps back, so the iterator is done once the
    // first element has been tested.
    for (iterator->last(); !iterator->done();)
        if (CmObject* element = iterator->previous(); predicate.test(element))
            return element;
    return nullptr;
}

bool CmContainer::selectInto(CmObjectPredicate& predicate, CmContainer& target) const
{
    bool added = false;
    // The target's add runs only for elements that pass, and a refusal does not end the walk.
    for (CmObject* element : elementsOf(*this))
        if (predicate.test(element) && target.add(element))
            added = true;
    return added;
}
