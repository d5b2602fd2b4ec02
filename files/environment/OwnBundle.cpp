#include "files/environment/OwnBundle.h"

#include "core/detail/ModuleFile.h"
#include "platform/BundleLayout.h"

#include <mutex>

namespace {

struct OwnBundleState {
    std::mutex lock;
    bool looked = false;
    std::shared_ptr<const Platform::Bundle> bundle;
};

OwnBundleState& state()
{
    static OwnBundleState ownBundle;
    return ownBundle;
}

} // namespace

std::shared_ptr<const Platform::Bundle> getOwnBundle()
{
    OwnBundleState& own = state();
    std::lock_guard locked(own.lock);
    if (!own.looked) {
        own.looked = true;
        const std::string folder = Platform::bundleFolderOfExecutable(Core::detail::ModuleFile::path());
        if (!folder.empty())
            own.bundle = std::make_shared<const Platform::Bundle>(folder);
    }
    return own.bundle;
}

void releaseOwnBundle()
{
    OwnBundleState& own = state();
    std::lock_guard locked(own.lock);
    own.looked = true;
    own.bundle.reset();
}
