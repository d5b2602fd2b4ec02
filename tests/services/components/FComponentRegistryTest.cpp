/*
 * Checks the component registry with classes that are registered directly, without plug-in
 * bundles: entering, finding, creating, availability, listeners, cloning and its part as the
 * component source of the process. The first tests share the one global registry and so keep to
 * different categories, while the Registry fixture gives each test a fresh one. Component keeps
 * the context it was made with, which shows that the context travels from the create call through
 * the description to the create function. Ending the global registry happens in a child process,
 * because the tests that follow still need it.
 */
#include "services/components/FComponentRegistry.h"

#include "attributes/preferences/FGlobalDefaultPool.h"
#include "core/base/ClassFactory.h"
#include "core/base/Singleton.h"
#include "files/compression/ZLibEngine.h"
#include "services/ServicesLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Records the context it was made with.
class Component : public FObject {
    DECLARE_FOBJECT_CLASS(Component, FObject, "Component")

    explicit Component(FUnknown* context)
        : m_context(context)
    { }
    // Not a counted reference, so the context must outlive any use made of this pointer; the tests
    // only compare it.
    FUnknown* m_context;
};

// The new object's first reference goes to the caller, who gives it back through IPtr or
// releaseComponent.
FUnknown* makeComponent(FUnknown* context, FComponentDescription*)
{
    return static_cast<FObject*>(new Component(context));
}

FUnknown* makeNothing(FUnknown*, FComponentDescription*)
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
    ASSERT_TRUE(registry->registerComponent("Order Test", "First", 1, &makeComponent, &kFirstId));
    ASSERT_TRUE(registry->registerComponent("Order Test", "Second", 7, &makeComponent, &kSecondId));

    EXPECT_EQ(registry->countComponents("Order Test"), 2);
    EXPECT_EQ(registry->countComponents("Unknown Category"), 0);
    EXPECT_EQ(registry->countComponents(nullptr), 0);
    // The index follows the sorting by name, and "First" comes before "Second", so index 1 is the
    // second class here.
    const IPtr<FComponentDescription> second = registry->getDescription("Order Test", 1);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->getName8(), "Second");
    EXPECT_STREQ(second->getCategory(), "Order Test");
    EXPECT_EQ(second->getCardinality(), 7);
    EXPECT_EQ(second->getClassID(), kSecondId);
    // Valid indices end one below the count; the count itself and negative values answer null.
    EXPECT_EQ(registry->getDescription("Order Test", 2), nullptr);
    EXPECT_EQ(registry->getDescription("Order Test", -1), nullptr);
    EXPECT_EQ(registry->getDescription("Unknown Category", 0), nullptr);
}

TEST(FComponentRegistry, RegisteringTwiceEntersOnce)
{
    FComponentRegistry* registry = globalComponentRegistry();
    ASSERT_TRUE(registry->registerComponent("Twice Test", "Once", 1, &makeComponent, &kFirstId));
    // Registering the same class again reports success although nothing is added, so callers may
    // repeat a registration without testing first.
    EXPECT_TRUE(registry->registerComponent("Twice Test", "Once", 1, &makeComponent, &kFirstId));
    EXPECT_EQ(registry->countComponents("Twice Test"), 1);
}

TEST(FComponentRegistry, RefusesIncompleteEntries)
{
    FComponentRegistry* registry = globalComponentRegistry();
    EXPECT_FALSE(registry->registerComponent(nullptr, "Name", 1, &makeComponent, &kFirstId));
    // An empty category is refused just like a null one.
    EXPECT_FALSE(registry->registerComponent("", "Name", 1, &makeComponent, &kFirstId));
    EXPECT_FALSE(registry->registerComponent("Refused Test", nullptr, 1, &makeComponent, &kFirstId));
    EXPECT_FALSE(registry->registerComponent("Refused Test", "Name", 1, nullptr, &kFirstId));
    // None of the refused calls left a partial entry behind.
    EXPECT_EQ(registry->countComponents("Refused Test"), 0);
}

