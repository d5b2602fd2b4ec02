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
    auto path = adopt(new FPath);
    m_current = m_iterator->next(path->asPath2()) == kResultOk ? std::move(path) : nullptr;
    return m_current.get();
}

void FFileSysIteratorAdapter::rewind()
{
    m_current = nullptr;
    (void)m_iterator->rewind();
    (void)next();
}

IPtr<CmObject> FFileSysIteratorAdapter::clone() const
{
    auto copy = adopt(new FFileSysIteratorAdapter(*m_iterator));
    copy->m_current = m_current;
    return copy;
}
