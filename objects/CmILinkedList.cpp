/*
 * Chains links through their own m_next, with m_first, m_last and the size kept in step.
 * Insertions go through linkAfter and removals through unlink, the two places that change the
 * chain. Each link records the list it is in, so holds answers without a walk. Links point only
 * forwards, so finding a predecessor walks from the front, as unlink does for every link but the
 * first.
 */
#include "objects/CmILinkedList.h"

const MetaClass CmILinkedList::kMetaClass(
    "CmILinkedList", &createCmObject<CmILinkedList>, nullptr, &CmContainer::kMetaClass);

CmILinkedList::CmILinkedList(const CmContainer& source)
{
    static_cast<void>(copyFrom(source)); // a constructor has no result to report
}

// Links that outlive the list must not keep a pointer to it, or they would still count as being in
// a list.
CmILinkedList::~CmILinkedList()
{
    CmILinkedList::removeAll();
}

bool CmILinkedList::readFrom(IObjectArchive& archive)
{
    const bool wasEmpty = isEmpty();
    const bool read = CmContainer::readFrom(archive);
    // Runs after a failed read too, so that links added before the failure are covered. A list
    // that already had links keeps its mode.
    if (wasEmpty)
        holdBorrowedLinks();
    return read;
}

bool CmILinkedList::restoreAttributes(IAttributeSet& attributes)
{
    const bool wasEmpty = isEmpty();
    const bool restored = CmContainer::restoreAttributes(attributes);
    if (wasEmpty)
        holdBorrowedLinks();
    return restored;
}

void CmILinkedList::holdBorrowedLinks()
{
    if (getOwnership() != Ownership::None)
        return;
    // Each link gets the reference that Share gives back when it leaves; without this, the list
    // would release references it does not have.
    for (CmILink* link = m_first; link; link = link->getNext())
        link->addRef();
    setOwnership(Ownership::Share);
}

void CmILinkedList::assign(const CmILinkedList& other)
{
    if (&other == this)
        return;
    removeAll();
    static_cast<void>(copyFrom(other)); // assignment has no result: callers that must know call copyFrom
}

IPtr<CmObject> CmILinkedList::clone() const
{
    return makeObject<CmILinkedList>(*this);
}

bool CmILinkedList::holds(const CmObject* object) const
{
    const auto* link = dynamic_cast<const CmILink*>(object);
    return link && link->m_list == this;
}

CmILink* CmILinkedList::previousOf(const CmILink* link) const
{
    CmILink* walk = m_first;
    if (walk == link)
        return nullptr;
    while (walk && walk->m_next != link)
        walk = walk->m_next;
    return walk;
}

void CmILinkedList::linkAfter(CmILink* before, CmILink* link)
{
    // The slot is the pointer to overwrite: m_first at the front, else the m_next of before.
    // Putting X after A in A, B points X to B, then A to X.
    CmILink*& slot = before ? before->m_next : m_first;
    link->m_next = slot;
    slot = link;
    // In an empty list both are null, so the first link also becomes the last.
    if (before == m_last)
        m_last = link;
    link->m_list = this;
    setSize(size() + 1);
    enterElement(link);
}

// Gives back no reference: the removing methods call leaveElement afterwards, the detach methods
// leave that to the caller.
void CmILinkedList::unlink(CmILink* link)
{
    CmILink* const before = previousOf(link);
    (before ? before->m_next : m_first) = link->m_next;
    if (link == m_last)
        m_last = before;
    link->m_next = nullptr;
    link->m_list = nullptr;
    setSize(size() - 1);
}

CmILink* CmILinkedList::linkOf(const CmIterator& iterator) const
{
    CmObject* const current = iterator.current();
    return holds(current) ? static_cast<CmILink*>(current) : nullptr;
}

bool CmILinkedList::add(CmObject* element)
{
    return append(dynamic_cast<CmILink*>(element));
}

bool CmILinkedList::append(CmILink* link)
{
    if (!canEnter(link))
        return false;
    linkAfter(m_last, link);
    return true;
}

bool CmILinkedList::remove(const CmObject* object)
{
    return holds(object) && removeLink(static_cast<CmILink*>(const_cast<CmObject*>(object)));
}

bool CmILinkedList::removeAt(CmIterator& iterator)
{
    CmILink* const link = linkOf(iterator);
    if (!link)
        return false;
    // Moved on before the removal, because unlink clears m_next.
    if (auto* own = dynamic_cast<CmILinkedListIterator*>(&iterator); own && own->link() == link)
        own->setLink(link->m_next);
    return removeLink(link);
}

