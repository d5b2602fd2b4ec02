#include "project/devices/IDevice2Impl.h"
#include "host/HostContext.h"
#include "host/HostDevices.h"
#include "objects/CmArray.h"
#include "plugin/HostServices.h"
#include "plugin/IProjectModel.h"
#include "project/devices/IDeviceListImpl.h"
#include "project/meters/MeterValueImpl.h"
#include "tests/project/support/ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ProjectTest;
using RemoteVUX::IDevice2Impl;
using RemoteVUX::IDeviceListImpl;

namespace {

// The stand-in host's context with its sample device tree; its update handler is the device's.
class DeviceAdapters : public ::testing::Test {
protected:
    void SetUp() override { RemoteVUX::setHostUpdateHandler(&m_host->getUpdateHandler()); }
    // Runs before the members are destroyed, so the wrappers are detached while the host context
    // and its update handler still exist.
    void TearDown() override
    {
        RemoteVUX::FHostClassWrapper::detachAll();
        RemoteVUX::setHostUpdateHandler(nullptr);
    }

    // A negative child picks the top-level device itself; otherwise child is an index among its
    // children, so (0, 2) is the mixer's third slot.
    HostDevice* hostDevice(std::int32_t top, std::int32_t child = -1)
    {
        auto* device = static_cast<HostDevice*>(static_cast<IHostDevice*>(m_tree->topLevel().at(top).get()));
        return child < 0 ? device : static_cast<HostDevice*>(static_cast<IHostDevice*>(device->getChild(child)));
    }
    // Makes a separate adapter at every call, even for the same device; the removal test relies on
    // this to have two adapters on one device.
    IPtr<IDevice2Impl> adapter(std::int32_t top, std::int32_t child = -1)
    {
        return makeObject<IDevice2Impl>(static_cast<IHostDevice*>(hostDevice(top, child)));
    }
    // Calls the adapter the way a client's request does, by method number. A refused call is
    // reported but doesn't stop the test, so refusals are tested with invoke directly. The reply
    // lives in the returned message: keep the message in a variable while using an object taken
    // from it.
    IPtr<Remote::DispatchMessage> run(
        IDevice2Impl& device, std::int32_t method, std::vector<IPtr<CmVariant>> arguments = {})
    {
        IPtr<Remote::DispatchMessage> message = call(RemoteVUX::IDevice2::iid, method, std::move(arguments));
        EXPECT_EQ(device.invoke(*message), Remote::kDispatchOk) << "method " << method;
        return message;
    }
    // The device adapter a reply holds, or null.
    static IDevice2Impl* deviceOf(Remote::DispatchMessage& message)
    {
        CmVariant* value = message.peekReturnValue();
        return value ? castObject<IDevice2Impl>(value->getObject()) : nullptr;
    }

    // Declared before m_tree, whose initializer calls it.
    HostRef<HostContext> m_host = HostRef<HostContext>::adopt(new HostContext(nullptr, {}));
    std::shared_ptr<HostDeviceTree> m_tree = m_host->getDevices();
};

} // namespace

TEST(DevicePaths, BackslashesAreWrittenAsAWordAndReadBack)
{
    struct Case {
        const char* host;
        const char* client;
    };
    // Each pair is checked in both directions. "&back\" is the tricky one: its leading "&back" is
    // not the whole word, so it has to survive both ways next to a real "&backslash".
    const Case cases[] = {
        { "a\\b", "a&backslashb" },
        { "\\\\", "&backslash&backslash" },
        { "Mixer/Channel 1", "Mixer/Channel 1" },
        { "&back\\", "&back&backslash" },
        { "", "" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IDevice2Impl::escapePath(c.host), c.client) << c.host;
        EXPECT_EQ(IDevice2Impl::unescapeName(c.client), c.host) << c.client;
    }
    // Nine of the word's ten characters at the very end of the text: the search must not match a
    // part or read past the end.
    EXPECT_EQ(IDevice2Impl::unescapeName("&backslas"), "&backslas") << "a cut word stays";
    EXPECT_EQ(IDevice2Impl::unescapeName("&BACKSLASH"), "&BACKSLASH") << "the word is exact";
}

