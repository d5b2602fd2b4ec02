/*
 * Walks a folder's child list by its sibling links. The position is a borrowed pointer to the
 * member that comes next, and null means the end.
 */
#include "files/archives/FFileArchiveIterator.h"

#include "files/archives/FFileArchive.h"

const MetaClass FFileArchiveIterator::kMetaClass("FFileArchiveIterator", nullptr, nullptr, &FFileIterator::kMetaClass);

FFileArchiveIterator::FFileArchiveIterator(FPath* folderPath, FFileArchiveNode& folder)
    : FFileIterator(folderPath)
    , m_folder(&folder)
    , m_child(folder.firstChild())
{ }

FPath* FFileArchiveIterator::fill()
{
    if (!m_child)
        return nullptr;
    FFileArchive::nodePath(*m_child, m_path);
    return &m_path;
}

// Fills the same path object as next, so it overwrites the path next last answered.
FPath* FFileArchiveIterator::current()
{
    return fill();
}

// The path is filled before the position moves. With children a and b the calls give a, b, then
// null, and null again after that.
FPath* FFileArchiveIterator::next()
{
    FPath* answer = fill();
    if (m_child)
        m_child = m_child->nextSibling();
    return answer;
}

void FFileArchiveIterator::rewind()
{
    m_child = m_folder->firstChild();
}

IPtr<CmObject> FFileArchiveIterator::clone() const
{
    auto copy = makeObject<FFileArchiveIterator>(getFolder(), *m_folder);
    // The constructor starts at the first child, so the position is carried over.
    copy->m_child = m_child;
    return copy;
}
