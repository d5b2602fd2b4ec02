/*
 * Exercises how a host wrapper registers with the host's update handler and passes messages on to
 * its dependents. The fixture puts a fake handler in place, TestWrapper supplies the host object,
 * and LoggingDependent turns what it is told into text the tests compare. Messages come in through
 * the handler's triggerUpdates or by a direct call to the wrapper's update. The handler and the
 * attached count are shared by the whole process, so the fixture clears both after a test.
 */
#include "plugin/FHostClassWrapper.h"

#include "core/base/IPtr.h"
#include "plugin/HostServices.h"
#include "tests/plugin/support/FakeHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace RemoteVUX;
using PluginTest::FakeUpdateHandler;

// A wrapper of one host object (any FObject here).
class TestWrapper final : public FHostClassWrapper {
public:
    explicit TestWrapper(FUnknown* hostObject)
        : m_hostObject(hostObject)
    { }
    // Detaches here because the overrides below and m_hostObject still exist at this point; a
    // virtual call made from the base destructor would no longer reach them.
    ~TestWrapper() override { detachFromHost(); }

    FUnknown* getHostObject() override { return m_hostObject.get(); }
    // After releaseHostObject the held pointer is null, so without the first check a null argument
    // would count as a match.
    bool isHostObject(FUnknown* changed) override { return changed && changed == m_hostObject.get(); }
    void releaseHostObject() override { m_hostObject = nullptr; }

private:
    IPtr<FUnknown> m_hostObject;
};

// A dependent that notes each message in a shared log and, unless told to stay, removes itself
// when its host object goes.
class LoggingDependent final : public FObject {
public:
    // The log and the wrapper are only referred to, so both must outlive the dependent; the tests
    // declare them first.
    LoggingDependent(std::string name, std::vector<std::string>& log, FHostClassWrapper* wrapper, bool stays = false)
        : m_name(std::move(name))
        , m_log(log)
        , m_wrapper(wrapper)
        , m_stays(stays)
    { }
    void update(FUnknown*, std::int32_t message) override
    {
        m_log.push_back(m_name + ":" + std::to_string(message));
        // Whatever is not kMessageChanged counts as the object going. The removal happens inside
        // the wrapper's own notification, so its walk over the dependents has to cope with a list
        // that shrinks under it.
        if (message != kMessageChanged && !m_stays)
            m_wrapper->removeHostDependent(this);
    }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    FHostClassWrapper* m_wrapper;
    bool m_stays;
};

class FHostClassWrapperTest : public ::testing::Test {
protected:
    void SetUp() override { setHostUpdateHandler(m_handler); }
    // The order matters: wrappers unregister while the handler is still installed, then it is
    // uninstalled, and the fixture's reference is dropped last.
    void TearDown() override
    {
        FHostClassWrapper::detachAll();
        setHostUpdateHandler(nullptr);
        m_handler->release();
    }

    FakeUpdateHandler* m_handler = new FakeUpdateHandler;
    IPtr<FObject> m_hostObject = makeObject<FObject>();
};

TEST_F(FHostClassWrapperTest, AttachingTwiceRegistersOnce)
{
    auto wrapper = makeObject<TestWrapper>(m_hostObject.get());
    wrapper->attachToHost(m_hostObject.get());
    wrapper->attachToHost(m_hostObject.get());
    EXPECT_TRUE(wrapper->isAttached());
    // The second attach to the same object must add neither a registration nor an entry to the
    // attached count.
    EXPECT_EQ(m_handler->registrationsOf(wrapper.get()), 1u);
    EXPECT_EQ(FHostClassWrapper::attachedCount(), 1u);
    wrapper->detachFromHost();
    EXPECT_EQ(m_handler->registrations(), 0u);
    EXPECT_EQ(FHostClassWrapper::attachedCount(), 0u);

    // A null host object is never attached.
    auto empty = makeObject<TestWrapper>(nullptr);
    empty->attachToHost(nullptr);
    EXPECT_FALSE(empty->isAttached());
}

