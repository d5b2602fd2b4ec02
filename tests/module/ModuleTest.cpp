#include "tests/module/TestModule.h"

#include "LibraryContents.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

// One load of the test module, unloaded (dlclose) when it goes.
class LoadedModule {
public:
    explicit LoadedModule(const char* path = TEST_MODULE_PATH)
        : m_handle(dlopen(path, RTLD_NOW | RTLD_LOCAL))
    { }
    ~LoadedModule()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    [[nodiscard]] bool isLoaded() const { return m_handle != nullptr; }
    template <typename Entry> [[nodiscard]] Entry entry(const char* name) const
    {
        return reinterpret_cast<Entry>(dlsym(m_handle, name));
    }

private:
    void* m_handle;
};

// Whether the module is still mapped into the process.
bool moduleIsMapped()
{
    void* handle = dlopen(TEST_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// The threads of this process now.
std::size_t threadCount()
{
    return std::size_t(
        std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()));
}

// A folder of its own for the module's settings files, removed when it goes.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "module-test-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    [[nodiscard]] const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Loads, uses (a server with a WebSocket connection among the rest) and unloads the module once;
// the checks fail the current test.
void runOneLife()
{
    // ThreadSanitizer starts a helper thread of its own when the process starts its first thread:
    // one thread started and joined first leaves only the module's threads to count.
    std::thread([] {}).join();
    const std::size_t threadsBefore = threadCount();
    {
        ScratchFolder scratch;
        ASSERT_FALSE(scratch.path().empty());
        LoadedModule module;
        ASSERT_TRUE(module.isLoaded()) << dlerror();
        const auto load = module.entry<TestModuleLoad>("testModuleLoad");
        const auto use = module.entry<TestModuleUse>("testModuleUse");
        const auto unload = module.entry<TestModuleUnload>("testModuleUnload");
        ASSERT_TRUE(load && use && unload) << "the module exports its entries";
        EXPECT_EQ(load(), 1);
        EXPECT_EQ(use(scratch.path().c_str()), 0) << "the number of the check that failed (TestModule.cpp)";
        unload();
    }
    EXPECT_FALSE(moduleIsMapped()) << "nothing of the module stays mapped after dlclose";
    // A joined thread may take a moment to leave the task list.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (threadCount() > threadsBefore && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(threadCount(), threadsBefore) << "every thread the module started ended with it";
}

// What a module lacks of the libraries' records and procedures, counted.
struct Missing {
    int classNames = 0;
    int ids = 0;
    int initProcedures = 0;
    int termProcedures = 0;
};

Missing missingFrom(const LoadedModule& module, bool report)
{
    Missing missing;
    const auto hasClass = module.entry<TestModuleHasClass>("testModuleHasClass");
    const auto idCount = module.entry<TestModuleIdCount>("testModuleIdCount");
    const auto idName = module.entry<TestModuleIdName>("testModuleIdName");
    const auto hasId = module.entry<TestModuleHasId>("testModuleHasId");
    const auto declared = module.entry<TestModuleDeclaredProcedures>("testModuleDeclaredProcedures");
    EXPECT_TRUE(hasClass && idCount && idName && hasId && declared) << "the module exports its entries";
    if (!(hasClass && idCount && idName && hasId && declared))
        return { 1, 1, 1, 1 };
    for (const char* name : TestSupport::kLibraryClassNames)
        if (hasClass(name) != 1) {
            ++missing.classNames;
            if (report)
                ADD_FAILURE() << "class record " << name;
        }
    for (int i = 0; i < idCount(); ++i)
        if (hasId(i) != 1) {
            ++missing.ids;
            if (report)
                ADD_FAILURE() << "class record by ID " << idName(i);
        }
    missing.initProcedures = TestSupport::kLibraryInitProcedures - declared(0);
    missing.termProcedures = TestSupport::kLibraryTermProcedures - declared(1);
    return missing;
}

TEST(PluginModule, ClassRegistrySeesEveryRecordAndProcedureTheLibrariesDeclare)
{
    LoadedModule module;
    ASSERT_TRUE(module.isLoaded()) << dlerror();
    ASSERT_GT(std::size(TestSupport::kLibraryClassNames), 50u) << "the source scan found the named records";
    const auto idCount = module.entry<TestModuleIdCount>("testModuleIdCount");
    ASSERT_NE(idCount, nullptr);
    ASSERT_GT(idCount(), 40) << "the source scan found the records by ID";
    ASSERT_GT(TestSupport::kLibraryInitProcedures, 10) << "the source scan found the init procedures";
    const Missing missing = missingFrom(module, true);
    EXPECT_EQ(missing.classNames, 0);
    EXPECT_EQ(missing.ids, 0);
    EXPECT_EQ(missing.initProcedures, 0);
    EXPECT_EQ(missing.termProcedures, 0);
    const auto hasClass = module.entry<TestModuleHasClass>("testModuleHasClass");
    EXPECT_EQ(hasClass("NoSuchClass"), 0);
}

// The same check on a module linked without the top layer's members: it must notice, in every kind
// of record and procedure that layer declares, and find nothing else missing.
TEST(PluginModule, TheCheckNoticesALinkThatDroppedALayer)
{
    using namespace TestSupport;
    ASSERT_GT(kTopLayerClassNames + kTopLayerIds + kTopLayerInitProcedures + kTopLayerTermProcedures, 0)
        << "the top layer declares something a link can lose";
    LoadedModule module(SHORT_TEST_MODULE_PATH);
    ASSERT_TRUE(module.isLoaded()) << dlerror();
    const Missing missing = missingFrom(module, false);
    EXPECT_EQ(missing.classNames > 0, kTopLayerClassNames > 0) << "named records of the top layer";
    EXPECT_EQ(missing.ids > 0, kTopLayerIds > 0) << "records by ID of the top layer";
    EXPECT_EQ(missing.initProcedures > 0, kTopLayerInitProcedures > 0) << "init procedures of the top layer";
    EXPECT_EQ(missing.termProcedures > 0, kTopLayerTermProcedures > 0) << "term procedures of the top layer";
}

TEST(PluginModule, ComponentRegistrySeesEveryComponentTheLibrariesDefine)
{
    LoadedModule module;
    ASSERT_TRUE(module.isLoaded()) << dlerror();
    const auto load = module.entry<TestModuleLoad>("testModuleLoad");
    const auto hasComponent = module.entry<TestModuleHasComponent>("testModuleHasComponent");
    ASSERT_TRUE(load && hasComponent);
    ASSERT_EQ(load(), 1);
    ASSERT_GT(std::size(TestSupport::kLibraryComponentNames), 0u) << "the source scan found the components";
    for (const char* name : TestSupport::kLibraryComponentNames) {
        bool found = false;
        for (const char* category : TestSupport::kLibraryCategories)
            found = found || hasComponent(category, name) == 1;
        EXPECT_TRUE(found) << name;
    }
    EXPECT_EQ(hasComponent("Compression Engine", "No Such Component"), 0);
}

// Under AddressSanitizer a process object left behind by an unload is reported as a leak at exit,
// and one used after it as a use after free; under ThreadSanitizer a thread left running races
// with the unmapped code.
TEST(PluginModuleConcurrency, LoadUseUnloadLoadAgainLeavesNothingBehind)
{
    runOneLife();
    runOneLife();
}

} // namespace