TEST_F(DeviceAdapters, WithoutHostDeviceEveryMethodAnswersEmptyAndTheHostIsNotCalled)
{
    // A host object that is no device has to behave like null: the adapter stays unattached
    // instead of taking it for a device.
    HostRef<HostMeter> notADevice = HostRef<HostMeter>::adopt(new HostMeter);
    for (FUnknown* object : { static_cast<FUnknown*>(nullptr), static_cast<FUnknown*>(notADevice.get()) }) {
        auto device = makeObject<IDevice2Impl>(object);
        EXPECT_FALSE(device->isAttached());
        struct Case {
            std::int32_t method;
            std::vector<IPtr<CmVariant>> arguments;
            bool integer;
        };
        // Covers methods 0 to 13 with the argument count each expects, since a wrong count would
        // be refused before the empty answer is reached. The flag separates replies of integer 0
        // from replies holding a null object.
        std::vector<Case> cases;
        cases.push_back({ 0, {}, false });
        cases.push_back({ 1, {}, false });
        cases.push_back({ 2, {}, true });
        cases.push_back({ 3, { number(0) }, true });
        cases.push_back({ 4, { number(0) }, false });
        cases.push_back({ 5, { text("volume") }, false });
        cases.push_back({ 6, { number(0) }, false });
        cases.push_back({ 7, {}, true });
        cases.push_back({ 8, { number(0) }, false });
        cases.push_back({ 9, {}, false });
        cases.push_back({ 10, { number(0), number(0) }, false });
        cases.push_back({ 11, {}, false });
        cases.push_back({ 12, { text("Channel 1") }, false });
        cases.push_back({ 13, {}, false });
        for (Case& c : cases) {
            IPtr<Remote::DispatchMessage> message = run(*device, c.method, std::move(c.arguments));
            CmVariant* value = message->peekReturnValue();
            // Even an empty answer puts a value in the reply; a reply with no value at all is a
            // failure here.
            ASSERT_NE(value, nullptr) << c.method;
            if (c.integer)
                EXPECT_EQ(value->getInt(), 0) << c.method;
            else
                EXPECT_EQ(value->getObject(), nullptr) << c.method;
        }
    }
    EXPECT_TRUE(m_tree->logLines().empty());
}

TEST_F(DeviceAdapters, DispatchRefusesWrongCountsMethodsAndInterfaces)
{
    IPtr<IDevice2Impl> mixer = adapter(0);
    // Method 8 takes one index, so a second argument gives the wrong-arguments code. The two calls
    // after it get the not-handled code instead: 14 is one past the last method, and method 0
    // belongs to another interface there.
    IPtr<Remote::DispatchMessage> tooMany = call(RemoteVUX::IDevice2::iid, 8, { number(0), number(1) });
    EXPECT_EQ(mixer->invoke(*tooMany), Remote::kDispatchWrongArguments);
    IPtr<Remote::DispatchMessage> unknown = call(RemoteVUX::IDevice2::iid, 14);
    EXPECT_EQ(mixer->invoke(*unknown), Remote::kDispatchNotHandled);
    IPtr<Remote::DispatchMessage> otherInterface = call(RemoteVUX::IDeviceList::iid, 0);
    EXPECT_EQ(mixer->invoke(*otherInterface), Remote::kDispatchNotHandled);
}

TEST_F(DeviceAdapters, TextsComeFromTheHost)
{
    IPtr<IDevice2Impl> mixer = adapter(0);
    EXPECT_EQ(textOf(*run(*mixer, 0)), "Mixer");
    EXPECT_EQ(textOf(*run(*mixer, 1)), "Main Mixer");
    EXPECT_EQ(textOf(*run(*mixer, 4, { number(1) })), "Right");
    EXPECT_EQ(textOf(*run(*mixer, 9)), "Mixer");
    EXPECT_EQ(textOf(*run(*mixer, 10, { number(-3), number(7) })), "Mixer -3,7") << "the integers pass in order";
    EXPECT_EQ(run(*mixer, 2)->peekReturnValue()->getInt(), 1);
    EXPECT_EQ(run(*mixer, 3, { number(2) })->peekReturnValue()->getInt(), 3) << "the third child's number";
    IPtr<IDevice2Impl> child = adapter(1, 0);
    // Escaping applies to the path but not to the name: the devices a\b and x\y give a path whose
    // separator slash stays and whose backslashes become words, while the name below keeps its
    // backslash.
    EXPECT_EQ(textOf(*run(*child, 9)), "a&backslashb/x&backslashy");
    EXPECT_EQ(textOf(*run(*child, 0)), "x\\y") << "a name is the host's as it is";
}