TEST(FComponentRegistry, CreatesByIndexAndByClassIdWithTheContext)
{
    FComponentRegistry* registry = globalComponentRegistry();
    // An ID of its own, because kFirstId is entered in the global registry under several
    // categories and a search by it could find a class of another test.
    constexpr FUID kCreateId { 0x0A0B0C0D, 0x01020304, 0x05060708, 0x090A0B0C };
    ASSERT_TRUE(registry->registerComponent("Create Test", "Failing", 1, &makeNothing, &kFirstId));
    ASSERT_TRUE(registry->registerComponent("Create Test", "Made", 1, &makeComponent, &kCreateId));
    FObject context;

    // "Failing" sorts before "Made" and so has index 0. Its create function answers null, which
    // reaches the caller as an empty pointer, the same as for the index 2 that does not exist.
    EXPECT_FALSE(registry->createInstance(&context, "Create Test", 0));
    IPtr<FUnknown> byIndex = registry->createInstance(&context, "Create Test", 1);
    Component* made = castObject<Component>(byIndex);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_context, static_cast<FUnknown*>(&context));
    EXPECT_FALSE(registry->createInstance(&context, "Create Test", 2));

    // No context is given here; the class is still made, as a second object apart from the one
    // made by index.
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
    // Registers through the source and counts through the registry, which shows that both lead to
    // the same lists.
    const bool findsThroughSource
        = componentSource()->registerComponent("Seam Test", "First", 1, &makeComponent, &kFirstId)
        && registry->countComponents("Seam Test") == 1;
    // Ends the registry, so its pointer must not be used from here on. This is why the earlier
    // results were put into plain flags.
    unloadSingletons();
    // Even with true as the argument, instance must answer null after unloading instead of making
    // a new registry.
    const bool uninstalled = componentSource() == nullptr && FComponentRegistry::instance(true) == nullptr;
    // The exit code is all that reaches the parent process, so the three results are folded into 0
    // or 1.
    std::exit(installed && findsThroughSource && uninstalled ? 0 : 1);
}

// GoogleTest runs suites with this ending ahead of the others, which suits a test that forks. The
// unloading happens in the child, so the parent keeps its singletons.
TEST(FComponentRegistryDeathTest, LoadInstallsItAsTheComponentSourceAndUnloadUninstallsIt)
{
    EXPECT_EXIT(checkInstalledUntilUnload(), testing::ExitedWithCode(0), "");
}

TEST(FComponentRegistry, AnotherRegistryGoingAwayLeavesTheInstalledSourceAlone)
{
    Services::registerLibrary();
    {
        // Made and destroyed at once: its destructor may take the source out only when it is the
        // installed one itself.
        FComponentRegistry other;
    }
    EXPECT_EQ(componentSource(), globalComponentRegistry());
}

} // namespace

