#pragma once

#include "attributes/preferences/FDefaultPool.h"
#include "attributes/preferences/FDefaults.h"
#include "files/paths/FFileType.h"
#include "files/paths/FNPath.h"
#include "objects/CmObject.h"
#include "services/modules/FModuleBase.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Keeps the loadable modules found in folder trees, and the module cache: one preference group per
// module with what was learned from it when it was last loaded, so that later runs need not load
// it again while the bundle is unchanged (same modification time of the bundle folder and of its
// binary, same bundle version). What reading a module from its group and loading it mean is the
// subclass's (readModuleCache, loadModuleClasses); the component registry is the one subclass.
//
// The manager's own folder is the folder of its name in the plug-in bundle's Contents folder.
// Modules load only from inside the folder being scanned: a bundle that is, or whose binary is, a
// symbolic link leading outside it is passed over.
//
// The cache is a preference pool of its own, kept in the settings file kCacheName (root element
// kCacheRootName) in the preferences folder, made on first need; when it cannot be made the
// application's pool holds the groups, and they are not saved.
//
// Threads: scans run one at a time (a scan lock); the module list is locked, so it may be read
// from any thread. The cache pool is used only inside scans and addModule.
class FModuleManager : public CmObject {
    DECLARE_CMOBJECT_CLASS(FModuleManager, CmObject, "FModuleManager")

    static constexpr const char16_t* kCacheName = u"Module Cache";
    static constexpr const char* kCacheRootName = "ModuleManager";
    static constexpr std::int32_t kCacheVersion = 1;
    static constexpr const char* kLastModifiedKey = "LastModified";
    static constexpr const char* kBundleVersionKey = "BundleVersion";

    // The manager of the own folder of that name.
    explicit FModuleManager(const char* folderName);
    FModuleManager(const FModuleManager& other);
    // Releases the modules, the last first; the cache is not saved.
    ~FModuleManager() override;

    // --- What a subclass decides.
    // The module file type ("Module", BNDL, "bundle").
    [[nodiscard]] virtual const FFileType& getModuleFileType() const;
    // A package, a folder or a file whose extension is the module type's.
    [[nodiscard]] virtual bool isModule(FPath& path) const;
    // Saves the cache, then releases every module, the last first.
    virtual void clear();
    // A new module for the bundle folder; none here.
    [[nodiscard]] virtual IPtr<FModuleBase> createModule(const FNPath& path);
    // Takes the module from its cache group; false (take nothing) here.
    [[nodiscard]] virtual bool readModuleCache(FDefaults& group, FModuleBase& module);
    // Learns the module by loading it, writing its group; true (nothing to learn) here.
    [[nodiscard]] virtual bool loadModuleClasses(FDefaults& group, FModuleBase& module);

    // --- Scanning.
    // Walks the folder tree and accepts each new module: from its cache group when that is still
    // valid, else by loading it. With a file type, a path must be of that type; without, isModule.
    // Modules loaded meanwhile unload as soon as they are released. The cache is saved at the end.
    // The number of modules accepted; 0 when the folder does not exist.
    std::int32_t scanFolder(const FNPath& folder, const FFileType* type);
    // The first call scans the own folder; later calls answer 0 without looking. Once, also when
    // several threads ask first at the same time: they wait for the one scan. A call made on the
    // scanning thread during the scan (from a listener) answers 0.
    std::int32_t scanOwnFolder();
    // Forgets the own folder's scan and scans it again.
    std::int32_t rescanOwnFolder();
    // Accepts the module of the path (not tested for being a module, nor for where it lies).
    [[nodiscard]] bool addModule(const FNPath& path);
    // The own folder: the folder name in the plug-in bundle's Contents folder.
    [[nodiscard]] IPtr<FNPath> getOwnFolder() const;

    // --- The module list.
    [[nodiscard]] std::int32_t countModules() const;
    // Borrowed (valid while the module stays in the list); null out of range.
    [[nodiscard]] FModuleBase* getModule(std::int32_t index) const;
    // The first module whose name (without extension) is the name, case-sensitive; -1 or null.
    [[nodiscard]] std::int32_t indexOfModule(const char* name) const;
    [[nodiscard]] FModuleBase* findModule(const char* name) const;
    // Takes the module out of the list and hands the list's reference over; null out of range.
    [[nodiscard]] IPtr<FModuleBase> removeModule(std::int32_t index);

    // --- Accepting one module (not yet in the list).
    // From its valid cache group: appended, true. An invalid group is dropped: false.
    [[nodiscard]] bool restoreModule(const IPtr<FModuleBase>& module);
    // By loading: appended and its group stamped, true. False (the group dropped) otherwise.
    [[nodiscard]] bool loadModule(const IPtr<FModuleBase>& module);

    // --- The cache.
    // The module's group name: the folder name, the module's sub-folder below the own folder
    // ("/" alone outside it) and the module's name without extension: "Components/Reverb",
    // "Components/Sub/Reverb". UTF-8.
    [[nodiscard]] std::string makeCacheKey(const FPath& modulePath) const;
    // Writes the cache pool's file when the pool is the manager's own and modules are known.
    void saveCache();

    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    // The folder being scanned, borrowed; null outside a scan.
    [[nodiscard]] const FNPath* getFolderBeingScanned() const { return m_folderBeingScanned; }

private:
    [[nodiscard]] FDefaultPool& cachePool();
    [[nodiscard]] FDefaults* cacheGroup(const FModuleBase& module);
    [[nodiscard]] bool isKnown(const FModuleBase& module) const;
    void append(const IPtr<FModuleBase>& module);
    // Steps of one scan: the path to take for an entry (a link resolved), or null to pass over it.
    [[nodiscard]] IPtr<FNPath> candidateOf(FPath& entry, const FFileType* type, const std::string& root) const;
    [[nodiscard]] bool acceptNew(const FNPath& path);

    mutable std::mutex m_modulesLock;
    std::vector<IPtr<FModuleBase>> m_modules;
    String m_folderName;
    IPtr<FDefaultPool> m_cachePool;
    bool m_ownCachePool = false;
    std::recursive_mutex m_scanLock;
    std::atomic<bool> m_ownFolderScanned = false;
    // Guarded by the scan lock.
    bool m_scanningOwnFolder = false;
    const FNPath* m_folderBeingScanned = nullptr;
};
