#include "services/components/FComponentRegistry.h"

#include "core/base/Singleton.h"
#include "services/ServicesLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Records the context it was made with.
class Component : public FObject {
    DECLARE_FOBJECT_CLASS(Component, FObject, "Component")

    explicit Component(FUnknown* context)
        : m_context(context)
    { }
    FUnknown* m_context;
};

FUnknown* makeComponent(FUnknown* context)
{
    return static_cast<FObject*>(new Component(context));
}

FUnknown* makeNothing(FUnknown*)
{
    return nullptr;
}

constexpr FUID kFirstId { 0x11111111, 0x22222222, 0x33333333, 0x44444444 };
constexpr FUID kSecondId { 0x55555555, 0x66666666, 0x77777777, 0x88888888 };

TEST(FComponentRegistry, EntersClassesPerCategoryInOrder)
{
    FComponentRegistry* registry = globalComponentRegistry();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry, FComponentRegistry::instance(false));
    ASSERT_TRUE(registry->registerComponent("Order Test", "First", 1, &makeComponent, kFirstId));
    ASSERT_TRUE(registry->registerComponent("Order Test", "Second", 7, &makeComponent, kSecondId));

    EXPECT_EQ(registry->countComponents("Order Test"), 2);
    EXPECT_EQ(registry->countComponents("Unknown Category"), 0);
    EXPECT_EQ(registry->countComponents(nullptr), 0);
    const FComponentDescription* second = registry->getDescription("Order Test", 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getName(), "Second");
    EXPECT_EQ(second->getCategory(), "Order Test");
    EXPECT_EQ(second->getCardinality(), 7);
    EXPECT_EQ(second->getClassId(), kSecondId);
    EXPECT_EQ(registry->getDescription("Order Test", 2), nullptr);
    EXPECT_EQ(registry->getDescription("Order Test", -1), nullptr);
    EXPECT_EQ(registry->getDescription("Unknown Category", 0), nullptr);
}

TEST(FComponentRegistry, RegisteringTwiceEntersOnce)
{
    FComponentRegistry* registry = globalComponentRegistry();
    ASSERT_TRUE(registry->registerComponent("Twice Test", "Once", 1, &makeComponent, kFirstId));
    EXPECT_TRUE(registry->registerComponent("Twice Test", "Once", 1, &makeComponent, kFirstId));
    EXPECT_EQ(registry->countComponents("Twice Test"), 1);
}

TEST(FComponentRegistry, RefusesIncompleteEntries)
{
    FComponentRegistry* registry = globalComponentRegistry();
    EXPECT_FALSE(registry->registerComponent(nullptr, "Name", 1, &makeComponent, kFirstId));
    EXPECT_FALSE(registry->registerComponent("", "Name", 1, &makeComponent, kFirstId));
    EXPECT_FALSE(registry->registerComponent("Refused Test", nullptr, 1, &makeComponent, kFirstId));
    EXPECT_FALSE(registry->registerComponent("Refused Test", "Name", 1, nullptr, kFirstId));
    EXPECT_FALSE(registry->registerComponent("Refused Test", "Name", 1, &makeComponent, FUID()));
    EXPECT_EQ(registry->countComponents("Refused Test"), 0);
}

TEST(FComponentRegistry, CreatesByIndexAndByClassIdWithTheContext)
{
    FComponentRegistry* registry = globalComponentRegistry();
    constexpr FUID kCreateId { 0x0A0B0C0D, 0x01020304, 0x05060708, 0x090A0B0C };
    ASSERT_TRUE(registry->registerComponent("Create Test", "Failing", 1, &makeNothing, kFirstId));
    ASSERT_TRUE(registry->registerComponent("Create Test", "Made", 1, &makeComponent, kCreateId));
    FObject context;

    EXPECT_FALSE(registry->createInstance(&context, "Create Test", 0));
    IPtr<FUnknown> byIndex = registry->createInstance(&context, "Create Test", 1);
    Component* made = castObject<Component>(byIndex);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_context, static_cast<FUnknown*>(&context));
    EXPECT_FALSE(registry->createInstance(&context, "Create Test", 2));

    IPtr<FUnknown> byId = registry->createInstanceByClassID(nullptr, kCreateId);
    ASSERT_NE(castObject<Component>(byId), nullptr);
    EXPECT_NE(byId.get(), byIndex.get());
    EXPECT_FALSE(registry->createInstanceByClassID(nullptr, FUID(0x1, 0x2, 0x3, 0x4)));
}

// Runs in a forked child: unload ends the registry, which takes itself out as the source.
[[noreturn]] void checkInstalledUntilUnload()
{
    Services::registerLibrary();
    FComponentRegistry* registry = globalComponentRegistry();
    const bool installed = registry && componentSource() == registry;
    const bool findsThroughSource
        = componentSource()->registerComponent("Seam Test", "First", 1, &makeComponent, kFirstId)
        && registry->countComponents("Seam Test") == 1;
    unloadSingletons();
    const bool uninstalled = componentSource() == nullptr && FComponentRegistry::instance(true) == nullptr;
    std::exit(installed && findsThroughSource && uninstalled ? 0 : 1);
}

TEST(FComponentRegistryDeathTest, LoadInstallsItAsTheComponentSourceAndUnloadUninstallsIt)
{
    EXPECT_EXIT(checkInstalledUntilUnload(), testing::ExitedWithCode(0), "");
}

TEST(FComponentRegistry, AnotherRegistryGoingAwayLeavesTheInstalledSourceAlone)
{
    Services::registerLibrary();
    {
        auto other = makeObject<FComponentRegistry>();
    }
    EXPECT_EQ(componentSource(), globalComponentRegistry());
}

} // namespace