namespace {

// A registry of its own per test, so that nothing registered elsewhere in the process shows.
class Registry : public testing::Test {
protected:
    FComponentRegistry registry;
};

// A class with a base class, to be found by its own name or its base's.
class BaseThing : public FObject {
    DECLARE_FOBJECT_CLASS(BaseThing, FObject, "BaseThing")
};
class DerivedThing : public BaseThing {
    DECLARE_FOBJECT_CLASS(DerivedThing, BaseThing, "DerivedThing")
};

// Records what it is told, in order.
class RecordingListener : public ComponentRegistry::IListener {
public:
    void componentAdded(FComponentDescription* description) override
    {
        told.push_back(std::string("added ") + description->getName8());
    }
    void componentRemoved(FComponentDescription* description) override
    {
        told.push_back(std::string("removed ") + description->getName8());
    }
    // Notices about modules are recorded as well, so an unexpected one would spoil the compared
    // list.
    void moduleRestored(FModule*) override { told.push_back("restored"); }
    void moduleLoading(FModule*) override { told.push_back("loading"); }
    void moduleComponentAdded(FModule*, FComponentDescription*) override { told.push_back("module added"); }
    std::vector<std::string> told;
};

// Raises and lowers the count again, so it is left as it was. The cast to a signed number lets it
// be compared with a plain 1.
std::int32_t referenceCount(FUnknown* object)
{
    object->addRef();
    return static_cast<std::int32_t>(object->release());
}

TEST_F(Registry, KeepsEachCategorySortedByNameAndAnswersOutOfRangeAsTheDefault)
{
    // Registered against the alphabet, so that the expected order can only come from sorting.
    ASSERT_TRUE(registry.registerComponent("Sorted", "b", 1, &makeComponent, &kFirstId));
    ASSERT_TRUE(
        registry.registerComponent("Sorted", "a", FComponentDescription::kManyInstances, &makeComponent, &kSecondId));
    ASSERT_EQ(registry.countComponents("Sorted"), 2);
    EXPECT_STREQ(registry.getComponentName("Sorted", 0), "a");
    EXPECT_STREQ(registry.getComponentName("Sorted", 1), "b");
    // The class registered last now stands first, and its cardinality has moved along with it.
    EXPECT_EQ(registry.getCardinality("Sorted", 0), FComponentDescription::kManyInstances);

    EXPECT_EQ(registry.getDescription("Sorted", 2), nullptr) << "index equal to the count";
    EXPECT_EQ(registry.getComponentName("Sorted", 2), nullptr);
    // An unknown category or index answers 1, which cannot be told from a class whose cardinality
    // really is 1.
    EXPECT_EQ(registry.getCardinality("Unknown", 0), 1);
    EXPECT_EQ(registry.getCardinality("Sorted", 5), 1);
    EXPECT_STREQ(registry.getNameByClassID(kFirstId), "b");
    EXPECT_EQ(registry.getNameByClassID(FUID(9, 9, 9, 9)), nullptr);

    FComponentRegistry::DescriptionList collected;
    // The answer is the size of the whole list after appending and not the number just added: the
    // unknown category adds nothing and still answers 2.
    EXPECT_EQ(registry.collectComponents("Sorted", collected), 2);
    EXPECT_EQ(registry.collectComponents("Unknown", collected), 2);
    EXPECT_STREQ(collected[0]->getName8(), "a");
}

TEST_F(Registry, FindsByNameIgnoringCaseByClassIdAndByNumber)
{
    constexpr FUID kZlibId { 0xDA7A0001, 0, 0, 1 };
    ASSERT_TRUE(registry.registerComponent("Compression Engine", "Zlib Compressor", 1, &makeComponent, &kZlibId));
    ASSERT_TRUE(registry.registerComponent("Other", "Zlib Compressor", 1, &makeComponent, &kFirstId));

    const IPtr<FComponentDescription> found = registry.findDescription("Compression Engine", "ZLIB COMPRESSOR");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->getClassID(), kZlibId);
    EXPECT_FALSE(registry.findDescription("compression engine", "Zlib Compressor")) << "categories keep their case";
    // The whole name has to match; a beginning is not enough.
    EXPECT_FALSE(registry.findDescription("Compression Engine", "Zlib"));

    // Without a category all of them are searched. With one, as in the next line, a class in
    // another category is not found.
    EXPECT_EQ(registry.findDescriptionByClassID(kFirstId), registry.findDescription("Other", "Zlib Compressor"));
    EXPECT_FALSE(registry.findDescriptionByClassID(kFirstId, "Compression Engine"));

    // Asking gives this class its number. The search below only compares numbers and must not hand
    // one to the class under "Other".
    const std::uint32_t number = found->getRegistrationNumber();
    EXPECT_EQ(registry.findDescriptionByNumber("Compression Engine", number), found);
    EXPECT_FALSE(registry.findDescriptionByNumber("Other", number)) << "the other class has no number yet";
}

TEST_F(Registry, CreateComponentReadsTheClassIdOfCategoryUid)
{
    constexpr FUID kId { 0xABCDEF01, 0x23456789, 0xABCDEF01, 0x23456789 };
    ASSERT_TRUE(registry.registerComponent("Somewhere", "Thing", 1, &makeComponent, &kId));
    struct Case {
        const char* category;
        const char* name;
        bool made;
    };
    // For "UID" the name must be exactly 32 hexadecimal digits, in upper or lower case. For other
    // categories it is a class name found regardless of case, so "thing" makes the class "Thing".
    const Case cases[] = {
        { "UID", "ABCDEF0123456789ABCDEF0123456789", true },
        { "UID", "abcdef0123456789abcdef0123456789", true },
        { "UID", "AbCdEf0123456789aBcDeF0123456789", true },
        { "UID", "ABCDEF0123456789ABCDEF012345678", false }, // 31 digits
        { "UID", "ABCDEF0123456789ABCDEF01234567890", false }, // 33 digits
        { "UID", "ABCDEF0123456789ABCDEF012345678G", false },
        { "UID", "00000000000000000000000000000001", false }, // no such class
        { "UID", nullptr, false },
        { "uid", "ABCDEF0123456789ABCDEF0123456789", false }, // only "UID" reads an ID
        { "Somewhere", "thing", true },
        { "Somewhere", "Other", false },
        { nullptr, "Thing", false },
    };
    for (const Case& test : cases) {
        FUnknown* made = registry.createComponent(test.category, test.name);
        EXPECT_EQ(made != nullptr, test.made)
            << (test.category ? test.category : "null") << " " << (test.name ? test.name : "null");
        if (made) {
            EXPECT_NE(castObject<Component>(made), nullptr);
            // The object has a single reference, so giving it back answers 0 and ends it; the
            // pointer is dead afterwards.
            EXPECT_EQ(registry.releaseComponent(made), 0);
        }
    }
}

