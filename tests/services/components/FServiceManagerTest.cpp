/*
 * Exercises a service manager against the process-wide component registry, using small fake
 * services. A typical test registers classes under a category, adds that category to a manager,
 * starts and stops services, and compares two logs: what the services did, in g_events, and what
 * the manager reported, in a RecordingListener. The registry outlives each test, along with the
 * marks that failed starts leave in it, so a new test needs a category name and class IDs of its
 * own.
 */
#include "services/components/FServiceManager.h"

#include "services/components/FComponentRegistry.h"
#include "services/components/StandardPluginContext.h"

#include "attributes/preferences/FGlobalDefaultPool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the services did, in order: "init NAME", "terminate NAME".
std::vector<std::string> g_events;

// A service whose behaviour its class name chooses: "Bad..." fails to initialize with 7,
// "Stubborn..." refuses to terminate once.
class TestService : public FObject, public IPluginBase {
    DECLARE_FOBJECT_CLASS(TestService, FObject, "TestService")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    explicit TestService(std::string name)
        : m_name(std::move(name))
    { }

    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        // IPluginBase is tried first and the rest falls to FObject. Without this an instance would
        // offer no more than the plain FObject of makeObjectOnly, which the tests expect to be
        // marked unavailable.
        if (answerQuery<IPluginBase>(this, iid, object))
            return kResultOk;
        return FObject::queryInterface(iid, object);
    }
    ResultCode initialize(FUnknown* context) override
    {
        m_context = context;
        g_events.push_back("init " + m_name);
        // The prefix decides, so "Bad Saved" fails just as "Bad" does. The 7 comes back in the
        // listener's text as "failed Bad 7".
        return m_name.starts_with("Bad") ? 7 : kResultOk;
    }
    ResultCode terminate() override
    {
        g_events.push_back("terminate " + m_name);
        // The event is logged before this check, so a refused call shows up too: stopping a
        // Stubborn service twice logs "terminate" twice, with kResultFalse the first time and
        // kResultOk the second.
        if (m_name.starts_with("Stubborn") && !m_refused) {
            m_refused = true;
            return kResultFalse;
        }
        return kResultOk;
    }

    FUnknown* m_context = nullptr;

private:
    std::string m_name;
    bool m_refused = false;
};

FUnknown* makeService(FUnknown*, FComponentDescription* description)
{
    // TestService reaches FUnknown by way of both FObject and IPluginBase; the cast names the
    // IPluginBase side as the path to return.
    return static_cast<IPluginBase*>(new TestService(description->getName8()));
}

// An instance that is no service.
FUnknown* makeObjectOnly(FUnknown*, FComponentDescription*)
{
    // A plain FObject does not answer for IPluginBase, so creation succeeds but yields nothing
    // that could be initialized.
    return new FObject;
}

FUnknown* makeNothing(FUnknown*, FComponentDescription*)
{
    return nullptr;
}

class RecordingListener : public ComponentRegistry::IServiceManagerListener {
public:
    void serviceStarting(FComponentDescription* description) override
    {
        told.push_back(std::string("starting ") + description->getName8());
    }
    void serviceStarted(FComponentDescription* description) override
    {
        told.push_back(std::string("started ") + description->getName8());
    }
    void serviceFailed(FComponentDescription* description, std::int32_t result) override
    {
        told.push_back(std::string("failed ") + description->getName8() + " " + std::to_string(result));
    }
    std::vector<std::string> told;
};

// The number alone tells two classes apart, as the other three parts are fixed. The registry is
// shared, so a number must not be used by two tests.
FUID idOf(std::uint32_t number)
{
    return FUID(0x5E471CE0, 0, 0, number);
}

// Registers the named services in the category of the global registry with class IDs from first.
void registerServices(const char* category, std::uint32_t first, std::vector<const char*> names,
    FComponentDescription::CreateFunction create = &makeService)
{
    for (const char* name : names) {
        // IDs follow the order of the names: first = 100 with "Good", "Bad" gives Good 100 and Bad
        // 101.
        const FUID classId = idOf(first++);
        // A failed ASSERT here leaves this helper but not the calling test, which goes on and
        // fails at its later checks.
        ASSERT_TRUE(globalComponentRegistry()->registerComponent(category, name, 1, create, &classId));
    }
}

