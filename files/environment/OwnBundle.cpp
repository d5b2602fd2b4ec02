/*
 * Looks for the module's bundle at the first request and then shares the result with every caller.
 * Both functions reach the same process object and hold its lock while they use it. A release ends
 * the search for good.
 */
#include "files/environment/OwnBundle.h"

#include "core/base/Singleton.h"
#include "core/detail/ModuleFile.h"
#include "platform/BundleLayout.h"

#include <atomic>
#include <mutex>

namespace {

struct OwnBundleState {
    std::mutex lock;
    bool looked = false;
    std::shared_ptr<const Platform::Bundle> bundle;
};

std::atomic<OwnBundleState*> s_state = nullptr;

// Null once the module has unloaded.
OwnBundleState* state()
{
    return processObject(s_state);
}

} // namespace

std::shared_ptr<const Platform::Bundle> getOwnBundle()
{
    OwnBundleState* state = ::state();
    if (!state)
        return {};
    OwnBundleState& own = *state;
    std::lock_guard locked(own.lock);
    if (!own.looked) {
        // Set before the search, so a module without a bundle folder is not looked up again at
        // each call.
        own.looked = true;
        const std::string folder = Platform::bundleFolderOfExecutable(Core::detail::ModuleFile::path());
        if (!folder.empty())
            own.bundle = std::make_shared<const Platform::Bundle>(folder);
    }
    return own.bundle;
}

void releaseOwnBundle()
{
    OwnBundleState* state = ::state();
    if (!state)
        return;
    OwnBundleState& own = *state;
    std::lock_guard locked(own.lock);
    // Counts as looked even if no search ran; otherwise a later getOwnBundle would find the bundle
    // anew.
    own.looked = true;
    own.bundle.reset();
}
