#include "platform/BundleLayout.h"

namespace Platform {

std::string bundleExecutablePath(std::string_view bundleFolder)
{
    while (bundleFolder.size() > 1 && bundleFolder.back() == '/')
        bundleFolder.remove_suffix(1);
    if (bundleFolder.empty())
        return {};
    const std::size_t slash = bundleFolder.rfind('/');
    std::string_view name = slash == std::string_view::npos ? bundleFolder : bundleFolder.substr(slash + 1);
    constexpr std::string_view kSuffix = ".bundle";
    if (name.size() > kSuffix.size() && name.ends_with(kSuffix))
        name.remove_suffix(kSuffix.size());
    std::string path(bundleFolder);
    path.append("/Contents/Linux/").append(name).append(".so");
    return path;
}

} // namespace Platform
