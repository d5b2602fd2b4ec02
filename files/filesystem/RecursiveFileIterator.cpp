/*
 * Walks folder trees with an explicit stack instead of recursion. reset() fills the stack from the
 * start folders; next() pops a folder, lists it to its end through one native iterator, and pushes
 * the sub-folders it answers on the way. The start folders stay untouched by the walk, which lets
 * reset() repeat it and lets next() recognise them when they turn up inside another tree.
 */
#include "files/filesystem/RecursiveFileIterator.h"

#include "files/filesystem/FNFileSystem.h"

#include "core/text/String.h"
#include "objects/CmArray.h"

#include <algorithm>

RecursiveFileIterator::RecursiveFileIterator(const FPath* folder)
    : RecursiveFileIterator(folder ? std::vector<const FPath*> { folder } : std::vector<const FPath*> {})
{ }

RecursiveFileIterator::RecursiveFileIterator(const std::vector<const FPath*>& folders)
{
    for (const FPath* folder : folders) {
        if (folder)
            addStartFolder(*folder);
    }
    // Null entries were skipped above, so a list holding nothing but nulls walks all volumes just
    // as an empty one does.
    if (m_startFolders.empty())
        addVolumes(FNFileSystem::kAllVolumeKinds);
    reset();
}

RecursiveFileIterator::RecursiveFileIterator(std::int32_t volumeKindMask)
{
    addVolumes(volumeKindMask);
    reset();
}

void RecursiveFileIterator::addVolumes(std::int32_t volumeKindMask)
{
    CmArray volumes;
    volumes.setOwnership(Ownership::Share);
    nativeFileSystem().getVolumes(volumes, volumeKindMask);
    for (std::int32_t i = 0; i < volumes.count(); ++i)
        addStartFolder(static_cast<const FPath&>(*volumes.at(i)));
}

bool RecursiveFileIterator::isStartFolder(const FPath& folder) const
{
    return std::any_of(
        m_startFolders.begin(), m_startFolders.end(), [&](const IPtr<FNPath>& start) { return start->equals(folder); });
}

void RecursiveFileIterator::addStartFolder(const FPath& folder)
{
    m_startFolders.push_back(makeObject<FNPath>(folder));
}

void RecursiveFileIterator::reset()
{
    // Filled in reverse because next() takes from the back: start folders A, B give the stack B,
    // A, and A is listed first.
    m_pending.clear();
    // The first start folder is listed first.
    for (auto folder = m_startFolders.rbegin(); folder != m_startFolders.rend(); ++folder)
        m_pending.push_back(makeObject<FNPath>(**folder));
    m_current = nullptr;
    m_folder = nullptr;
}

FPath* RecursiveFileIterator::current()
{
    return m_current ? m_current->current() : nullptr;
}

FPath* RecursiveFileIterator::next()
{
    for (;;) {
        if (!m_current) {
            if (m_pending.empty())
                return nullptr;
            IPtr<FNPath> folder = std::move(m_pending.back());
            m_pending.pop_back();
            // A queued folder may have vanished since it was found; it is passed over without
            // ending the walk.
            if (!nativeFileSystem().folderExists(folder.get()))
                continue;
            m_current = makeObject<FNFileIterator>(folder.get(), false, false);
            m_folder = std::move(folder);
        }
        FPath* entry = m_current->next();
        if (!entry) {
            m_current = nullptr;
            m_folder = nullptr;
            continue;
        }
        // Returned without being pushed, which is what keeps the walk out of links, packages and
        // hidden folders.
        if (!entry->isFolder() || entry->isPackage() || !entry->isVisible())
            return entry;
        if ((m_folder->isRoot() && entry->getName().compare(ConstString(u"Volumes")) == 0) || isStartFolder(*entry))
            continue;
        // Copied, since the iterator reuses the entry. If folder A holds b and c, both are
        // answered and pushed; once A is exhausted, c is popped and listed before b.
        m_pending.push_back(makeObject<FNPath>(*entry));
        return entry;
    }
}
