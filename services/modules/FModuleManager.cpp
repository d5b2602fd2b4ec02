/*
 * Finds bundles below a folder, turns them into modules and keeps the accepted ones in an ordered
 * list. scanFolder passes what it walks over through candidateOf, which filters by type and
 * location, and then acceptNew, which drops known or unloadable modules and tries the cached
 * record before loading code. createModule makes nothing here, so a subclass has to override it
 * before any module can be added. One lock serializes the scans and another guards the list;
 * loading runs without the list lock, so the list stays readable during a long scan.
 */
#include "services/modules/FModuleManager.h"

#include "attributes/preferences/FGlobalDefaultPool.h"
#include "attributes/preferences/IPlugDefaults.h"
#include "core/base/ClassFactory.h"
#include "files/environment/ApplicationEnvironment.h"
#include "files/filesystem/FNFileSystem.h"
#include "files/filesystem/RecursiveFileIterator.h"
#include "platform/BundleLayout.h"
#include "platform/NativeFiles.h"
#include "services/modules/detail/BundleStamp.h"

#include <algorithm>

const MetaClass FModuleManager::kMetaClass("FModuleManager", nullptr, nullptr, &CmObject::kMetaClass);

namespace {

// Static storage: the file-type registry keeps the pointer for the life of the process.
const FFileType kModuleFileType(u"Module", u"BNDL", u"bundle", u"bundle", nullptr, u"com.apple.bundle");

// True when the item, with every link resolved, lies inside the folder (resolved already).
bool liesInside(const std::string& item, const std::string& resolvedFolder)
{
    const std::string resolved = item.empty() ? std::string() : Platform::resolvedPath(item.c_str());
    // The slash test keeps out siblings whose names merely begin alike: for the folder /a/mods,
    // /a/mods/x.bundle passes and /a/mods2/x.bundle does not. The folder itself fails on the size
    // test.
    return !resolved.empty() && !resolvedFolder.empty() && resolved.size() > resolvedFolder.size()
        && resolved.starts_with(resolvedFolder) && resolved[resolvedFolder.size()] == '/';
}

// Switches deferred unloading off for a scan and on again after it.
class ImmediateUnloadScope {
public:
    // The switch is process-wide, so last uses released by other threads during the scan also
    // unload at once.
    ImmediateUnloadScope() { FModuleBase::setDeferredUnload(false); }
    ~ImmediateUnloadScope() { FModuleBase::setDeferredUnload(true); }
    ImmediateUnloadScope(const ImmediateUnloadScope&) = delete;
    ImmediateUnloadScope& operator=(const ImmediateUnloadScope&) = delete;
};

} // namespace

FModuleManager::FModuleManager(const char* folderName)
    : m_folderName(folderName ? folderName : "")
{ }

// The copy shares the module objects and the cache pool with the original but has its own list.
// The state of a running scan is not taken over. The list is copied in the body because the other
// manager's lock must be held for it.
FModuleManager::FModuleManager(const FModuleManager& other)
    : CmObject()
    , m_folderName(other.m_folderName)
    , m_cachePool(other.m_cachePool)
    , m_ownCachePool(other.m_ownCachePool)
    , m_ownFolderScanned(other.m_ownFolderScanned.load())
{
    const std::lock_guard guard(other.m_modulesLock);
    m_modules = other.m_modules;
}

FModuleManager::~FModuleManager()
{
    m_cachePool = nullptr;
    // Lets the modules go in reverse order of adding, which destroying the vector would not
    // promise.
    while (!m_modules.empty())
        m_modules.pop_back();
}

const FFileType& FModuleManager::getModuleFileType() const
{
    return kModuleFileType;
}

bool FModuleManager::isModule(FPath& path) const
{
    const FFileType& moduleType = getModuleFileType();
    if (path.isTypeOf(FNPath::kClassName) && (path.isPackage() || path.isFolder())) {
        // Bundles are plain folders here: the extension tells them.
        String extension;
        // Case is ignored, so a folder named X.BUNDLE counts as a module too.
        return path.getExtension(extension)
            && extension.compare(moduleType.getDosExtension(), CaseMode::Insensitive) == 0;
    }
    return path.getFileType().matches(moduleType);
}

