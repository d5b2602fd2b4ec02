/*
 * Checks how a module manager scans a folder of bundles, which modules it takes and when the saved
 * cache spares it a load. The tests fill a temporary folder with bundle copies, scan it through
 * ClassCountingManager and then look at the manager's counters and at the log the bundles write
 * when their code runs. A module restored from the cache passes through readModuleCache, a loaded
 * one through loadModuleClasses, so the two counters tell which path was taken. Where a test is
 * about the cache, one manager has to be destroyed before the next is made, as the next reads what
 * the first left in the preferences folder.
 */
#include "services/modules/FModuleManager.h"

#include "services/modules/FModule.h"
#include "tests/services/modules/TestBundles.h"

#include <algorithm>

#include <sys/stat.h>

using namespace TestBundle;

namespace {

// A manager whose modules are component modules and whose cache group keeps the class count.
class ClassCountingManager : public FModuleManager {
public:
    // This name comes back as the first part of a cache key for a module outside the manager's own
    // folder.
    ClassCountingManager()
        : FModuleManager("Components")
    { }

    // Modules made here are FModule objects, which is what makes the downcast in loadModuleClasses
    // valid.
    IPtr<FModuleBase> createModule(const FNPath& path) override { return makeObject<FModule>(&path); }
    bool readModuleCache(FDefaults& group, FModuleBase&) override
    {
        // Counts attempts: the number rises even when the group is then turned down.
        ++restored;
        // A stored count of 0 is turned down, so a group is accepted only if it recorded at least
        // one class.
        return group.getInt("NumClasses") > 0;
    }
    bool loadModuleClasses(FDefaults& group, FModuleBase& module) override
    {
        ++loaded;
        // Asking with true loads the binary if needed. A null factory means the load failed and
        // counts as 0 classes.
        IPluginFactory* factory = static_cast<FModule&>(module).getFactory(true);
        const std::int32_t count = factory ? factory->countClasses() : 0;
        // The classes must be counted before this release, because it may unload the binary that
        // holds the factory's code.
        static_cast<void>(module.releaseUse()); // lets the module go again
        // Stored in the same group that readModuleCache reads, so a later manager can judge the
        // module without loading it.
        group.setInt("NumClasses", count);
        return count > 0;
    }

    int restored = 0;
    int loaded = 0;
};

class FModuleManagerTest : public ModuleFolder {
protected:
    static std::int32_t scan(ClassCountingManager& manager, const std::filesystem::path& folder)
    {
        // The answer is the number of modules newly taken by this scan, whether restored or
        // loaded.
        return manager.scanFolder(*nativeFolder(folder), nullptr);
    }
    // Moves the file's modification time by the seconds.
    static void touch(const std::filesystem::path& file, int seconds)
    {
        const auto time = std::filesystem::last_write_time(file);
        std::filesystem::last_write_time(file, time + std::chrono::seconds(seconds));
    }
};

TEST_F(FModuleManagerTest, ScanLoadsNewModulesOnceAndUnloadsThemAtOnce)
{
    const std::filesystem::path bundle = copyBundle("TestComponents", components());
    // Three bundle names lie on disk but only two distinct modules: TestComponents, which the
    // alias leads to, and Sub/Nested.bundle, which the scan finds by descending. Hence the count
    // of 2.
    std::filesystem::create_directory_symlink(bundle, components() / "Alias.bundle");
    std::filesystem::create_directories(components() / "Sub");
    copyBundle("TestComponents", components() / "Sub", "Nested");

    ClassCountingManager manager;
    EXPECT_EQ(scan(manager, components()), 2) << "the link leads to a module already taken";
    EXPECT_EQ(manager.countModules(), 2);
    EXPECT_EQ(manager.loaded, 2);
    for (std::int32_t index = 0; index < manager.countModules(); ++index)
        EXPECT_FALSE(manager.getModule(index)->isLoaded()) << "a scan lets modules go at once";
    // The logged name is compiled into the binary, so the copy called Nested also writes
    // "TestComponents exit".
    EXPECT_EQ(countLog("TestComponents exit"), 2);
    // The scan unloads at once, yet the process-wide setting for deferred unloading must still be
    // on afterwards.
    EXPECT_TRUE(FModuleBase::isDeferredUnload());

    EXPECT_EQ(scan(manager, components()), 0) << "known modules are passed over";
    EXPECT_EQ(manager.loaded, 2);
    // A folder that does not exist gives 0, just like one without new modules.
    EXPECT_EQ(scan(manager, components() / "Missing"), 0);
}

// A scan passes over modules it cannot take, telling once for each which file and why.
TEST_F(FModuleManagerTest, AScanTellsOnceWhyAModuleIsRefused)
{
    const std::filesystem::path text = components() / "Text.bundle";
    std::filesystem::create_directories(text / "Contents" / "Linux");
    std::ofstream(binaryOf(text)) << "not a module";
    const std::filesystem::path entryless = copyBundle("EntrylessComponents", components());

    ClassCountingManager manager;
    StandardErrorCapture capture(outside() / "stderr.txt");
    EXPECT_EQ(scan(manager, components()), 0);
    // Ending the capture here sends the output of the checks below to the real standard error
    // again.
    std::vector<std::string> lines = capture.lines();
    // Directory order is not fixed, so the lines are sorted. They share the path up to the
    // bundle's name, which puts EntrylessComponents before Text.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines,
        (std::vector<std::string> { "Module " + binaryOf(entryless).string() + ": exports no bundleEntry",
            "Module " + binaryOf(text).string() + ": not an ELF shared object of a known architecture" }))
        << "in the order of their names";
}

