#pragma once

#include "core/base/IPtr.h"
#include "core/text/String.h"
#include "core/threads/FLock.h"
#include "files/paths/FNPath.h"
#include "objects/CmObject.h"
#include "objects/IModuleUse.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// A loadable module on disk: a bundle folder NAME.bundle whose binary is
// Contents/Linux/NAME.so. Loads and unloads the binary, calls its exported "bundleEntry"
// (bool (void* bundle), after loading; false refuses the load) and "bundleExit" (bool (), before
// unloading), counts the uses of the loaded code and unloads some time after the last use ends:
// the last releaseUse posts the module an "Unload" message delayed by kUnloadDelayPasses passes
// of the process's messenger, which addUse cancels, so that a quick release and re-use does not
// unload and load again.
//
// Only a binary that is an ELF shared object of this machine's architecture is ever loaded
// (isArchitectureCompatible); the module manager checks it before it asks anything else.
//
// Threads: any. The module's recursive lock guards loading, unloading, the hooks and the use
// count. Lock order: the messenger's dispatch lock (the "Unload" handler runs under it), then the
// module's lock; addUse cancels the pending "Unload" before it takes the module's lock, so the
// handler has either run already or never will.
class FModuleBase : public CmObject, public IModuleUse {
    DECLARE_CMOBJECT_CLASS(FModuleBase, CmObject, "FModuleBase")

    static constexpr const char* kUnloadMessageId = "Unload";
    static constexpr std::int32_t kUnloadDelayPasses = 100;
    static constexpr const char* kEntryFunctionName = "bundleEntry";
    static constexpr const char* kExitFunctionName = "bundleExit";

    using EntryFunction = bool (*)(void* bundle);
    using ExitFunction = bool (*)();

    // A module of the bundle folder (copied), or without path (it never loads).
    explicit FModuleBase(const FNPath* path = nullptr);
    // Cancels the messages still queued for the module and unloads it.
    ~FModuleBase() override;

    // --- IModuleUse.
    // Cancels a pending "Unload", then adds one use; the new count.
    std::int32_t addUse() override;
    // One use less. When it was the last (or there was none), the module unloads: later through
    // the delayed "Unload" message, at once while deferred unloading is off or without a
    // messenger, never while it is marked never-unload. The count left (0 after the last).
    std::int32_t releaseUse() override;

    // The bundle's name without extension; empty without path.
    virtual void getName(String& name) const;
    // Loads the binary when it is not loaded and runs onLoad; false, and unloaded, on any
    // failure. A refused binary gets one line on the standard error output, naming the file and
    // the reason: no such file, no ELF shared object, another architecture, a file cut short
    // (which the loader would crash on), the loader's own reason, no "bundleEntry" or its refusal
    // (and a subclass's reason from onLoad).
    [[nodiscard]] virtual bool load();
    // When loaded: onUnload, "bundleExit", then the binary is let go (kept mapped while keep
    // bundles is on). The use count becomes 0.
    virtual void unload();
    // Run after loading (under the lock); false refuses the load. True here.
    [[nodiscard]] virtual bool onLoad();
    // Run before unloading (under the lock). Nothing here.
    virtual void onUnload();

    // The exported function of that name in the loaded binary; null when not loaded or not
    // exported.
    [[nodiscard]] void* getFunctionPointer(const char* name);
    // Appends the architecture names of the bundle's binary (one for an ELF file); false when
    // the module has no native path or its binary names none.
    [[nodiscard]] bool getArchitectures(std::vector<std::string>& names) const;
    // The binary is of the architecture this process runs on.
    [[nodiscard]] bool isArchitectureCompatible() const;
    // Why the binary cannot be loaded into this process, as a short text; empty when it can.
    [[nodiscard]] std::string architectureProblem() const;
    // Writes "Module FILE: REASON" to the standard error output (nothing without a path).
    void reportRefusal(const char* reason) const;

    // The bundle folder, borrowed; null without path.
    [[nodiscard]] const FNPath* getPath() const { return m_path.get(); }
    // The bundle's binary as a POSIX path; empty without path.
    [[nodiscard]] std::string getExecutablePath() const;
    [[nodiscard]] bool isLoaded();
    [[nodiscard]] std::int32_t getUseCount();
    void setNeverUnload(bool neverUnload) { m_neverUnload = neverUnload; }
    [[nodiscard]] bool isNeverUnload() const { return m_neverUnload; }

    // Process-wide: whether the last release unloads later (on, the default) or at once (off,
    // while the module manager scans a folder).
    static void setDeferredUnload(bool deferred) { s_deferredUnload = deferred; }
    [[nodiscard]] static bool isDeferredUnload() { return s_deferredUnload; }
    // Process-wide: unloaded binaries stay mapped (off by default).
    static void setKeepBundles(bool keep) { s_keepBundles = keep; }

    // --- CmObject.
    // Two modules are equal when both have paths and the paths are equal; else identity.
    [[nodiscard]] bool isEqual(const CmObject* other) const override;
    // "Unload": unloads when no use is left. True for "Unload".
    [[nodiscard]] bool handleMessage(IMessage2& message) override;
    // A module of the same path, not loaded.
    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    [[nodiscard]] FLock& lock() { return m_lock; }
    [[nodiscard]] bool hasBundle() const { return m_bundle != nullptr; }

private:
    [[nodiscard]] bool openBundle();
    void closeBundle();

    IPtr<FNPath> m_path;
    void* m_bundle = nullptr;
    FLock m_lock;
    std::int32_t m_useCount = 0;
    std::atomic<bool> m_neverUnload = false;
    static inline std::atomic<bool> s_deferredUnload = true;
    static inline std::atomic<bool> s_keepBundles = false;
};
