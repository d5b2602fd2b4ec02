/*
 * Keeps the table of mounted archives and finds the file system behind an archive URL. The static
 * URL methods turn a path into a scheme and key, findEntry looks the key up, and resolve opens and
 * mounts a "vfs" archive that is not in the table yet. One mutex guards the table: the public
 * methods take it, and findEntry, mountLocked and resolveVfs run under it. Entries and file
 * systems are handed out as counted references, so they can be used after the lock is released.
 */
#include "files/archives/FArchiveManager.h"

#include "files/archives/FFileIteratorUrlWrapper.h"
#include "files/filesystem/FFileSystemAdapter.h"
#include "files/filesystem/FRemovableFileSystem.h"
#include "files/paths/FNPath.h"

#include "core/base/Singleton.h"
#include "objects/CmContainer.h"

#include <algorithm>

const MetaClass FArchiveManager::kMetaClass("FArchiveManager", nullptr, nullptr, &CmObject::kMetaClass);

namespace {

bool isVfs(const String& scheme)
{
    return scheme.compare(ConstString(FArchiveManager::kVfsScheme)) == 0;
}

// The "//" separators of a "vfs" text: one per archive level.
std::int32_t countSeparators(const String& text)
{
    std::int32_t count = 0;
    // The search resumes behind both slashes, so "a//b//c" counts 2 and "////" also counts 2.
    for (std::int32_t at = text.findNext(0, ConstString(u"//")); at >= 0;
         at = text.findNext(at + 2, ConstString(u"//")))
        ++count;
    return count;
}

} // namespace

FArchiveManager::~FArchiveManager() = default;

IPtr<FArchiveManager> FArchiveManager::instance()
{
    return singletonInstance(s_instance, true);
}

void FArchiveManager::releaseInstance()
{
    Core::detail::releaseSingleton<FArchiveManager>(&s_instance);
}

IPtr<ArchiveEntry> FArchiveManager::findEntry(const String& key) const
{
    // An exact match first, so that a name mounted in two spellings finds its own.
    for (const IPtr<ArchiveEntry>& entry : m_entries) {
        if (entry->getKey().compare(key) == 0)
            return entry;
    }
    for (const IPtr<ArchiveEntry>& entry : m_entries) {
        if (entry->matchesKey(key))
            return entry;
    }
    return {};
}

bool FArchiveManager::mountLocked(FFileSystem* fileSystem, const String& scheme, const String& key)
{
    if (!fileSystem || scheme.isEmpty() || key.isEmpty())
        return false;
    // Only the key decides here: when it is found, the scheme and file system passed in are not
    // used, and the count goes from, say, 1 to 2.
    if (IPtr<ArchiveEntry> mounted = findEntry(key)) {
        mounted->setUseCount(mounted->getUseCount() + 1);
        return true;
    }
    auto entry = makeObject<ArchiveEntry>(scheme, key, *fileSystem);
    entry->setUseCount(1);
    m_entries.push_back(std::move(entry));
    return true;
}

bool FArchiveManager::mount(FFileSystem* fileSystem, const String& scheme, const String& key)
{
    std::lock_guard lock(m_mutex);
    return mountLocked(fileSystem, scheme, key);
}

bool FArchiveManager::mountWithID(FFileSystem* fileSystem, const String& scheme, const FUID& id)
{
    if (!id.isValid())
        return false;
    // Room for 32 digits and the closing zero.
    char digits[33] = {};
    id.toString(digits);
    return mount(fileSystem, scheme, String(digits));
}

IPtr<ArchiveEntry> FArchiveManager::lookup(const String& key) const
{
    std::lock_guard lock(m_mutex);
    return findEntry(key);
}

bool FArchiveManager::hasKey(const String& key) const
{
    return lookup(key) != nullptr;
}

bool FArchiveManager::hasKeyInText(const String& text) const
{
    String key;
    return getMountKey(text, key) && hasKey(key);
}

bool FArchiveManager::isMounted(FPath* path) const
{
    String key;
    return getArchiveKey(path, key) && hasKey(key);
}

bool FArchiveManager::unmountByID(const String& scheme, const FUID& id, bool force)
{
    // Declared before the lock, so it is destroyed after the lock is released: if it holds the
    // last reference, the entry is torn down outside the lock.
    IPtr<ArchiveEntry> released;
    std::lock_guard lock(m_mutex);
    auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const IPtr<ArchiveEntry>& entry) {
        // The key text is parsed back into an ID and compared as a value; a key that is no ID
        // fails fromString and is passed over.
        FUID keyId;
        String key(entry->getKey());
        return entry->getScheme().compare(scheme) == 0 && keyId.fromString(key.text8()) && keyId == id;
    });
    if (found == m_entries.end())
        return false;
    // A count of 2 drops to 1 and the entry stays, hence false. A count of 1, or force, falls
    // through to the removal.
    if ((*found)->getUseCount() >= 2 && !force) {
        (*found)->setUseCount((*found)->getUseCount() - 1);
        return false;
    }
    released = std::move(*found);
    m_entries.erase(found);
    return true;
}