TEST_F(DeviceAdapters, FindChildComparesExactlyAndTakesTheLowerIndex)
{
    IPtr<IDevice2Impl> slashed = adapter(1);
    struct Case {
        const char* name;
        std::int32_t number; // 0: not found
    };
    // The escaped and the plain spelling both find device 5, so a client can send back a name cut
    // from a path. Names differing in case don't match, and "Dup" gives 6, the lower of the equal
    // names.
    const Case cases[] = {
        { "x&backslashy", 5 },
        { "x\\y", 5 },
        { "X&backslashy", 0 },
        { "CASE", 0 },
        { "case", 8 },
        { "Dup", 6 },
        { "dup", 0 },
        { "", 0 },
    };
    for (const Case& c : cases) {
        IPtr<Remote::DispatchMessage> found = run(*slashed, 12, { text(c.name) });
        IDevice2Impl* device = deviceOf(*found);
        if (c.number == 0) {
            EXPECT_EQ(device, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(device, nullptr) << c.name;
        EXPECT_EQ(device->getNumber(), c.number) << c.name;
    }
    // An argument of the wrong type is not turned into text; the call still succeeds and answers
    // null.
    EXPECT_EQ(deviceOf(*run(*slashed, 12, { number(5) })), nullptr) << "a number is no name";
    EXPECT_EQ(deviceOf(*run(*slashed, 12, { none() })), nullptr);
}

TEST_F(DeviceAdapters, ChildrenAreReusedPerClientNode)
{
    const CmUID clientA = RemoteTest::newNodeID();
    const CmUID clientB = RemoteTest::newNodeID();
    // Two adapters on the same mixer, told apart by their owner node alone, so a difference in the
    // children they hand out comes from the client.
    IPtr<IDevice2Impl> ofA = adapter(0);
    ofA->setOwnerNode(clientA);
    IPtr<IDevice2Impl> ofB = adapter(0);
    ofB->setOwnerNode(clientB);

    // Kept to the end of the test so that the child taken from it stays alive while later replies
    // are compared with it.
    IPtr<Remote::DispatchMessage> first = run(*ofA, 8, { number(0) });
    IDevice2Impl* child = deviceOf(*first);
    ASSERT_NE(child, nullptr);
    child->setOwnerNode(clientA); // as the reply hands it to client A
    EXPECT_EQ(deviceOf(*run(*ofA, 8, { number(0) })), child) << "the same client gets the same adapter";
    EXPECT_EQ(deviceOf(*run(*ofA, 12, { text("Channel 1") })), child) << "found by name too";
    IDevice2Impl* ofOther = deviceOf(*run(*ofB, 8, { number(0) }));
    ASSERT_NE(ofOther, nullptr);
    EXPECT_NE(ofOther, child) << "another client gets its own";

    IPtr<Remote::DispatchMessage> all = run(*ofA, 11);
    auto* children = returned<CmArray>(*all);
    ASSERT_NE(children, nullptr);
    ASSERT_EQ(children->count(), 2) << "the empty second slot is left out";
    // The array hands out CmObject pointers, so the child is cast to the same base before the
    // addresses are compared.
    EXPECT_EQ(children->at(0), static_cast<CmObject*>(child));
    EXPECT_EQ(castObject<IDevice2Impl>(children->at(1))->getNumber(), 3) << "the third child";
}

TEST_F(DeviceAdapters, TheDeviceListMakesANewAdapterForEveryCall)
{
    auto list = makeObject<IDeviceListImpl>(static_cast<IHostClasses*>(m_host.get()));
    ASSERT_TRUE(list->hasHostList());
    EXPECT_EQ(list->getDeviceCount(), 2);
    // The list's getters hand over a reference, which adopt takes without adding another.
    auto first = IPtr<RemoteVUX::IDevice2>::adopt(list->getDevice(0));
    auto second = IPtr<RemoteVUX::IDevice2>::adopt(list->getDevice(0));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    auto named = IPtr<RemoteVUX::IDevice2>::adopt(list->getDeviceFor(makeObject<CmString>("a\\b").get(), 0));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->getNumber(), 4);

    // A number in place of the text is answered with 0 and a success code, unlike a wrong argument
    // count. The call counter then proves that the host was not asked, and the same method with a
    // text raises it to 1.
    IPtr<Remote::DispatchMessage> asNumber = call(RemoteVUX::IDeviceList::iid, 2, { number(5) });
    ASSERT_EQ(list->invoke(*asNumber), Remote::kDispatchOk);
    EXPECT_EQ(asNumber->peekReturnValue()->getInt(), 0);
    EXPECT_EQ(m_tree->numberForCalls(), 0) << "a number where a text belongs never reaches the host";
    IPtr<Remote::DispatchMessage> asText = call(RemoteVUX::IDeviceList::iid, 2, { text("a\\b") });
    ASSERT_EQ(list->invoke(*asText), Remote::kDispatchOk);
    EXPECT_EQ(asText->peekReturnValue()->getInt(), 4);
    EXPECT_EQ(m_tree->numberForCalls(), 1);
}

TEST_F(DeviceAdapters, WithoutTheHostsListTheDeviceListAnswersEmpty)
{
    // Null instead of host classes leaves the list without a source; counts and numbers then come
    // back as 0 and devices as null.
    auto list = makeObject<IDeviceListImpl>(nullptr);
    EXPECT_FALSE(list->hasHostList());
    EXPECT_EQ(list->getDeviceCount(), 0);
    EXPECT_EQ(list->getDevice(0), nullptr);
    EXPECT_EQ(list->getNumberFor(makeObject<CmString>("Mixer").get()), 0);
    EXPECT_EQ(list->getDeviceFor(makeObject<CmString>("Mixer").get(), 0), nullptr);
}

TEST_F(DeviceAdapters, IndicesTheHostLacksNeverReachIt)
{
    auto list = makeObject<IDeviceListImpl>(static_cast<IHostClasses*>(m_host.get()));
    IPtr<IDevice2Impl> mixer = adapter(0);
    // The list has two devices and the mixer three child slots, so 2 is out of range for the list
    // but valid for the mixer. The others lie outside both: just below zero, far above, one past
    // the mixer's last slot, and the smallest integer.
    const std::int32_t indices[] = { -1, 1 << 30, 3, 2, std::numeric_limits<std::int32_t>::min() };
    for (const std::int32_t index : indices) {
        EXPECT_EQ(list->getDevice(index), nullptr) << index;
        EXPECT_EQ(list->getDeviceFor(makeObject<CmString>("Mixer").get(), index), nullptr) << index;
        IPtr<Remote::DispatchMessage> child = run(*mixer, 8, { number(index) });
        if (index == 2) {
            EXPECT_NE(deviceOf(*child), nullptr) << "the last child is there";
        } else {
            EXPECT_EQ(deviceOf(*child), nullptr) << index;
        }
        if (index < 0) {
            EXPECT_EQ(mixer->getValueAt(index), nullptr) << index;
        }
    }
    // An empty log means the adapters turned these indices away themselves. The front line is read
    // just when the check fails, when the log has one.
    EXPECT_TRUE(m_tree->logLines().empty()) << m_tree->logLines().front();
}

TEST_F(DeviceAdapters, ValuesAreNewValueAdaptersOnTheHostsValues)
{
    IPtr<IDevice2Impl> mixer = adapter(0);
    auto byName = IPtr<RemoteVUX::IValue2>::adopt(mixer->getValue(makeObject<CmString>("volume").get()));
    auto byIndex = IPtr<RemoteVUX::IValue2>::adopt(mixer->getValueAt(0));
    ASSERT_TRUE(byName && byIndex);
    // Two lookups of one value give two adapters, unlike children, which are reused per client.
    // Both point at the same host value, as the comparison of host objects below shows.
    EXPECT_NE(byName.get(), byIndex.get()) << "never reused";
    auto* first = castObject<RemoteVUX::IValue2Impl>(byName.get());
    auto* second = castObject<RemoteVUX::IValue2Impl>(byIndex.get());
    ASSERT_TRUE(first && second) << "plain value adapters: the host's value is no time";
    ASSERT_NE(first->getHostObject(), nullptr);
    EXPECT_EQ(first->getHostObject(), second->getHostObject()) << "one host value behind both";
    EXPECT_DOUBLE_EQ(byIndex->getMaxFloat(), 1.0);
    // An unknown name and an index past the device's value both answer null.
    EXPECT_EQ(mixer->getValue(makeObject<CmString>("pan").get()), nullptr);
    EXPECT_EQ(mixer->getValueAt(1), nullptr);
}

TEST_F(DeviceAdapters, MetersAreMeterValuesOnTheOwnScale)
{
    // A precondition for the positions expected below: with host classes set, the scale could come
    // from elsewhere and the numbers would differ.
    EXPECT_EQ(RemoteVUX::hostClasses(), nullptr) << "no host classes: the own scale serves";
    IPtr<IDevice2Impl> mixer = adapter(0);
    // The three devices here show three distinct answers: a meter list with nothing in it gives an
    // empty array, one with two meters gives two entries, and a device without a meter entry gives
    // null.
    IPtr<Remote::DispatchMessage> none = run(*mixer, 13);
    auto* empty = returned<CmArray>(*none);
    ASSERT_NE(empty, nullptr) << "a meter list without meters gives an empty list";
    EXPECT_EQ(empty->count(), 0);

    IPtr<IDevice2Impl> first = adapter(0, 0);
    IPtr<Remote::DispatchMessage> two = run(*first, 13);
    auto* meters = returned<CmArray>(*two);
    ASSERT_NE(meters, nullptr);
    ASSERT_EQ(meters->count(), 2);
    const double expected[] = { 0.924186, 0.0 };
    for (std::int32_t at = 0; at < 2; ++at) {
        auto* meter = castObject<RemoteVUX::MeterValueImpl>(meters->at(at));
        ASSERT_NE(meter, nullptr) << at;
        IPtr<Remote::DispatchMessage> position = call(RemoteVUX::IValue2::iid, 22);
        ASSERT_EQ(meter->invoke(*position), Remote::kDispatchOk);
        // The tolerance fits the six decimals given in the expected values.
        EXPECT_NEAR(position->peekReturnValue()->getFloat(), expected[at], 1e-6) << at;
    }
    IPtr<IDevice2Impl> second = adapter(0, 2);
    EXPECT_EQ(run(*second, 13)->peekReturnValue()->getObject(), nullptr) << "no meter entry: null";
}

TEST_F(DeviceAdapters, ARemovedDeviceAnswersEmptyThroughItsAdapters)
{
    IPtr<IDevice2Impl> mixer = adapter(0);
    IPtr<IDevice2Impl> child = adapter(0, 0);
    IPtr<IDevice2Impl> again = adapter(0, 0);
    ASSERT_TRUE(child->isAttached());
    HostRef<HostDevice> held;
    {
        HostDevice* device = hostDevice(0, 0);
        // adopt takes over a reference without adding one, so it is added first; otherwise
        // releasing held would drop a reference that belongs to the tree.
        device->addRef();
        held = HostRef<HostDevice>::adopt(device); // to see it marked, not to keep it for the adapters
    }
    ASSERT_TRUE(m_tree->remove("Mixer/Channel 1"));
    EXPECT_TRUE(held->isRemoved());
    // Two adapters on the same device must both let go of it, not just the first one found.
    for (IDevice2Impl* gone : { child.get(), again.get() }) {
        EXPECT_FALSE(gone->isAttached());
        EXPECT_EQ(gone->getHostObject(), nullptr);
        EXPECT_EQ(textOf(*run(*gone, 0)), "<null>");
        EXPECT_EQ(run(*gone, 7)->peekReturnValue()->getInt(), 0);
        EXPECT_EQ(textOf(*run(*gone, 9)), "<null>");
        EXPECT_EQ(run(*gone, 13)->peekReturnValue()->getObject(), nullptr);
    }
    // Calling an adapter again after this shows that it kept no pointer to the freed device.
    held = HostRef<HostDevice>(); // the last reference: the host's device is freed now
    EXPECT_EQ(textOf(*run(*child, 0)), "<null>");
    // Three slots became two; the empty slot still counts, though the list of children leaves it
    // out.
    EXPECT_EQ(mixer->getChildCount(), 2);
    EXPECT_EQ(textOf(*run(*mixer, 9)), "Mixer") << "the rest of the tree stays";
    // The path is gone from the tree, so a second removal finds nothing and reports false.
    EXPECT_FALSE(m_tree->remove("Mixer/Channel 1"));
}

// The device list is one of the project model's root classes; the model makes no other here.
TEST(DeviceList, IsARootClassOfTheProjectModel)
{
    RemoteVUX::IProjectModel* model = RemoteVUX::projectModel();
    ASSERT_NE(model, nullptr);
    // Runs without the fixture, so no host context is set up; the model still makes the list,
    // which then has no host list behind it.
    auto made = IPtr<FUnknown>::adopt(model->createRootObject(RemoteVUX::IDeviceList::iid, nullptr));
    ASSERT_TRUE(made);
    auto* list = castObject<RemoteVUX::IDeviceListImpl>(made.get());
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->hasHostList()) << "no host classes, no host list";
    // A device belongs to a list or a parent device, so asking the model for one as a root gives
    // null.
    EXPECT_EQ(model->createRootObject(RemoteVUX::IDevice2::iid, nullptr), nullptr);
}