TEST_F(FHostClassWrapperTest, GoingAwayTellsEachDependentOnceLastFirstThenLetsGo)
{
    // In the first round the dependents remove themselves; in the second one stays, and the
    // wrapper must still let go of its host object and registration.
    for (bool secondStays : { false, true }) {
        SCOPED_TRACE(secondStays ? "the second dependent stays registered" : "every dependent removes itself");
        auto hostObject = makeObject<FObject>();
        auto wrapper = makeObject<TestWrapper>(hostObject.get());
        std::vector<std::string> log;
        LoggingDependent first("first", log, wrapper.get());
        LoggingDependent second("second", log, wrapper.get(), secondStays);
        LoggingDependent third("third", log, wrapper.get());
        wrapper->addHostDependent(&first);
        wrapper->addHostDependent(&second);
        wrapper->addHostDependent(&third);
        // Nothing called attachToHost: adding a dependent attached the wrapper, and three
        // dependents share one registration.
        EXPECT_EQ(m_handler->registrationsOf(wrapper.get()), 1u);

        EXPECT_EQ(m_handler->triggerUpdates(hostObject.get(), IDependent::kMessageWillDestroy), kResultOk);
        // Added as first, second, third and told in reverse. One entry per name shows that a
        // removal in mid-walk neither skips nor repeats a neighbour.
        EXPECT_EQ(log, (std::vector<std::string> { "third:3", "second:3", "first:3" }));
        EXPECT_FALSE(wrapper->isAttached());
        EXPECT_EQ(wrapper->getHostObject(), nullptr);
        EXPECT_EQ(m_handler->registrations(), 0u);
        EXPECT_EQ(FHostClassWrapper::attachedCount(), 0u);
        // The host object is already gone here; the call must be harmless whether the dependent
        // removed itself before (first round) or not (second round).
        wrapper->removeHostDependent(&second);
    }
}

TEST_F(FHostClassWrapperTest, ChangesReachTheDependentsOfTheWrappedObjectOnly)
{
    auto wrapper = makeObject<TestWrapper>(m_hostObject.get());
    std::vector<std::string> log;
    LoggingDependent first("first", log, wrapper.get());
    LoggingDependent second("second", log, wrapper.get());
    wrapper->addHostDependent(&first);
    wrapper->addHostDependent(&second);

    auto other = makeObject<FObject>();
    // Calls the wrapper directly, past the handler, with an object it does not hold. Even the
    // destroyed message must then leave it attached.
    wrapper->update(other.get(), IDependent::kMessageChanged);
    wrapper->update(other.get(), IDependent::kMessageDestroyed);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(wrapper->isAttached());

    wrapper->update(m_hostObject.get(), IDependent::kMessageChanged);
    EXPECT_EQ(log, (std::vector<std::string> { "second:1", "first:1" }));
    EXPECT_TRUE(wrapper->isAttached());
    // Removing an absent dependent changes nothing; the wrapper stays attached without dependents.
    wrapper->removeHostDependent(&first);
    wrapper->removeHostDependent(&first);
    wrapper->removeHostDependent(&second);
    EXPECT_TRUE(wrapper->isAttached());
    // Losing the last dependent did not detach the wrapper, so the test does it explicitly.
    wrapper->detachFromHost();
}

TEST_F(FHostClassWrapperTest, DetachAllUnregistersEveryAttachedWrapper)
{
    std::vector<IPtr<FObject>> hostObjects;
    std::vector<IPtr<TestWrapper>> wrappers;
    // One host object per wrapper, kept alive by the vector, so five wrappers give five separate
    // registrations.
    for (int i = 0; i < 5; ++i) {
        hostObjects.push_back(makeObject<FObject>());
        wrappers.push_back(makeObject<TestWrapper>(hostObjects.back().get()));
        wrappers.back()->attachToHost(hostObjects.back().get());
    }
    ASSERT_EQ(FHostClassWrapper::attachedCount(), 5u);
    ASSERT_EQ(m_handler->registrations(), 5u);
    FHostClassWrapper::detachAll();
    EXPECT_EQ(FHostClassWrapper::attachedCount(), 0u);
    EXPECT_EQ(m_handler->registrations(), 0u);
    for (const auto& wrapper : wrappers)
        EXPECT_FALSE(wrapper->isAttached());
}

} // namespace