bool FArchiveManager::unmountFileSystem(FFileSystem* fileSystem)
{
    std::lock_guard lock(m_mutex);
    // Matches by address; the use count plays no part, so one call removes an entry that was
    // mounted several times.
    auto found = std::find_if(m_entries.begin(), m_entries.end(),
        [&](const IPtr<ArchiveEntry>& entry) { return &entry->getFileSystem() == fileSystem; });
    if (found == m_entries.end())
        return false;
    m_entries.erase(found);
    return true;
}

void FArchiveManager::purge()
{
    std::lock_guard lock(m_mutex);
    auto idle = [](const IPtr<ArchiveEntry>& entry) {
        FFileSystem& fileSystem = entry->getFileSystem();
        // The type test has to come first, because the static_cast after it is unchecked.
        return fileSystem.isTypeOf(FRemovableFileSystem::kClassName) && entry->getUseCount() <= 1
            && static_cast<FRemovableFileSystem&>(fileSystem).getOpenStreamCount() < 1;
    };
    // unmount needs the file system alive, so it runs before the entries, which may hold the last
    // references, are erased.
    for (const IPtr<ArchiveEntry>& entry : m_entries) {
        if (idle(entry))
            static_cast<FRemovableFileSystem&>(entry->getFileSystem()).unmount();
    }
    std::erase_if(m_entries, idle);
}

void FArchiveManager::listMounted(CmContainer& container) const
{
    // A container that holds no references would keep freed paths.
    if (container.getOwnership() == Ownership::None)
        return;
    const bool adopting = container.getOwnership() == Ownership::Adopt;
    std::lock_guard lock(m_mutex);
    for (const IPtr<ArchiveEntry>& entry : m_entries) {
        if (isVfs(entry->getScheme()))
            continue;
        auto path = makeObject<FNPath>(entry->getVolumeText().text16(), FPath::kFolder);
        // An adopting container takes over a reference of its own.
        if (adopting)
            path->addRef();
        // When the container refuses the path, the extra reference is given back here, or the path
        // would leak.
        if (!container.add(path.get()) && adopting)
            path->release();
    }
}

IPtr<FNPath> FArchiveManager::getMountedPath(const String& key) const
{
    IPtr<ArchiveEntry> entry = lookup(key);
    return entry ? makeObject<FNPath>(entry->getVolumeText().text16(), FPath::kFolder) : nullptr;
}

IPtr<FFileSystem> FArchiveManager::resolve(FPath* path)
{
    String key;
    String scheme;
    if (!getArchiveKey(path, key) || !getScheme(path, scheme))
        return {};
    // The lock is held from the search to the end of the mount, so two threads asking this manager
    // for the same unmounted archive do not both open it.
    std::lock_guard lock(m_mutex);
    if (IPtr<ArchiveEntry> entry = findEntry(key))
        return entry->shareFileSystem();
    return isVfs(scheme) ? resolveVfs(key) : nullptr;
}

IPtr<FFileSystem> FArchiveManager::resolveVfs(const String& key)
{
    // The key of a nested archive is itself a "vfs" URL, so its separators give the depth: 64
    // pass, 65 are refused before anything is opened.
    if (countSeparators(key) > kMaxVfsNesting)
        return {};
    auto archiveFile = makeObject<FNPath>(String(key).text16(), FPath::kFile);
    IPtr<FFileSystemAdapter> opened = openWithPlugin(archiveFile.get());
    // The new table entry holds its own reference with a use count of 1; the one in opened goes to
    // the caller.
    if (!opened || !mountLocked(opened.get(), String(kVfsScheme), key))
        return {};
    return opened;
}

IPtr<FFileIterator> FArchiveManager::createIterator(FPath* path)
{
    String key;
    String scheme;
    if (!getArchiveKey(path, key) || !getScheme(path, scheme))
        return {};
    // Uses lookup and not resolve, so a "vfs" archive that is not mounted yet is not opened here
    // and gives null.
    IPtr<ArchiveEntry> entry = lookup(key);
    IPtr<FPath> inner = entry ? getInnerPath(path) : nullptr;
    if (!inner)
        return {};
    // The inner path of a "vfs" URL is still the whole URL, so the file system's iterator serves
    // directly. For other schemes the volume has been cut off, and the wrapper is given the volume
    // text for its results.
    if (isVfs(scheme))
        return entry->getFileSystem().createIterator(inner.get(), false);
    return makeObject<FFileIteratorUrlWrapper>(inner.get(), entry->getVolumeText(), entry->shareFileSystem());
}

bool FArchiveManager::isRemovableUrl(FPath* path)
{
    // resolve may open and mount a "vfs" archive as a side effect of this question.
    IPtr<FFileSystem> fileSystem = resolve(path);
    return fileSystem && fileSystem->isRemovable(path);
}

IPtr<CmObject> FArchiveManager::clone() const
{
    auto copy = makeObject<FArchiveManager>();
    std::lock_guard lock(m_mutex);
    // Copies the references, not the entries: a use count changed through one table shows in the
    // other, while adding or erasing an entry does not.
    copy->m_entries = m_entries;
    return copy;
}
