// Runs where a plug-in runs: this program's file lies in ModuleHost.bundle/Contents/Linux/, and the
// build puts the test bundle into ModuleHost.bundle/Contents/Components/, the registry's own folder.
#include "attributes/preferences/FPlugDefaults.h"
#include "files/environment/ApplicationEnvironment.h"
#include "services/components/FComponentRegistry.h"
#include "services/components/IComponentRegistryListener.h"
#include "tests/services/modules/bundle/TestBundleInterface.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <latch>
#include <string>
#include <thread>
#include <vector>

using namespace TestBundle;

namespace {

// Gives each test its own preferences folder and its own log file below one temporary root. The
// environment and the registry are reached through global accessors, so what one test makes them
// load is still there for the next test in the same process.
class ModuleHost : public ::testing::Test {
protected:
    // Runs before the test body asks for the registry, so the product info, the preferences folder
    // and the log variable are in place when a first scan loads the bundle. The folder comes first
    // because the later paths are built from it.
    void SetUp() override
    {
        ASSERT_FALSE(m_root.path().empty());
        // The module cache is a pool the class registry makes: its record must be linked in.
        ASSERT_NE(FPlugDefaults::kInterfaceRecord.getCreateFunction(), nullptr);
        ApplicationEnvironment& environment = ApplicationEnvironment::instance();
        environment.setProductInfo(ProductInfo("Module Host", "1.0", "", "Tressvale"), String("ModuleHost"));
        FNPath preferences(FPath::kFolder);
        preferences.setPosixPath(m_root.path().c_str());
        preferences.setKind(FPath::kFolder);
        environment.setPreferencesFolder(preferences);
        m_log = m_root.path() / "bundle.log";
        ::setenv(kLogVariable, m_log.c_str(), 1);
    }
    void TearDown() override { ::unsetenv(kLogVariable); }

    // Counts the lines equal to the whole wanted text, so a longer line that merely contains it
    // does not count. A log that was never written cannot be opened, the first read fails, and the
    // result is 0.
    [[nodiscard]] long countLog(const std::string& wanted) const
    {
        std::ifstream in(m_log);
        long count = 0;
        for (std::string line; std::getline(in, line);)
            count += line == wanted;
        return count;
    }

private:
    TestSupport::TemporaryFolder m_root;
    std::filesystem::path m_log;
};

// Adds nothing to the fixture; the separate suite name lets a gtest filter pick the threaded test
// by itself.
class ModuleHostConcurrency : public ModuleHost { };

// Counts the modules the registry takes, from whichever thread scans.
class ModuleCounter : public ComponentRegistry::IListener {
public:
    void componentAdded(FComponentDescription*) override { }
    void componentRemoved(FComponentDescription*) override { }
    // A module reaches the registry either restored or loaded, so both calls feed one counter and
    // the total does not depend on the route.
    void moduleRestored(FModule*) override { ++modules; }
    void moduleLoading(FModule*) override { ++modules; }
    void moduleComponentAdded(FModule*, FComponentDescription*) override { }

    std::atomic<int> modules = 0;
};

TEST_F(ModuleHostConcurrency, EightThreadsUsingTheRegistryFirstSeeOneScanAndTheSameAnswers)
{
    FComponentRegistry* registry = globalComponentRegistry();
    ASSERT_NE(registry, nullptr);
    ModuleCounter counter;
    registry->addListener(&counter);
    constexpr int kThreads = 8;
    // Holds every thread until the eighth has arrived, so that the first calls to the registry
    // overlap.
    std::latch start(kThreads);
    // Sized before the threads start, so nothing reallocates while they run, and each thread
    // writes just the element at its own index without a lock. The -1 cannot be mistaken for a
    // real count.
    std::vector<std::int32_t> counts(kThreads, -1);
    std::vector<std::string> firstNames(kThreads);
    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index) {
        threads.emplace_back([&, index] {
            start.arrive_and_wait();
            counts[std::size_t(index)] = registry->countComponents(kCategory);
            const char* name = registry->getComponentName(kCategory, 0);
            firstNames[std::size_t(index)] = name ? name : "";
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The counter lives on this stack frame, so it is taken off the registry before the test ends.
    registry->removeListener(&counter);

    for (int index = 0; index < kThreads; ++index) {
        EXPECT_EQ(counts[std::size_t(index)], 2) << "thread " << index;
        EXPECT_EQ(firstNames[std::size_t(index)], kFirstName) << "thread " << index;
    }
    EXPECT_EQ(counter.modules.load(), 1) << "one scan took the one module";
    EXPECT_EQ(registry->countModules(), 1);
    // The bundle's own log confirms the single load independently of the listener: one entry call,
    // although eight threads asked.
    EXPECT_EQ(countLog("TestComponents entry"), 1);
    EXPECT_EQ(registry->scanOwnFolder(), 0) << "the own folder is scanned once";
}

// Needs a process in which the registry has not scanned yet, since a finished scan would never
// call the listener; otherwise the test skips itself.
TEST_F(ModuleHost, AListenerThatCountsDuringTheFirstScanDoesNotScanAgain)
{
    FComponentRegistry* registry = globalComponentRegistry();
    if (registry->countModules() > 0)
        GTEST_SKIP() << "the own folder was scanned before in this process";
    struct CountingListener : ModuleCounter {
        explicit CountingListener(FComponentRegistry& registry)
            : m_registry(registry)
        { }
        void moduleLoading(FModule* module) override
        {
            ModuleCounter::moduleLoading(module);
            // Calls back into the registry while its scan is still running. The nested call has to
            // return with what is known so far, which is 0 classes, and must not start a second
            // scan.
            countedDuringScan = m_registry.countComponents(kCategory);
        }
        FComponentRegistry& m_registry;
        // Stays -1 if moduleLoading never runs, which keeps that case apart from a count of 0.
        std::int32_t countedDuringScan = -1;
    } listener(*registry);
    registry->addListener(&listener);
    EXPECT_EQ(registry->countComponents(kCategory), 2);
    registry->removeListener(&listener);
    EXPECT_EQ(listener.modules.load(), 1);
    EXPECT_EQ(listener.countedDuringScan, 0) << "asked before any class was entered";
    EXPECT_EQ(countLog("TestComponents entry"), 1);
}

TEST_F(ModuleHost, CacheKeysInsideTheOwnFolderKeepTheSubFolder)
{
    FComponentRegistry* registry = globalComponentRegistry();
    const IPtr<FNPath> own = registry->getOwnFolder();
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->getPosixText().ends_with("ModuleHost.bundle/Contents/Components")) << own->getPosixText();
    struct Case {
        std::string module;
        const char* key;
    };
    // Below the own folder the key keeps the path from Components onwards without the .bundle
    // ending. The fourth path only shares the folder's leading text: ComponentsOther is a sibling,
    // so its key is the plain Components/Reverb, as for a module under /opt.
    const Case cases[] = {
        { own->getPosixText() + "/Reverb.bundle", "Components/Reverb" },
        { own->getPosixText() + "/Sub/Reverb.bundle", "Components/Sub/Reverb" },
        { own->getPosixText() + "/Sub/Deeper/Reverb.bundle", "Components/Sub/Deeper/Reverb" },
        { own->getPosixText() + "Other/Reverb.bundle", "Components/Reverb" },
        { "/opt/Reverb.bundle", "Components/Reverb" },
    };
    for (const Case& c : cases) {
        FNPath module(FPath::kFolder);
        module.setPosixPath(c.module.c_str());
        module.setKind(FPath::kFolder);
        EXPECT_EQ(registry->makeCacheKey(module), c.key) << c.module;
    }
}

} // namespace
