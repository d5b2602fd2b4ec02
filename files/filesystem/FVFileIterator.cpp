/*
 * Takes one item at a time from the inner walk and keeps its virtual path in m_current, so the
 * pointer handed out is owned here until the next step or a rewind.
 */
#include "files/filesystem/FVFileIterator.h"

const MetaClass FVFileIterator::kMetaClass("FVFileIterator", nullptr, nullptr, &FFileIterator::kMetaClass);

FVFileIterator::FVFileIterator(FVFileSystem& fileSystem, IPtr<FPath> innerFolder, IPtr<FFileIterator> inner)
    : FFileIterator(innerFolder.get())
    , m_fileSystem(&fileSystem)
    , m_inner(std::move(inner))
{ }

FPath* FVFileIterator::next()
{
    FPath* item = m_inner ? m_inner->next() : nullptr;
    m_current = item ? m_fileSystem->toVirtualPath(item) : nullptr;
    return m_current.get();
}

void FVFileIterator::rewind()
{
    m_current = nullptr;
    if (m_inner)
        m_inner->rewind();
}

IPtr<CmObject> FVFileIterator::clone() const
{
    // Both iterators step the same inner walk, so next() on one takes that item from the other.
    auto copy = makeObject<FVFileIterator>(*m_fileSystem, IPtr<FPath>(getFolder()), m_inner);
    copy->m_current = m_current;
    return copy;
}