class ServiceManager : public testing::Test {
protected:
    void SetUp() override { g_events.clear(); }
    // With false the manager starts without the "Service" category, so a test serves just what it
    // adds. The listener is declared after it and thus destroyed first, which is why tests that
    // add the listener remove it before they end.
    FServiceManager manager { false };
    RecordingListener listener;
};

TEST_F(ServiceManager, AFailingServiceIsReportedItsClassMarkedAndLeftOutNextTime)
{
    registerServices("Failing Services", 100, { "Good", "Bad" });
    manager.addCategory("Failing Services", nullptr);
    manager.addListener(&listener);

    EXPECT_EQ(manager.startServices(), 1);
    // Good is registered first, yet Bad is expected to start first: the order fits the names, not
    // the registration.
    EXPECT_EQ(
        listener.told, (std::vector<std::string> { "starting Bad", "failed Bad 7", "starting Good", "started Good" }));
    // A service whose initialize fails is still terminated, before the next one starts.
    EXPECT_EQ(g_events, (std::vector<std::string> { "init Bad", "terminate Bad", "init Good" }));
    EXPECT_FALSE(globalComponentRegistry()->isAvailable(idOf(101)));
    EXPECT_TRUE(globalComponentRegistry()->isAvailable(idOf(100)));
    ASSERT_NE(manager.getService(idOf(100)), nullptr);
    EXPECT_EQ(manager.getService(idOf(101)), nullptr);

    EXPECT_TRUE(manager.stopServices());
    listener.told.clear();
    // Bad is still registered, but its mark in the registry keeps it from being tried: not even
    // "starting Bad" is reported.
    EXPECT_EQ(manager.startServices(), 1);
    EXPECT_EQ(listener.told, (std::vector<std::string> { "starting Good", "started Good" }));
    manager.removeListener(&listener);
}

TEST_F(ServiceManager, ClassesWithoutAServiceAreMarkedWithoutTellingListeners)
{
    registerServices("Silent Failures", 200, { "Object Only" }, &makeObjectOnly);
    registerServices("Silent Failures", 201, { "Nothing" }, &makeNothing);
    manager.addCategory("Silent Failures", nullptr);
    manager.addListener(&listener);

    EXPECT_EQ(manager.startServices(), 0);
    // Listeners hear nothing, not even "starting", when creation gives no usable service. In the
    // test above, by contrast, the service existed and its initialize failed.
    EXPECT_TRUE(listener.told.empty());
    EXPECT_FALSE(globalComponentRegistry()->isAvailable(idOf(200)));
    EXPECT_FALSE(globalComponentRegistry()->isAvailable(idOf(201)));
    manager.removeListener(&listener);
}

TEST_F(ServiceManager, StopsServicesInReverseOrderOfStart)
{
    registerServices("Ordered Services", 300, { "A", "B", "C" });
    manager.addCategory("Ordered Services", nullptr);
    ASSERT_EQ(manager.startServices(), 3);
    // Drops the three "init" events, so that the comparison below sees the terminations alone.
    g_events.clear();

    EXPECT_TRUE(manager.stopServices());
    EXPECT_EQ(g_events, (std::vector<std::string> { "terminate C", "terminate B", "terminate A" }));
    EXPECT_EQ(manager.countServices(), 0);
}

TEST_F(ServiceManager, StartsAndStopsOneServiceByClassId)
{
    registerServices("Single Services", 400, { "One" });
    // This class is registered too, but its category is not added to the manager, which is what
    // the startService(idOf(401)) check needs.
    registerServices("Unserved Services", 401, { "Elsewhere" });
    FObject context;
    manager.addCategory("Single Services", &context);

    ASSERT_TRUE(manager.startService(idOf(400)));
    // The downcast holds because makeService created the instance behind this ID.
    auto* running = static_cast<TestService*>(manager.getService(idOf(400)));
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->m_context, static_cast<FUnknown*>(&context)) << "the category's context";
    EXPECT_FALSE(manager.startService(idOf(400))) << "it runs already";
    EXPECT_EQ(g_events, (std::vector<std::string> { "init One" })) << "nothing started twice";
    EXPECT_FALSE(manager.startService(idOf(401))) << "its category is not served";
    EXPECT_FALSE(manager.startService(idOf(999))) << "no such class";

    EXPECT_TRUE(manager.stopService(idOf(400)));
    EXPECT_EQ(manager.getService(idOf(400)), nullptr);
    EXPECT_FALSE(manager.stopService(idOf(400)));
    EXPECT_EQ(g_events, (std::vector<std::string> { "init One", "terminate One" }));
}

