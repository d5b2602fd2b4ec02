/*
 * Checks the registry that maps interface IDs to proxy makers: its fixed order and IDs, its
 * treatment of duplicates, and the two things built from it. One is an object stub, created from a
 * reference's type info with a proxy for each registered interface; the other is the type info of
 * a published object, which lists the interfaces it answers in registry order. Tests that need
 * their own entries fill a local list and leave the shared one alone.
 */
#include "remote/stubs/StubFactory.h"
#include "remote/factory/RemoteFactoryInterfaces.h"
#include "remote/interfaces/HostInterfaces.h"
#include "remote/stubs/ObjectStub.h"
#include "tests/remote/stubs/TestMeter.h"
#include "tests/remote/support/RemoteTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Remote::StubFactory;

namespace {

// Answers the interfaces it is given, as a stand-in for an adapter that serves them.
class AnsweringObject : public Remote::Object {
public:
    explicit AnsweringObject(std::vector<FUID> answered)
        : Object("answering")
        , m_answered(std::move(answered))
    { }
    // A listed ID is answered with the object's FUnknown pointer, whatever interface was asked
    // for, so the result is good for seeing that a query succeeds but not for calling that
    // interface's methods.
    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        for (const FUID& id : m_answered)
            if (iidEqual(id, iid)) {
                // The caller receives a counted reference and has to release it.
                addRef();
                *object = static_cast<FUnknown*>(static_cast<CmObject*>(this));
                return kResultOk;
            }
        return Object::queryInterface(iid, object);
    }

private:
    std::vector<FUID> m_answered;
};

// Copies the IDs in their listed order; null type info gives an empty vector.
std::vector<FUID> idsOf(const Remote::TypeInfo* typeInfo)
{
    std::vector<FUID> ids;
    for (std::int32_t index = 0; typeInfo && index < typeInfo->countInterfaces(); ++index)
        ids.push_back(typeInfo->getInterface(index));
    return ids;
}

// Process-wide counts of how often each maker ran, which tell the two apart although both return
// an IMeterStub.
std::atomic<std::int32_t> g_firstMade { 0 };
std::atomic<std::int32_t> g_secondMade { 0 };

Remote::InterfaceStub* makeFirst()
{
    ++g_firstMade;
    return new IMeterStub;
}

Remote::InterfaceStub* makeSecond()
{
    ++g_secondMade;
    return new IMeterStub;
}

} // namespace

TEST(RemoteStubRegistry, HoldsEveryGroupInItsFixedOrder)
{
    const StubFactory::StubClassList* classes = StubFactory::getStubClasses();
    ASSERT_NE(classes, nullptr);
    std::vector<std::string> names;
    for (const StubFactory::StubClass& stubClass : *classes)
        names.push_back(stubClass.name);
    const std::vector<std::string> expected { "ITransportDevice", "ITransportSlave", "ITransportDisplay", "IDuvEVI",
        "IValue2", "IRemoteValueUpdate", "IArrangerDevice", "IArrangerSlave", "IActionManager", "IProjectInformation",
        "IProject", "IProjectNotification", "IProjectEdit", "IProjectObject", "ITrack", "ITempoObject", "ITempoTrack",
        "IMarkerObject", "IMarkerTrack", "IProjectContext", "IProjectIterator", "IPlaybackObject", "IPlaybackIterator",
        "IDeviceList", "IDevice2", "IRemoteUpdateHandler", "IRemoteDependent", "IRemoteValueUpdateHandler",
        "IRemoteFactory", "IRemoteSystemInfo", "ITestMe", "IStreamClient" };
    EXPECT_EQ(names, expected);
    // Each record makes a proxy of its own interface.
    for (const StubFactory::StubClass& stubClass : *classes) {
        // The maker returns a new stub with one reference, which adopt takes over so that it is
        // released at the end of each round.
        IPtr<Remote::InterfaceStub> stub = adopt(stubClass.create());
        ASSERT_NE(stub, nullptr) << stubClass.name;
        EXPECT_EQ(stub->getInterfaceID(), stubClass.iid) << stubClass.name;
    }
    EXPECT_EQ(StubFactory::getStubClasses(), classes) << "filled once";
}

TEST(RemoteStubRegistry, SpotChecksOfTheFixedIds)
{
    const StubFactory::StubClassList& classes = *StubFactory::getStubClasses();
    // Positions count from zero in the name list above: 0 is ITransportDevice, 7 IArrangerSlave,
    // 28 IRemoteFactory, 29 IRemoteSystemInfo and 31 IStreamClient. Entries 0 and 7 have nearly
    // equal IDs, differing in the second word (FA5C against F55C) and in the last digit, so a
    // mix-up is easy to make.
    EXPECT_EQ(classes.at(0).iid, FUID(0x7E64890C, 0xFA5C4ECB, 0xB37AD806, 0x65A86C99));
    EXPECT_EQ(classes.at(28).iid, FUID(0xFA36374D, 0x30D84D04, 0x8E455B89, 0x2F1D3905));
    EXPECT_EQ(classes.at(29).iid, FUID(0xE2E9C1A3, 0xC4324090, 0xA488DC28, 0x08B18631));
    EXPECT_EQ(classes.at(31).iid, FUID(0xD6126088, 0xAD52422D, 0x86487B30, 0xE7BCDBE9));
    EXPECT_EQ(classes.at(7).iid, FUID(0x7E64890C, 0xF55C4ECB, 0xB37AD806, 0x65A86C98));
}

