#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class CPluginFactory;

namespace RemoteVUX {
class DUVEVI;
class Updater;
} // namespace RemoteVUX

namespace RemoteVUX::detail {

// What the module keeps for the host's bundle calls and its factory: one per loaded module, made
// on first use and deleted at unload.
//
// Threads: the host's main thread (bundleEntry, bundleExit, GetPluginFactory and the device's life
// are the host's main-thread calls).
struct ModuleState {
    static constexpr std::size_t kBundlePathSize = 2048;

    // The first bundle reference given to bundleEntry (the host's loader handle); kept for good.
    void* moduleBundle = nullptr;
    // The bundle folder of the module's own binary, zero-terminated (empty when unknown or longer
    // than the buffer); kept for good.
    char moduleBundlePath[kBundlePathSize] = {};
    // Every bundle reference given to bundleEntry, each retained once (a loader handle of its own).
    std::vector<void*> retainedBundles;
    std::int32_t bundleRefCount = 0;
    // The process's factory (it clears this when deleted); not counted here.
    CPluginFactory* factory = nullptr;
    // The main-thread pass timer, made with the device and deleted with it.
    Updater* updater = nullptr;
    // The live device object (it sets and clears this); at most one.
    DUVEVI* device = nullptr;
};

// Null once the module has unloaded.
[[nodiscard]] ModuleState* moduleState();

// The bundle reference and path for the device and the web apps; null / empty when unknown.
[[nodiscard]] void* moduleBundle();
[[nodiscard]] const char* moduleBundlePath();

// A loader handle of its own for the object behind the handle (keeps it loaded), or null.
[[nodiscard]] void* retainLoaderHandle(void* handle);
void releaseLoaderHandle(void* handle);

} // namespace RemoteVUX::detail
