#include "tests/module/TestModule.h"

#include "LibraryContents.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// One load of the test module, unloaded (dlclose) when it goes.
class LoadedModule {
public:
    LoadedModule()
        : m_handle(dlopen(TEST_MODULE_PATH, RTLD_NOW | RTLD_LOCAL))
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

// Loads, uses and unloads the module once; the checks fail the current test.
void runOneLife()
{
    {
        LoadedModule module;
        ASSERT_TRUE(module.isLoaded()) << dlerror();
        const auto load = module.entry<TestModuleLoad>("testModuleLoad");
        const auto use = module.entry<TestModuleUse>("testModuleUse");
        const auto unload = module.entry<TestModuleUnload>("testModuleUnload");
        ASSERT_TRUE(load && use && unload) << "the module exports its entries";
        EXPECT_EQ(load(), 1);
        EXPECT_EQ(use(), 1) << "every process-wide object answers while loaded";
        unload();
    }
    EXPECT_FALSE(moduleIsMapped()) << "nothing of the module stays mapped after dlclose";
}

TEST(PluginModule, ClassRegistrySeesEveryClassTheLibrariesDefine)
{
    LoadedModule module;
    ASSERT_TRUE(module.isLoaded()) << dlerror();
    const auto hasClass = module.entry<TestModuleHasClass>("testModuleHasClass");
    ASSERT_NE(hasClass, nullptr);
    ASSERT_GT(std::size(TestSupport::kLibraryClassNames), 50u) << "the source scan found the class records";
    for (const char* name : TestSupport::kLibraryClassNames)
        EXPECT_EQ(hasClass(name), 1) << name;
    EXPECT_EQ(hasClass("NoSuchClass"), 0);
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
// and one used after it as a use after free.
TEST(PluginModule, LoadUseUnloadLoadAgainLeavesNothingBehind)
{
    runOneLife();
    runOneLife();
}

} // namespace