TEST_F(Registry, AStoredZeroMarksAClassUnavailableUntilAnInstanceIsMade)
{
    // The flag's group, as stored files hold it; the value is named by the class ID's 32 digits.
    constexpr const char* kGroup = "Components\\Category Compression Engine\\Available";
    const FUID zlibId = ZLib::ZLibEngine::kClassId;
    char zlibValue[FUID::kPlainTextSize];
    zlibId.toString(zlibValue);
    // The pool belongs to the process, so what this test stores outlives its registry.
    FGlobalDefaultPool* pool = FGlobalDefaultPool::instance();
    ASSERT_NE(pool, nullptr);
    // Stored ahead of the registration, so the zero is there however early the registry reads it.
    ASSERT_TRUE(pool->setInt(kGroup, zlibValue, 0));

    ASSERT_TRUE(registry.registerComponent(
        FCompressionEngine::kCategory, ZLib::ZLibEngine::kComponentName, 1, &ZLib::ZLibEngine::create, &zlibId));
    ASSERT_TRUE(registry.registerComponent(FCompressionEngine::kCategory, "Absent", 1, &makeComponent, &kFirstId));
    EXPECT_FALSE(registry.isAvailable(zlibId));
    EXPECT_TRUE(registry.isAvailable(kFirstId)) << "absent means available";
    EXPECT_FALSE(registry.isAvailable(FUID(7, 7, 7, 7))) << "unknown classes are not available";

    // Index 1 relies on "Absent" sorting before the name of the engine.
    const IPtr<FUnknown> engine = registry.createInstance(nullptr, FCompressionEngine::kCategory, 1);
    EXPECT_NE(castObject<FCompressionEngine>(engine), nullptr) << "an unavailable class is still made";
    EXPECT_TRUE(registry.isAvailable(zlibId));

    // Flags change only in the descriptions until saveAvailability writes them. The engine's
    // stored 0 then becomes 1, and the class that had no value yet gets a 0.
    registry.findDescriptionByClassID(kFirstId)->setAvailable(false);
    registry.saveAvailability(FCompressionEngine::kCategory);
    // Neither of the two flag values, so a read that leaves it untouched would be noticed.
    std::int32_t stored = -1;
    ASSERT_TRUE(pool->getInt(kGroup, zlibValue, &stored));
    EXPECT_EQ(stored, 1);
    char firstText[FUID::kPlainTextSize];
    kFirstId.toString(firstText);
    ASSERT_TRUE(pool->getInt(kGroup, firstText, &stored));
    EXPECT_EQ(stored, 0);
}

TEST_F(Registry, ListenersHearOfClassesAddedAndRemoved)
{
    RecordingListener first;
    RecordingListener second;
    registry.addListener(&first);
    registry.addListener(&second);
    ASSERT_TRUE(registry.registerComponent("Told", "One", 1, &makeComponent, &kFirstId));
    // Taken out between the two registrations, so this listener hears of "One" alone.
    registry.removeListener(&second);
    ASSERT_TRUE(registry.registerComponent("Told", "Two", 1, &makeComponent, &kSecondId));
    registry.unregisterComponent(kFirstId);
    // Removing a class a second time, or one that was never there, does nothing and tells nobody.
    registry.unregisterComponent(kFirstId);
    registry.unregisterComponent(FUID(1, 2, 3, 4));

    EXPECT_EQ(first.told, (std::vector<std::string> { "added One", "added Two", "removed One" }));
    EXPECT_EQ(second.told, (std::vector<std::string> { "added One" }));
    EXPECT_EQ(registry.countComponents("Told"), 1);
    EXPECT_STREQ(registry.getComponentName("Told", 0), "Two");
    EXPECT_FALSE(registry.findDescriptionByClassID(kFirstId));
    // Removing the last class leaves the category at a count of 0, as if it had never been used.
    registry.unregisterComponent(kSecondId);
    EXPECT_EQ(registry.countComponents("Told"), 0);
}