TEST_F(ServiceManager, AServiceThatRefusesToTerminateKeepsRunning)
{
    registerServices("Stubborn Services", 500, { "Stubborn" });
    manager.addCategory("Stubborn Services", nullptr);
    ASSERT_TRUE(manager.startService(idOf(500)));

    EXPECT_FALSE(manager.stopService(idOf(500)));
    // A refusal must not lose the service: it stays listed, so the second stopService can reach it
    // and succeed.
    EXPECT_NE(manager.getService(idOf(500)), nullptr);
    EXPECT_TRUE(manager.stopService(idOf(500)));
    EXPECT_EQ(g_events, (std::vector<std::string> { "init Stubborn", "terminate Stubborn", "terminate Stubborn" }));
}

TEST_F(ServiceManager, ServicesStillRunningAreTerminatedWhenTheManagerGoes)
{
    registerServices("Left Running", 600, { "First", "Second" });
    {
        // The inner scope ends both managers before the events are compared. The copy, declared
        // last, goes first and then local; although both held the two services, each is expected
        // to be terminated once, and in reverse order of start.
        FServiceManager local(false);
        local.addCategory("Left Running", nullptr);
        ASSERT_EQ(local.startServices(), 2);
        const IPtr<CmObject> copy = local.clone();
        EXPECT_EQ(castObject<FServiceManager>(copy)->countServices(), 2) << "the copy shares the records";
    }
    EXPECT_EQ(
        g_events, (std::vector<std::string> { "init First", "init Second", "terminate Second", "terminate First" }));
}

TEST(FServiceManager, CategoriesKeepTheirContextUnlessGivenANewOne)
{
    FServiceManager manager(true);
    FUnknown* pluginContext = StandardPluginContext::getContext();
    ASSERT_EQ(manager.getCategories().size(), 1u);
    EXPECT_EQ(manager.getCategories()[0].name, "Service");
    EXPECT_EQ(manager.getCategories()[0].context, pluginContext);

    // A null context on a known category leaves its context alone, while a non-null one replaces
    // it. For a new category, such as "service" below, null means the standard plug-in context.
    manager.addCategory("Service", nullptr);
    EXPECT_EQ(manager.getCategories()[0].context, pluginContext);
    FObject context;
    manager.addCategory("Service", &context);
    EXPECT_EQ(manager.getCategories()[0].context, static_cast<FUnknown*>(&context));
    manager.addCategory("service", nullptr);
    ASSERT_EQ(manager.getCategories().size(), 2u) << "names keep their case";
    EXPECT_EQ(manager.getCategories()[1].context, pluginContext);
}

TEST(FServiceManager, SavesTheAvailabilityOfEveryServedCategory)
{
    registerServices("Saved Services", 700, { "Bad Saved" });
    FServiceManager manager(false);
    manager.addCategory("Saved Services", nullptr);
    // "Bad Saved" fails to initialize, which marks its class unavailable; that mark is what gets
    // saved as 0.
    EXPECT_EQ(manager.startServices(), 0);
    manager.saveAvailability();
    // Starting from -1 shows that the 0 checked below was really read from the pool. The key is
    // the class ID as text, under a path that contains the category name.
    std::int32_t stored = -1;
    char classIdText[FUID::kPlainTextSize];
    idOf(700).toString(classIdText);
    ASSERT_TRUE(
        FGlobalDefaultPool::instance()->getInt("Components\\Category Saved Services\\Available", classIdText, &stored));
    EXPECT_EQ(stored, 0);
}

TEST(FServiceManager, TheGlobalManagerIsMadeOnce)
{
    // Relies on no earlier code in the same process having made the global manager: one made with
    // true would already have a category, and the last check would fail.
    FServiceManager* made = FServiceManager::createGlobal(false);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(globalServiceManager(), made);
    EXPECT_EQ(FServiceManager::createGlobal(true), made);
    EXPECT_TRUE(made->getCategories().empty()) << "the second call changed nothing";
}

} // namespace
