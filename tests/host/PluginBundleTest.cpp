/*
 * Loads the plug-in into the test process and takes it through its whole life twenty times to show
 * that nothing stays behind: after each life the thread count must equal the one taken before, and
 * the binary must no longer be mapped. The order within a life matters, because the device's code
 * lies in the loaded binary, so the device is terminated and released before the unload. A second
 * test checks that a folder without a binary is refused with an error text.
 */
#include "host/PluginBundle.h"
#include "host/HostContext.h"
#include "host/HostOperations.h"
#include "host/SettingsFile.h"
#include "objects/IPluginBase.h"
#include "platform/BundleLayout.h"
#include "plugin/hostapi/IPlugDevice.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <string>
#include <thread>

namespace {

int threadCount()
{
    int count = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return -1;
    // The kernel lists one numbered entry per thread; the dot test skips "." and "..".
    while (dirent* entry = ::readdir(tasks))
        if (entry->d_name[0] != '.')
            ++count;
    ::closedir(tasks);
    return count;
}

// One life of the plug-in in this process, as the host lives it: load, device made, started with
// the host's context and settings, stopped, released, unloaded.
void liveOnce(const std::string& settingsPath)
{
    PluginBundle bundle;
    std::string error;
    ASSERT_TRUE(bundle.load(PLUGIN_BUNDLE_FOLDER, error)) << error;
    auto settings = HostRef<SettingsFile>::adopt(new SettingsFile(settingsPath));
    ASSERT_TRUE(settings->load(error)) << error;
    // The callback holds bundle by reference, which works because bundle is declared first and so
    // outlives this local reference.
    auto context = HostRef<HostContext>::adopt(new HostContext(settings.get(),
        [&bundle](void* handle) { return handle == bundle.getHandle() ? bundle.getFolder() : std::string(); }));
    auto* device = static_cast<IPluginBase*>(bundle.createDevice(IPluginBase::iid.bytes(), error));
    ASSERT_NE(device, nullptr) << error;
    EXPECT_EQ(device->initialize(static_cast<IHostClasses*>(context.get())), kResultOk) << context->getSkinError();
    void* queried = nullptr;
    ASSERT_EQ(device->queryInterface(IPlugDevice::iid.bytes(), &queried), kResultOk);
    static_cast<IPlugDevice*>(queried)->saveSettings(HostOperations::kDeviceSection);
    static_cast<IPlugDevice*>(queried)->release();
    EXPECT_EQ(device->terminate(), kResultOk);
    device->release();
    EXPECT_EQ(context->getUpdateHandler().countDependents(), 0u);
    bundle.unload();
}

TEST(PluginBundleConcurrency, TwentyLivesLeaveNoThreadAndNoModule)
{
    TestSupport::TemporaryFolder folder;
    const std::string settings = (folder.path() / "settings.txt").string();
    const std::string binary = Platform::bundleExecutablePath(PLUGIN_BUNDLE_FOLDER);
    // The first thread of the process starts the runtime's own helpers (ThreadSanitizer's
    // background thread): counted before the lives, not against them.
    std::thread([] {}).join();
    const int threadsBefore = threadCount();
    for (int life = 0; life < 20; ++life) {
        SCOPED_TRACE(life);
        liveOnce(settings);
        // A fatal assertion leaves only liveOnce, so the loop has to stop itself.
        if (HasFatalFailure())
            return;
        EXPECT_EQ(threadCount(), threadsBefore);
        // RTLD_NOLOAD loads nothing and gives a handle only if the binary is still mapped; such a
        // handle counts as a reference and must be closed.
        void* stillLoaded = ::dlopen(binary.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(stillLoaded, nullptr) << "the plug-in stayed mapped after its unload";
        if (stillLoaded)
            ::dlclose(stillLoaded);
    }
}

TEST(PluginBundleConcurrency, AFolderWithoutABinaryIsNoBundle)
{
    TestSupport::TemporaryFolder folder;
    PluginBundle bundle;
    std::string error;
    EXPECT_FALSE(bundle.load((folder.path() / "Empty.bundle").string(), error));
    EXPECT_NE(error.find("no plug-in bundle"), std::string::npos) << error;
    EXPECT_FALSE(bundle.isLoaded());
}

} // namespace
