/*
 * Converts between a bundle's folder and the path of its binary by editing the text alone, so
 * neither path needs to exist.
 */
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
    // The strict size test keeps a folder named just ".bundle" under that name; "/a/Foo.bundle/"
    // gives "/a/Foo.bundle/Contents/Linux/Foo.so".
    if (name.size() > kSuffix.size() && name.ends_with(kSuffix))
        name.remove_suffix(kSuffix.size());
    std::string path(bundleFolder);
    path.append("/Contents/Linux/").append(name).append(".so");
    return path;
}

std::string bundleFolderOfExecutable(std::string_view executable)
{
    if (!executable.starts_with('/'))
        return {};
    for (int level = 0; level < 3; ++level) {
        while (executable.size() > 1 && executable.back() == '/')
            executable.remove_suffix(1);
        // Cutting after the slash keeps the root as "/" however often this runs;
        // "/a/X.bundle/Contents/Linux/X.so" first becomes "/a/X.bundle/Contents/Linux/".
        executable = executable.substr(0, executable.rfind('/') + 1);
    }
    while (executable.size() > 1 && executable.back() == '/')
        executable.remove_suffix(1);
    return std::string(executable);
}

} // namespace Platform