void FModuleManager::clear()
{
    // Saved before the list is emptied, because saveCache writes nothing when there are no
    // modules.
    saveCache();
    const std::lock_guard guard(m_modulesLock);
    while (!m_modules.empty())
        m_modules.pop_back();
}

// An empty result makes acceptNew pass over the path.
IPtr<FModuleBase> FModuleManager::createModule(const FNPath&)
{
    return {};
}

// False tells restoreModule that the record is of no use; it then drops the record, and acceptNew
// goes on to loadModule.
bool FModuleManager::readModuleCache(FDefaults&, FModuleBase&)
{
    return false;
}

// True accepts the module; an override that answers false makes loadModule discard the cache group
// and leave the module out of the list.
bool FModuleManager::loadModuleClasses(FDefaults&, FModuleBase&)
{
    return true;
}

IPtr<FNPath> FModuleManager::getOwnFolder() const
{
    const FNPath& contents = ApplicationEnvironment::instance().getFolders().bundleContents;
    // Without a contents folder there is no own folder: scanOwnFolder then adds nothing, and
    // makeCacheKey uses no subfolder.
    if (contents.getPosixText().empty())
        return {};
    return makeObject<FNPath>(String(m_folderName).text16(), contents, FPath::kFolder);
}

std::int32_t FModuleManager::scanFolder(const FNPath& folder, const FFileType* type)
{
    // scanOwnFolder arrives here with this lock already held, so it must be recursive.
    const std::lock_guard scanGuard(m_scanLock);
    auto folderCopy = makeObject<FNPath>(folder);
    if (!nativeFileSystem().folderExists(folderCopy.get()))
        return 0;
    // Resolved once for the whole walk. If this comes out empty, liesInside refuses every entry
    // and nothing is added.
    const std::string root = Platform::resolvedPath(folderCopy->getPosixText().c_str());
    const ImmediateUnloadScope immediateUnload;
    // A bare pointer into folderCopy, valid during the walk only, so it has to be reset before the
    // copy goes.
    m_folderBeingScanned = folderCopy.get();
    std::int32_t added = 0;
    RecursiveFileIterator walk(folderCopy.get());
    while (FPath* entry = walk.next()) {
        if (const IPtr<FNPath> candidate = candidateOf(*entry, type, root); candidate && acceptNew(*candidate))
            ++added;
    }
    m_folderBeingScanned = nullptr;
    saveCache();
    return added;
}

IPtr<FNPath> FModuleManager::candidateOf(FPath& entry, const FFileType* type, const std::string& root) const
{
    auto path = makeObject<FNPath>(entry);
    // Links are resolved before the tests below, and one that cannot be resolved is skipped.
    if (path->isLink() && !nativeFileSystem().resolveAlias(path.get()))
        return {};
    // A given type replaces the isModule test, it does not add to it.
    if (type ? !path->getFileType().matches(*type) : !isModule(*path))
        return {};
    // Code is loaded only from inside the folder: neither the bundle nor its binary may lead out.
    const std::string bundle = path->getPosixText();
    if (!liesInside(bundle, root) || !liesInside(Platform::bundleExecutablePath(bundle), root))
        return {};
    return path;
}

bool FModuleManager::acceptNew(const FNPath& path)
{
    const IPtr<FModuleBase> module = createModule(path);
    // Modules compare by path, so scanning a folder again adds only what is new in it.
    if (!module || isKnown(*module))
        return false;
    // Refused before anything else is asked; told once, here, not by each step below.
    if (const std::string problem = module->architectureProblem(); !problem.empty()) {
        module->reportRefusal(problem.c_str());
        return false;
    }
    // The cached record comes first, so loadModule runs only when there is no usable one.
    // Whichever succeeds has already appended the module to the list.
    return restoreModule(module) || loadModule(module);
}