TEST_F(FModuleManagerTest, ModulesOutsideTheScannedFolderAreNeverLoaded)
{
    const std::filesystem::path elsewhere = copyBundle("TestComponents", outside());
    // The bundle folder itself is the link here; in the next case the folder is real and the
    // binary is the link.
    std::filesystem::create_directory_symlink(elsewhere, components() / "Linked.bundle");
    // A bundle in the folder whose binary is a link to a binary outside.
    const std::filesystem::path hollow = components() / "Hollow.bundle" / "Contents" / "Linux";
    std::filesystem::create_directories(hollow);
    std::filesystem::create_symlink(binaryOf(elsewhere), hollow / "Hollow.so");
    // Files named like bundles.
    std::ofstream(components() / "Text.bundle") << "not a module";
    // A real bundle folder with Contents but no binary in it.
    std::filesystem::create_directories(components() / "Empty.bundle" / "Contents");

    ClassCountingManager manager;
    EXPECT_EQ(scan(manager, components()), 0);
    EXPECT_EQ(manager.countModules(), 0);
    EXPECT_EQ(manager.loaded, 0);
    EXPECT_TRUE(logLines().empty()) << "no bundle code ran";
}

TEST_F(FModuleManagerTest, AFreshManagerRestoresFromTheCacheWithoutLoading)
{
    copyBundle("TestComponents", components());
    {
        // The inner scope destroys the first manager, so the second has only the file to go by.
        ClassCountingManager first;
        EXPECT_EQ(scan(first, components()), 1);
        EXPECT_EQ(first.loaded, 1);
    }
    ASSERT_TRUE(std::filesystem::exists(preferences() / "Module Cache.xml"));
    // The log already holds the lines of the first load, so the test checks that it stops growing,
    // not that it is empty.
    const std::size_t linesBefore = logLines().size();

    ClassCountingManager second;
    // A restored module counts as newly taken, the same as a loaded one.
    EXPECT_EQ(scan(second, components()), 1);
    EXPECT_EQ(second.restored, 1);
    EXPECT_EQ(second.loaded, 0);
    EXPECT_EQ(logLines().size(), linesBefore) << "the bundle was not loaded";
}

TEST_F(FModuleManagerTest, AChangedBundleIsLoadedAgain)
{
    const std::filesystem::path bundle = copyBundle("TestComponents", components());
    {
        ClassCountingManager first;
        EXPECT_EQ(scan(first, components()), 1);
    }
    // Two minutes are far beyond any rounding of file times, so the cached time cannot match by
    // accident.
    touch(binaryOf(bundle), 120);
    {
        ClassCountingManager changed;
        EXPECT_EQ(scan(changed, components()), 1);
        EXPECT_EQ(changed.loaded, 1) << "a new binary time invalidates the group";
    }
    ClassCountingManager unchanged;
    EXPECT_EQ(scan(unchanged, components()), 1);
    EXPECT_EQ(unchanged.loaded, 0) << "the rewritten group holds the new time";
    // One entry came from the first manager and one from the changed scan; the third scan added
    // none.
    EXPECT_EQ(countLog("TestComponents entry"), 2);
}