TEST(RemoteStubRegistry, DuplicateRegistrationKeepsTheFirst)
{
    StubFactory::StubClassList classes;
    StubFactory::addStubClass(classes, IMeter::iid, &makeFirst, "first");
    StubFactory::addStubClass(classes, IMeter::iid, &makeSecond, "second");
    ASSERT_NE(StubFactory::findStubClass(classes, IMeter::iid), nullptr);
    EXPECT_EQ(StubFactory::findStubClass(classes, IMeter::iid)->name, "first");

    auto typeInfo = makeObject<Remote::TypeInfo>();
    typeInfo->addInterface(IMeter::iid);
    const Remote::Reference reference(RemoteTest::newNodeID(), CmUID(1, 2, 3, 4), nullptr, typeInfo.get());
    // The count may already be above zero when tests are repeated in one process, so the check is
    // on the increase. The second maker is never kept in a list, so its count can be compared with
    // zero.
    const std::int32_t firstBefore = g_firstMade.load();
    IPtr<Remote::ObjectStub> stub = StubFactory::createObjectStub(classes, reference);
    EXPECT_EQ(stub->countInterfaceStubs(), 1);
    EXPECT_EQ(g_firstMade.load(), firstBefore + 1);
    EXPECT_EQ(g_secondMade.load(), 0);
}

TEST(RemoteStubRegistry, ObjectStubServesOnlyRegisteredInterfaces)
{
    const CmUID unknown(0xDEADBEEF, 0x1, 0x2, 0x3);
    auto typeInfo = makeObject<Remote::TypeInfo>();
    // One known and one unknown interface: only the first gets a proxy, while the stub's reference
    // still lists both in the given order.
    typeInfo->addInterface(Remote::IRemoteFactory::iid);
    typeInfo->addInterface(unknown);
    const Remote::Reference reference(RemoteTest::newNodeID(), CmUID(1, 2, 3, 4), "far", typeInfo.get());
    IPtr<Remote::ObjectStub> stub = StubFactory::createObjectStub(*StubFactory::getStubClasses(), reference);
    ASSERT_NE(stub, nullptr);
    EXPECT_EQ(stub->countInterfaceStubs(), 1);
    EXPECT_EQ(stub->getReference().getName(), "far");
    EXPECT_EQ(idsOf(stub->getReference().getTypeInfo()), (std::vector<FUID> { Remote::IRemoteFactory::iid, unknown }));
    EXPECT_NE(stub->getReference().getTypeInfo(), reference.getTypeInfo()) << "a copy of the type info";

    CmObject* object = stub.get();
    IPtr<Remote::IRemoteFactory> factory = queryAs<Remote::IRemoteFactory>(object);
    ASSERT_NE(factory, nullptr);
    EXPECT_NE(static_cast<FUnknown*>(factory.get()), static_cast<FUnknown*>(object)) << "the proxy answers";
    EXPECT_EQ(castObject<Remote::ObjectStub>(factory.get()), stub.get()) << "its queries reach the object";
    IPtr<Remote::IDispatch> dispatch = queryAs<Remote::IDispatch>(object);
    EXPECT_EQ(castObject<Remote::ObjectStub>(dispatch.get()), stub.get());
    // Starts as a non-null value so that the null check proves the failed query cleared it.
    void* answered = reinterpret_cast<void*>(1);
    EXPECT_EQ(object->queryInterface(unknown, &answered), kNoInterface);
    EXPECT_EQ(answered, nullptr);
    // This interface is registered, but the reference does not list it, so registration alone is
    // not enough for an answer.
    EXPECT_EQ(queryAs<RemoteVUX::ITransportDevice>(object), nullptr);
}

using RemoteTypeInfoOrder = RemoteTest::FreshLocalNode;

TEST_F(RemoteTypeInfoOrder, PublishedTypeInfoFollowsTheRegistryOrder)
{
    // The IDs are given in reverse, at registry positions 31, 28, 10 and 0, so a list that merely
    // followed this order would fail. IMeter is answered too but has no registry entry.
    auto object = makeObject<AnsweringObject>(std::vector<FUID> { Remote::IStreamClient::iid,
        Remote::IRemoteFactory::iid, RemoteVUX::IProject::iid, RemoteVUX::ITransportDevice::iid, IMeter::iid });
    ASSERT_TRUE(object->publish());
    EXPECT_EQ(idsOf(object->getReference().getTypeInfo()),
        (std::vector<FUID> { RemoteVUX::ITransportDevice::iid, RemoteVUX::IProject::iid, Remote::IRemoteFactory::iid,
            Remote::IStreamClient::iid }))
        << "registry order; the unregistered interface is not listed";
}