std::int32_t FModuleManager::scanOwnFolder()
{
    // Tested before locking too, so that once the scan is done callers do not wait for some other
    // scan.
    if (m_ownFolderScanned)
        return 0;
    const std::lock_guard scanGuard(m_scanLock);
    // Other threads wait above until the scan is done; the scanning thread itself may come back
    // here (a listener that counts components) and must not start the scan again.
    if (m_ownFolderScanned || m_scanningOwnFolder)
        return 0;
    m_scanningOwnFolder = true;
    const IPtr<FNPath> ownFolder = getOwnFolder();
    const std::int32_t added = ownFolder ? scanFolder(*ownFolder, nullptr) : 0;
    m_scanningOwnFolder = false;
    // Set even when there is no own folder or nothing was found, so only rescanOwnFolder makes
    // another attempt.
    m_ownFolderScanned = true;
    return added;
}

std::int32_t FModuleManager::rescanOwnFolder()
{
    // Held across the reset and the scan; otherwise another thread could do the scan in between
    // and this call would return 0.
    const std::lock_guard scanGuard(m_scanLock);
    m_ownFolderScanned = false;
    return scanOwnFolder();
}

bool FModuleManager::addModule(const FNPath& path)
{
    // The new record goes into the cache pool only; the file is written by the next scanFolder or
    // clear.
    const std::lock_guard scanGuard(m_scanLock);
    return acceptNew(path);
}

std::int32_t FModuleManager::countModules() const
{
    const std::lock_guard guard(m_modulesLock);
    return std::int32_t(m_modules.size());
}

FModuleBase* FModuleManager::getModule(std::int32_t index) const
{
    const std::lock_guard guard(m_modulesLock);
    // The pointer is borrowed from the list. An index out of range gives null, and findModule
    // relies on that for the -1 of an unknown name.
    return index >= 0 && std::size_t(index) < m_modules.size() ? m_modules[std::size_t(index)].get() : nullptr;
}

std::int32_t FModuleManager::indexOfModule(const char* name) const
{
    if (name == nullptr)
        return -1;
    const std::lock_guard guard(m_modulesLock);
    for (std::size_t index = 0; index < m_modules.size(); ++index) {
        String moduleName;
        m_modules[index]->getName(moduleName);
        // Names are matched with case, and the first match in list order wins.
        if (moduleName.compare(ConstString(name), CaseMode::Sensitive) == 0)
            return std::int32_t(index);
    }
    return -1;
}

FModuleBase* FModuleManager::findModule(const char* name) const
{
    return getModule(indexOfModule(name));
}

IPtr<FModuleBase> FModuleManager::removeModule(std::int32_t index)
{
    const std::lock_guard guard(m_modulesLock);
    if (index < 0 || std::size_t(index) >= m_modules.size())
        return {};
    // Moved out, so the list's reference passes to the caller and the module is not destroyed
    // under the lock. Later modules move down by one: after removing index 1 of three, the former
    // index 2 is index 1.
    IPtr<FModuleBase> module = std::move(m_modules[std::size_t(index)]);
    m_modules.erase(m_modules.begin() + index);
    return module;
}

bool FModuleManager::isKnown(const FModuleBase& module) const
{
    const std::lock_guard guard(m_modulesLock);
    return std::any_of(
        m_modules.begin(), m_modules.end(), [&](const IPtr<FModuleBase>& known) { return known->isEqual(&module); });
}

void FModuleManager::append(const IPtr<FModuleBase>& module)
{
    const std::lock_guard guard(m_modulesLock);
    m_modules.push_back(module);
}

bool FModuleManager::restoreModule(const IPtr<FModuleBase>& module)
{
    if (!module || !module->isArchitectureCompatible())
        return false;
    FDefaults* group = cacheGroup(*module);
    if (group == nullptr)
        return false;
    const Services::detail::BundleStamp stamp = Services::detail::BundleStamp::of(*module);
    // Both must hold: the group carries this bundle's stamp, and the subclass can read its record.
    // The module then enters the list without loadModuleClasses being called.
    if (stamp.isRecordedIn(*group) && readModuleCache(*group, *module)) {
        append(module);
        return true;
    }
    // Drops the outdated record; the group pointer must not be used after this, and loadModule
    // asks for the group anew.
    cachePool().removeGroup(makeCacheKey(*module->getPath()).c_str());
    return false;
}

