/*
 * Steps the component's iterator and keeps the path it last filled, so current can answer without
 * moving on.
 */
#include "files/filesystem/FFileSysIteratorAdapter.h"

#include "files/filesystem/IVfsIterator.h"

FFileSysIteratorAdapter::FFileSysIteratorAdapter(IVfsIterator& iterator)
    : m_iterator(&iterator)
{
    m_iterator->addRef();
}

FFileSysIteratorAdapter::~FFileSysIteratorAdapter()
{
    m_iterator->release();
}

FPath* FFileSysIteratorAdapter::next()
{
    // A new path for each step, so one shared with a clone is not overwritten.
    auto path = makeObject<FPath>();
    m_current = m_iterator->next(path->asPath2()) == kResultOk ? std::move(path) : nullptr;
    return m_current.get();
}

void FFileSysIteratorAdapter::rewind()
{
    m_current = nullptr;
    static_cast<void>(m_iterator->rewind());
    static_cast<void>(next());
}

IPtr<CmObject> FFileSysIteratorAdapter::clone() const
{
    // Both adapters drive the same component iterator, so a step or rewind of one also moves the
    // other; only the kept path is separate.
    auto copy = makeObject<FFileSysIteratorAdapter>(*m_iterator);
    copy->m_current = m_current;
    return copy;
}
