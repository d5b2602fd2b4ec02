#pragma once

#include "attributes/preferences/FDefaultPool.h"

#include <atomic>
#include <vector>

// The application's own preference pool: one process-wide instance (instance()), handed out for
// the three pool interface IDs by the class registry. It lives in memory until the application
// drives its files: setUseFolder, the callbacks, load, loadDone, then save when the preferences
// are to be written. No save happens before loadDone.
//
// Files, in the preferences folder: one layout keeps the whole pool in "Defaults.xml" (root
// element "Defaults"); the folder layout keeps one file per group in the folder "Defaults", named
// by the 32 upper-case hexadecimal digits of the MD5 of the group name (root element "Defaults"),
// and the auto-savers' states in "Defaults/AutoSaver.xml" (root element "AutoSaver"). Groups of
// the folder layout are read when first asked for. Every file is replaced crash-safely.
//
// Not reference counted: adding and releasing references do nothing (copies made by clone are
// counted).
//
// Threads: values may be read and written from any thread (see FDefaultPool); load, save and the
// file operations belong to the main thread.
class FGlobalDefaultPool : public FDefaultPool {
    DECLARE_CMOBJECT_CLASS(FGlobalDefaultPool, FDefaultPool, "FGlobalDefaultPool")

    using Function = void (*)();
    using LoadPermission = bool (*)(FGlobalDefaultPool& pool);
    using SavePermission = bool (*)();

    static constexpr const char* kOwnGroup = "FGlobalDefaultPool";
    // The key's spelling is the stored one.
    static constexpr const char* kExtractedKey = "Preferences extraced";

    // The process's pool, made on first use; null after the module unloaded.
    [[nodiscard]] static FGlobalDefaultPool* instance();

    FGlobalDefaultPool() = default;

    std::uint32_t addRef() override { return m_counted ? FDefaultPool::addRef() : 1; }
    std::uint32_t release() override { return m_counted ? FDefaultPool::release() : 1; }

    void setUseFolder(bool useFolder) { m_useFolder = useFolder; }
    void addPreSaveFunction(Function function) { m_preSaveFunctions.push_back(function); }
    void addPostLoadFunction(Function function) { m_postLoadFunctions.push_back(function); }
    void setLoadPermission(LoadPermission permission) { m_loadPermission = permission; }
    void setSavePermission(SavePermission permission) { m_savePermission = permission; }

    // Reads the stored pool (the folder layout: only the auto-saver file, the groups come when
    // asked for; without the folder, the one file, to be converted by the next save). A refused
    // permission blocks loading for good: false. The one-file layout answers whether the file read.
    bool load();
    // Hands the stored states to the auto-savers, runs the post-load functions; saving is allowed
    // from now on. True.
    bool loadDone();
    // Writes the pool in its layout: false before loadDone or when any file could not be written
    // (the other groups are still written, and the one-file pool is then kept); true without
    // writing when the save permission refuses.
    [[nodiscard]] bool save(bool runPreSaveFunctions);
    // The folder layout's group file; none in the one-file layout.
    [[nodiscard]] IPtr<FDefaults> loadGroup(const char* name) override;

    // Copies the stored pool aside ("Defaults.xml.backup", or the folder "Defaults (Backup)").
    [[nodiscard]] bool backup();
    // Puts the copy back.
    [[nodiscard]] bool restoreBackup();
    // Discards the stored pool: the folder goes to the trash, the one file is renamed
    // "Defaults (Trashed)". Whether that succeeded.
    [[nodiscard]] bool trash();

    // "900150983CD24FB0D6963F7D28E17F72.xml" for "abc".
    [[nodiscard]] static String groupFileName(const char* groupName);

    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    [[nodiscard]] bool isExtractionPending() const { return m_extractionPending; }

    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    [[nodiscard]] bool loadPoolFile();
    void readAutoSaverFile();
    [[nodiscard]] bool writeGroups();
    [[nodiscard]] bool writeAutoSaverFile();

    bool m_counted = false;
    bool m_useFolder = false;
    bool m_loaded = false;
    bool m_extractionPending = false;
    std::vector<Function> m_preSaveFunctions;
    std::vector<Function> m_postLoadFunctions;
    LoadPermission m_loadPermission = nullptr;
    SavePermission m_savePermission = nullptr;

    static inline std::atomic<FGlobalDefaultPool*> s_instance = nullptr;
};
