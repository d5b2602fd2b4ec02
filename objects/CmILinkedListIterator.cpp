/*
 * Walks the list through the links' own next pointers; stepping back asks the list for the link in
 * front, a search from the first link.
 */
#include "objects/CmILinkedList.h"

CmILinkedListIterator::CmILinkedListIterator(const CmILinkedList& list)
    : m_list(list)
    , m_link(list.getFirst())
{ }

CmObject* CmILinkedListIterator::next()
{
    // Taken before moving, so the caller may unlink the returned link and still continue forward.
    CmILink* const link = m_link;
    if (link)
        m_link = link->getNext();
    return link;
}

CmObject* CmILinkedListIterator::previous()
{
    CmILink* const link = m_link;
    if (link)
        m_link = m_list.previousOf(link);
    return link;
}

void CmILinkedListIterator::first()
{
    m_link = m_list.getFirst();
}

void CmILinkedListIterator::last()
{
    m_link = m_list.getLast();
}