bool CmILinkedList::removeAt(std::int32_t index)
{
    return removeLink(static_cast<CmILink*>(at(index)));
}

void CmILinkedList::removeAll()
{
    // Each pass takes the front link, so unlink needs no walk, and m_first is read anew after each
    // release.
    while (CmILink* link = m_first) {
        unlink(link);
        leaveElement(link);
    }
}

CmObject* CmILinkedList::at(std::int32_t index) const
{
    if (index < 0)
        return nullptr;
    CmILink* walk = m_first;
    for (; walk && index > 0; --index)
        walk = walk->m_next;
    return walk;
}

// Answers null for any object; the equality search over links is findEqual.
CmObject* CmILinkedList::find(const CmObject*) const
{
    return nullptr;
}

bool CmILinkedList::contains(const CmObject*) const
{
    return false;
}

std::int32_t CmILinkedList::countEqual(const CmObject*) const
{
    return 0;
}

std::unique_ptr<CmIterator> CmILinkedList::newIterator() const
{
    return std::make_unique<CmILinkedListIterator>(*this);
}

bool CmILinkedList::addFirst(CmILink* link)
{
    if (!canEnter(link))
        return false;
    linkAfter(nullptr, link);
    return true;
}

bool CmILinkedList::insertAt(std::int32_t index, CmILink* link)
{
    // An index equal to the count is refused, so this cannot append; a negative one gets null from
    // at.
    const CmObject* existing = index < count() ? at(index) : nullptr;
    return existing && insertBefore(static_cast<const CmILink*>(existing), link);
}

bool CmILinkedList::insertBefore(const CmILink* existing, CmILink* link)
{
    if (!holds(existing) || !canEnter(link))
        return false;
    // The first link has no predecessor, and null makes linkAfter insert at the front.
    linkAfter(previousOf(existing), link);
    return true;
}

bool CmILinkedList::insertBeforeIterator(const CmIterator& iterator, CmILink* link)
{
    return insertBefore(linkOf(iterator), link);
}

bool CmILinkedList::insertAfter(CmILink* existing, CmILink* link)
{
    if (!holds(existing) || !canEnter(link))
        return false;
    linkAfter(existing, link);
    return true;
}

bool CmILinkedList::insertAfterIterator(const CmIterator& iterator, CmILink* link)
{
    return insertAfter(linkOf(iterator), link);
}

bool CmILinkedList::replaceAt(std::int32_t index, CmILink* link)
{
    CmILink* const old = index >= 1 ? static_cast<CmILink*>(at(index)) : nullptr;
    if (!old || !canEnter(link))
        return false;
    // With A, B, C and index 1, X goes in after B, then B is removed: A, X, C.
    linkAfter(old, link);
    return removeLink(old);
}

bool CmILinkedList::removeLink(CmILink* link)
{
    if (!holds(link))
        return false;
    // Out of the list first: a release that destroys the link finds the list consistent.
    unlink(link);
    leaveElement(link);
    return true;
}

bool CmILinkedList::removeEqual(const CmILink* link)
{
    // The given link is only a pattern: the first equal link goes, and when none is found
    // removeLink gets null and answers false.
    return link && removeLink(findEqual(link));
}

CmILink* CmILinkedList::detachFirst()
{
    CmILink* const link = m_first;
    if (link)
        unlink(link);
    return link;
}

// With more than one link, finding the new last one costs a walk over the list, unlike
// detachFirst.
CmILink* CmILinkedList::detachLast()
{
    CmILink* const link = m_last;
    if (link)
        unlink(link);
    return link;
}

CmILink* CmILinkedList::findEqual(const CmObject* object) const
{
    CmILink* walk = object ? m_first : nullptr;
    while (walk && !walk->isEqual(object))
        walk = walk->m_next;
    return walk;
}

std::int32_t CmILinkedList::countEqualLinks(const CmObject* object) const
{
    std::int32_t equal = 0;
    for (const CmILink* walk = object ? m_first : nullptr; walk; walk = walk->m_next)
        equal += walk->isEqual(object) ? 1 : 0;
    return equal;
}

std::int32_t CmILinkedList::indexOfIterator(const CmIterator& iterator) const
{
    const CmILink* const link = linkOf(iterator);
    std::int32_t index = 0;
    // An iterator that is not on a link of this list gives a null link, which skips the loop and
    // ends in -1.
    for (const CmILink* walk = link ? m_first : nullptr; walk; walk = walk->m_next, ++index)
        if (walk == link)
            return index;
    return -1;
}
