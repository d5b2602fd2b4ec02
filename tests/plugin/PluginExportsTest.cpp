/*
 * Checks the plugin bundle from two sides: the symbols its binary exports, read with nm, and the
 * counting done by bundleEntry and bundleExit, called directly in the test process. The module
 * state they change is global, and the first bundle stays recorded in it after the last exit.
 */
#include "core/detail/ModuleFile.h"
#include "platform/BundleLayout.h"
#include "plugin/detail/ModuleState.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>
#include <set>
#include <sstream>
#include <string>

extern "C" bool bundleEntry(void* bundle);
extern "C" bool bundleExit();

namespace {

using namespace RemoteVUX::detail;

TEST(PluginExports, TheBundleExportsExactlyItsThreeEntryPoints)
{
    const std::string binary = Platform::bundleExecutablePath(PLUGIN_BUNDLE_FOLDER);
    // The quotes keep a path with spaces whole, and 2>&1 brings nm's errors into the output shown
    // on failure.
    FILE* pipe = ::popen(("nm -D --defined-only '" + binary + "' 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    ASSERT_EQ(::pclose(pipe), 0) << output;
    std::set<std::string> names;
    std::istringstream lines(output);
    std::string address, kind, name;
    // A defined symbol prints as address, kind and name, so reading three words at a time stays in
    // step with the lines.
    while (lines >> address >> kind >> name)
        names.insert(name);
    // Comparing whole sets makes an extra export fail just as a missing one does.
    EXPECT_EQ(names, (std::set<std::string> { "GetPluginFactory", "bundleEntry", "bundleExit" })) << output;
}

TEST(PluginExports, TheFirstBundleStaysAndEveryEntryNeedsItsExit)
{
    // Two loaded objects stand for two bundles.
    void* first = ::dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD yields a handle only if the library is already loaded, and that handle still
    // needs its dlclose.
    void* second = ::dlopen("libstdc++.so.6", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ModuleState& state = *moduleState();
    const std::string expectedPath = Platform::bundleFolderOfExecutable(Core::detail::ModuleFile::path());

    EXPECT_TRUE(bundleEntry(nullptr)); // ignored
    EXPECT_EQ(state.bundleRefCount, 0);
    EXPECT_TRUE(bundleEntry(first));
    EXPECT_TRUE(bundleEntry(second));
    EXPECT_EQ(moduleBundle(), first);
    EXPECT_EQ(std::string(moduleBundlePath()), expectedPath);
    EXPECT_FALSE(expectedPath.empty());
    EXPECT_EQ(state.bundleRefCount, 2);
    EXPECT_EQ(state.retainedBundles.size(), 2u);

    EXPECT_TRUE(bundleExit());
    // One exit out of two releases nothing; both bundles are let go together at the last one.
    EXPECT_EQ(state.retainedBundles.size(), 2u);
    EXPECT_TRUE(bundleExit());
    EXPECT_TRUE(state.retainedBundles.empty());
    // The first bundle and its path stay.
    EXPECT_EQ(moduleBundle(), first);
    EXPECT_EQ(std::string(moduleBundlePath()), expectedPath);
    ::dlclose(first);
    ::dlclose(second);
}

} // namespace