TEST_F(FModuleManagerTest, TheBundleVersionMustMatchWhenTheBundleHasOne)
{
    const std::filesystem::path bundle = copyBundle("TestComponents", components());
    auto setVersion = [&](const char* version) {
        // Creating Info.txt changes the time of Contents, so both folder times are noted first and
        // put back after the write.
        const auto folderTime = std::filesystem::last_write_time(bundle);
        const auto contentsTime = std::filesystem::last_write_time(bundle / "Contents");
        // The temporary stream closes the file at the end of this statement, before the times are
        // restored.
        std::ofstream(bundle / "Contents" / "Info.txt", std::ios::trunc) << "BundleVersion=" << version << "\n";
        // Only the version changes, not the times the cache compares.
        std::filesystem::last_write_time(bundle / "Contents", contentsTime);
        std::filesystem::last_write_time(bundle, folderTime);
    };
    setVersion("1.0");
    auto runScan = [&] {
        // Each run uses a fresh manager, so 0 loads can only mean that the cache file was
        // accepted.
        ClassCountingManager manager;
        EXPECT_EQ(scan(manager, components()), 1);
        return manager.loaded;
    };
    EXPECT_EQ(runScan(), 1);
    EXPECT_EQ(runScan(), 0) << "same time, same version";
    setVersion("1.1");
    EXPECT_EQ(runScan(), 1) << "another version";
    std::filesystem::remove(bundle / "Contents" / "Info.txt");
    // Removing the file touches Contents, so its time is set to that of the bundle folder. The
    // cache still holds version 1.1, but with no version left in the bundle the times alone
    // decide.
    std::filesystem::last_write_time(bundle / "Contents", std::filesystem::last_write_time(bundle));
    EXPECT_EQ(runScan(), 0) << "a bundle without version is judged by its time";
}

TEST_F(FModuleManagerTest, ModulesAreFoundByNameAndRemovedByIndex)
{
    copyBundle("TestComponents", components(), "Reverb");
    ClassCountingManager manager;
    EXPECT_EQ(scan(manager, components()), 1);
    EXPECT_EQ(manager.indexOfModule("Reverb"), 0);
    // The lookup is case-sensitive, and -1 stands for not found.
    EXPECT_EQ(manager.indexOfModule("reverb"), -1);
    EXPECT_EQ(manager.findModule("Reverb"), manager.getModule(0));
    EXPECT_EQ(manager.getModule(1), nullptr);
    // With one module, index 1 is just past the end: getModule and removeModule both answer null
    // and change nothing.
    EXPECT_FALSE(manager.removeModule(1));
    // The removed module is handed to the caller and stays valid after the manager has dropped it.
    const IPtr<FModuleBase> removed = manager.removeModule(0);
    ASSERT_TRUE(removed);
    EXPECT_EQ(manager.countModules(), 0);
}

TEST_F(FModuleManagerTest, CacheKeysOutsideTheOwnFolderAreTheFolderNameAndTheModuleName)
{
    ClassCountingManager manager;
    FNPath outsideModule(FPath::kFolder);
    outsideModule.setPosixPath("/opt/elsewhere/Sub/Reverb.bundle");
    outsideModule.setKind(FPath::kFolder);
    // The folders of the path and the ".bundle" ending are left out:
    // "/opt/elsewhere/Sub/Reverb.bundle" gives "Reverb" behind the manager's name.
    EXPECT_EQ(manager.makeCacheKey(outsideModule), "Components/Reverb");
}

TEST_F(FModuleManagerTest, AModuleThatGivesNothingIsDroppedWithItsGroup)
{
    copyBundle("RefusingComponents", components());
    ClassCountingManager manager;
    EXPECT_EQ(scan(manager, components()), 0);
    EXPECT_EQ(manager.countModules(), 0);
    // The load was tried once. The refused entry gave no factory, so loadModuleClasses counted 0
    // classes and answered false, which drops the module.
    EXPECT_EQ(manager.loaded, 1);
    EXPECT_FALSE(std::filesystem::exists(preferences() / "Module Cache.xml")) << "nothing to save";
}

} // namespace
