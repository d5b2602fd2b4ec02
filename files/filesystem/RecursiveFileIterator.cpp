#include "files/filesystem/RecursiveFileIterator.h"

#include "files/filesystem/FNFileSystem.h"

#include "core/text/String.h"

namespace {

IPtr<FNPath> rootFolder()
{
    return makeObject<FNPath>(u"/", FPath::kFolder);
}

} // namespace

RecursiveFileIterator::RecursiveFileIterator(const FPath* folder)
    : RecursiveFileIterator(folder ? std::vector<const FPath*> { folder } : std::vector<const FPath*> {})
{ }

RecursiveFileIterator::RecursiveFileIterator(const std::vector<const FPath*>& folders)
{
    for (const FPath* folder : folders) {
        if (folder)
            addStartFolder(*folder);
    }
    if (m_startFolders.empty())
        m_startFolders.push_back(rootFolder());
    reset();
}

void RecursiveFileIterator::addStartFolder(const FPath& folder)
{
    m_startFolders.push_back(makeObject<FNPath>(folder));
}

void RecursiveFileIterator::reset()
{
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
        if (!entry->isFolder() || entry->isPackage() || !entry->isVisible())
            return entry;
        if (m_folder->isRoot() && entry->getName().compare(ConstString(u"Volumes")) == 0)
            continue;
        m_pending.push_back(makeObject<FNPath>(*entry));
        return entry;
    }
}
