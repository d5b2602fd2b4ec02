/*
 * Turns the paths of an archive's own iterator into URLs by putting the mount's prefix before
 * them. next does the work and rewrites one path object in place; current repeats its result,
 * guarded by m_atItem.
 */
#include "files/archives/FFileIteratorUrlWrapper.h"

const MetaClass FFileIteratorUrlWrapper::kMetaClass(
    "FFileIteratorUrlWrapper", nullptr, nullptr, &FFileIterator::kMetaClass);

FFileIteratorUrlWrapper::FFileIteratorUrlWrapper(FPath* innerFolder, const String& prefix, IPtr<FFileSystem> fileSystem)
    : FFileIterator(innerFolder)
    , m_prefix(prefix)
    , m_fileSystem(std::move(fileSystem))
    , m_current(makeObject<FNPath>())
{
    if (m_fileSystem)
        m_inner = m_fileSystem->createIterator(innerFolder, false);
}

FPath* FFileIteratorUrlWrapper::current()
{
    return m_atItem ? m_current.get() : nullptr;
}

FPath* FFileIteratorUrlWrapper::next()
{
    FPath* item = m_inner ? m_inner->next() : nullptr;
    m_atItem = item != nullptr;
    if (!item)
        return nullptr;
    String text(m_prefix);
    String innerText;
    item->getFullPath(innerText);
    text.append(innerText);
    m_current->setFullPath(text.text16(), item->getKind());
    m_current->determineFileType(false);
    return m_current.get();
}

// Clears the flag as well, since m_current still holds the last path; current is null until next
// is called.
void FFileIteratorUrlWrapper::rewind()
{
    m_atItem = false;
    if (m_inner)
        m_inner->rewind();
}

IPtr<CmObject> FFileIteratorUrlWrapper::clone() const
{
    // The null file system keeps the constructor from making a second inner iterator. Because the
    // inner one is shared, a step on either wrapper moves both.
    auto copy = makeObject<FFileIteratorUrlWrapper>(getFolder(), m_prefix, nullptr);
    copy->m_fileSystem = m_fileSystem;
    copy->m_inner = m_inner;
    copy->m_current = makeObject<FNPath>(*m_current);
    copy->m_atItem = m_atItem;
    return copy;
}