TEST_F(Registry, DescriptionsAreAddedAsTheyAreWithANullClassIdBeingAllZero)
{
    ASSERT_TRUE(registry.registerComponent("Plain", "No ID", 1, &makeComponent, nullptr));
    ASSERT_TRUE(registry.registerComponent("Plain", "No ID either", 1, &makeComponent, nullptr));
    EXPECT_EQ(registry.countComponents("Plain"), 2) << "classes without an ID are never taken for each other";
    EXPECT_EQ(registry.getDescription("Plain", 0)->getClassID(), FUID());

    // take gives up the holder's reference together with the pointer, so the registry becomes the
    // owner of the description.
    registry.addDescription(makeObject<FComponentDescription>("Plain", "Twin", 1, &makeComponent, kFirstId).take());
    registry.addDescription(makeObject<FComponentDescription>("Plain", "Twin", 1, &makeComponent, kFirstId).take());
    // Null is ignored: two classes without an ID and the two twins make up the expected 4.
    registry.addDescription(nullptr);
    EXPECT_EQ(registry.countComponents("Plain"), 4) << "addDescription makes no test for duplicates";
}

TEST_F(Registry, FindsTheClassForAnObjectByItsOwnNameBeforeItsBases)
{
    ASSERT_TRUE(registry.registerComponent("Things", "BaseThing", 1, &makeComponent, &kFirstId));
    ASSERT_TRUE(registry.registerComponent("Things", "DerivedThing", 1, &makeComponent, &kSecondId));
    auto derived = makeObject<DerivedThing>();
    auto base = makeObject<BaseThing>();
    FObject plain;

    // The class name of the object is compared with the component names of the category.
    // "DerivedThing" is found first, although its base "BaseThing" is registered too.
    EXPECT_EQ(registry.findDescriptionForObject(derived, "Things")->getClassID(), kSecondId);
    EXPECT_EQ(registry.findDescriptionForObject(base, "Things")->getClassID(), kFirstId);
    // Neither the object's own class nor a base of it is registered here, so nothing is found.
    EXPECT_EQ(registry.findDescriptionForObject(&plain, "Things"), nullptr);
    EXPECT_EQ(registry.findDescriptionForObject(nullptr, "Things"), nullptr);

    // With the own name gone, the search goes on to the base class and ends at "BaseThing".
    registry.unregisterComponent(kSecondId);
    EXPECT_EQ(registry.findDescriptionForObject(derived, "Things")->getClassID(), kFirstId) << "a base's name";

    // The description found for the object decides what is made, so the result is a Component and
    // not another DerivedThing.
    const IPtr<FUnknown> made = registry.createInstanceForObject(derived, "Things");
    ASSERT_NE(castObject<Component>(made), nullptr);
    EXPECT_EQ(castObject<Component>(made)->m_context, static_cast<FUnknown*>(static_cast<FObject*>(derived)))
        << "the object is the context";
}

TEST_F(Registry, TypedCreationKeepsOnlyInstancesOfTheClass)
{
    ASSERT_TRUE(registry.registerComponent("Typed", "Component", 1, &makeComponent, &kFirstId));
    // The first argument is the wanted class, the last one the index in the category.
    EXPECT_TRUE(registry.createInstanceOfType("Component", nullptr, "Typed", 0));
    EXPECT_TRUE(registry.createInstanceOfType("FObject", nullptr, "Typed", 0)) << "base classes count";
    // Component derives from FObject directly, so it fails the test for CmObject and the caller
    // gets an empty pointer.
    EXPECT_FALSE(registry.createInstanceOfType("CmObject", nullptr, "Typed", 0));
    // The component name is found regardless of case, while the type is tested on the object that
    // was made.
    EXPECT_TRUE(registry.createInstanceOfTypeByName("Component", nullptr, "Typed", "component"));
    EXPECT_FALSE(registry.createInstanceOfTypeByName("Component", nullptr, "Typed", "other"));
    EXPECT_TRUE(registry.createInstanceOfTypeByClassID("Component", nullptr, kFirstId));
    EXPECT_FALSE(registry.createInstanceOfTypeByClassID("Elsewhere", nullptr, kFirstId));
    EXPECT_TRUE(registry.createInstanceByName(nullptr, "Typed", "COMPONENT"));
    EXPECT_TRUE(registry.createUnknownByClassID(kFirstId, false));
    // Nothing is registered under this ID in the fixture's registry, so there is nothing to make.
    EXPECT_FALSE(registry.createUnknownByClassID(kSecondId, true));
}