bool FModuleManager::loadModule(const IPtr<FModuleBase>& module)
{
    if (!module || !module->isArchitectureCompatible())
        return false;
    FDefaults* group = cacheGroup(*module);
    if (group == nullptr)
        return false;
    // A failed attempt may have written part of its record, so the whole group goes.
    if (!loadModuleClasses(*group, *module)) {
        cachePool().removeGroup(makeCacheKey(*module->getPath()).c_str());
        return false;
    }
    // The stamp is written only after the classes were accepted, so that restoreModule does not
    // take an unfinished record for a good one.
    Services::detail::BundleStamp::of(*module).recordIn(*group);
    append(module);
    return true;
}

FDefaults* FModuleManager::cacheGroup(const FModuleBase& module)
{
    const FNPath* path = module.getPath();
    return path ? cachePool().getGroup(makeCacheKey(*path).c_str(), kCacheVersion, true) : nullptr;
}

// Chooses the pool on first use and keeps it. A pool made through the class registry belongs to
// this manager and is filled from the cache file; failing that, the global pool serves, and
// m_ownCachePool is not set, so saveCache does not write it.
FDefaultPool& FModuleManager::cachePool()
{
    if (m_cachePool)
        return *m_cachePool;
    if (const IPtr<FUnknown> made = ClassFactory::instance(true)->createByClassId(IPlugDefaults::iid)) {
        if (FDefaultPool* pool = castObject<FDefaultPool>(made.get())) {
            // A missing or unreadable file leaves the pool empty: every module is loaded once more.
            if (const IPtr<IPlugDefaults> file = queryAs<IPlugDefaults>(made.get()))
                static_cast<void>(file->load(kCacheName, kCacheRootName));
            m_cachePool = pool;
            m_ownCachePool = true;
            return *m_cachePool;
        }
    }
    m_cachePool = FGlobalDefaultPool::instance();
    return *m_cachePool;
}

// Builds the key from the folder name, the subfolder below the own folder and the bundle's name
// without extension. A module elsewhere gets a plain slash in place of the subfolder.
std::string FModuleManager::makeCacheKey(const FPath& modulePath) const
{
    String folderName(m_folderName);
    String stem;
    static_cast<void>(modulePath.getNameWithoutExtension(stem, false)); // always true
    static_cast<void>(folderName.convertTo8Bit(CodePage::UTF8));
    static_cast<void>(stem.convertTo8Bit(CodePage::UTF8));
    std::string key = folderName.text8();
    std::string subFolder = "/";
    const IPtr<FNPath> ownFolder = getOwnFolder();
    if (ownFolder && modulePath.isTypeOf(FNPath::kClassName)) {
        const std::string own = ownFolder->getPosixText() + "/";
        const std::string module = static_cast<const FNPath&>(modulePath).getPosixText();
        // The cut keeps the slash on both sides. With own as /b/Plug/ (8 characters) and the
        // module /b/Plug/sub/x.bundle, the last slash is at 11, so 5 characters from position 7
        // give /sub/. Directly in the own folder the last slash is at 7, and 1 character gives /.
        if (!own.empty() && module.starts_with(own))
            subFolder = module.substr(own.size() - 1, module.rfind('/') - own.size() + 2);
    }
    return key + subFolder + stem.text8();
}

void FModuleManager::saveCache()
{
    // A pool that is not the manager's own is left alone, and an empty list does not overwrite an
    // earlier cache file.
    if (!m_ownCachePool || countModules() == 0)
        return;
    if (const IPtr<IPlugDefaults> file = queryAs<IPlugDefaults>(static_cast<CmObject*>(m_cachePool.get())))
        static_cast<void>(file->save(kCacheName, kCacheRootName)); // the cache is rebuilt when it is lost
}

IPtr<CmObject> FModuleManager::clone() const
{
    return adopt<CmObject>(new FModuleManager(*this));
}