TEST_F(Registry, IsNotReferenceCountedButItsClonesAre)
{
    // Both calls answer a constant 1, so a registry that is a plain member or a local variable is
    // never deleted by a holder letting go.
    EXPECT_EQ(registry.addRef(), 1u);
    EXPECT_EQ(registry.release(), 1u);
    ASSERT_TRUE(registry.registerComponent("Cloned", "One", 1, &makeComponent, &kFirstId));
    RecordingListener listener;
    registry.addListener(&listener);

    const IPtr<CmObject> copy = registry.clone();
    auto* cloned = castObject<FComponentRegistry>(copy);
    ASSERT_NE(cloned, nullptr);
    // The registry reaches FUnknown through more than one base, so the cast names the path to
    // take.
    EXPECT_EQ(referenceCount(static_cast<CmObject*>(cloned)), 1);
    EXPECT_EQ(cloned->getDescription("Cloned", 0), registry.getDescription("Cloned", 0)) << "the same descriptions";
    // Registered in the clone alone: the original still counts one class, yet its listener hears
    // of it because the listeners were copied.
    ASSERT_TRUE(cloned->registerComponent("Cloned", "Two", 1, &makeComponent, &kSecondId));
    EXPECT_EQ(registry.countComponents("Cloned"), 1) << "lists of its own";
    EXPECT_EQ(listener.told, (std::vector<std::string> { "added Two" })) << "the same listeners";
    // Both registries know the listener by now, so it must be taken out of both before it goes out
    // of scope.
    registry.removeListener(&listener);
    cloned->removeListener(&listener);
}

TEST(FComponentRegistry, OtherModulesReachItThroughTheClassRegistryByTheFactoryId)
{
    ClassFactory* factory = ClassFactory::instance(true);
    ASSERT_NE(factory, nullptr);
    const IPtr<FUnknown> made = factory->createByClassId(IComponentFactory::iid);
    ASSERT_TRUE(made);
    // Compared through the IComponentFactory base, because another base of the same object may lie
    // at a different address. The class registry hands out the global registry itself and no new
    // object.
    EXPECT_EQ(made.get(), static_cast<FUnknown*>(static_cast<IComponentFactory*>(globalComponentRegistry())));

    // This cast down is valid because the pointer was made from the IComponentFactory base, as the
    // comparison above has shown.
    auto* componentFactory = static_cast<IComponentFactory*>(made.get());
    // Entered through the registry and read through the interface, so both must work on the same
    // lists.
    ASSERT_TRUE(globalComponentRegistry()->registerComponent("Factory View", "Made", 1, &makeComponent, &kFirstId));
    EXPECT_EQ(componentFactory->countComponents("Factory View"), 1);
    EXPECT_STREQ(componentFactory->getComponentName("Factory View", 0), "Made");
    FUnknown* instance = componentFactory->createComponent("Factory View", "made");
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(componentFactory->releaseComponent(instance), 0);
    EXPECT_EQ(componentFactory->registerFactory(nullptr, nullptr), 2) << "no module has the factory loaded";

    void* view = nullptr;
    // The result is untyped and its receiver will cast it straight to the interface, so it has to
    // be the address of that very base. The reference needs no giving back, since the registry is
    // not counted.
    ASSERT_EQ(globalComponentRegistry()->queryInterface(IComponentFactory::iid, &view), kResultOk);
    EXPECT_EQ(view, static_cast<void*>(componentFactory));
    EXPECT_TRUE(globalComponentRegistry()->isTypeOf("CmObject") && globalComponentRegistry()->isTypeOf("FObject"));
}

} // namespace
