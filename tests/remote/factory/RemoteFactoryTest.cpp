/*
 * Drives the RemoteFactory with hand-built messages, as if calls from other nodes had come in:
 * dispatch id 0 lists the classes, 1 creates an instance and 2 releases one. The sender in the
 * message becomes the owner of a created object, and that owner decides whose release withdraws
 * it. Other tests cover the system information, its attribute form, and a proxy that reaches a
 * peer through a test directory. The test fixtures build on FreshLocalNode.
 */
#include "remote/factory/RemoteFactory.h"
#include "attributes/FAttributes.h"
#include "objects/CmLinkedList.h"
#include "objects/CmString.h"
#include "remote/stubs/ObjectStub.h"
#include "tests/remote/support/RemoteTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

using Remote::DispatchMessage;
using Remote::RemoteFactory;
using RemoteTest::FreshLocalNode;

namespace {

// No reference is added and the ownership mark is not set here, so callers keep their own pointer
// to the object while the message is in use.
IPtr<CmVariant> holding(CmObject* object)
{
    auto value = makeObject<CmVariant>();
    value->setObject(static_cast<FUnknown*>(object));
    return value;
}

// Id 2, the release, asks for no reply; the others do. A null argument yields a message with no
// arguments at all, which the wrong-argument checks depend on.
IPtr<DispatchMessage> factoryCall(std::int32_t dispatchID, const FUID& sender, CmObject* argument)
{
    auto message = makeObject<DispatchMessage>();
    message->setInterfaceID(Remote::IRemoteFactory::iid);
    message->setDispatchID(dispatchID);
    message->setSenderNodeID(sender);
    message->setFlags(dispatchID == 2 ? 0 : DispatchMessage::kReplyWanted);
    if (argument)
        message->addArgument(holding(argument).take(), false);
    return message;
}

// Creates an instance for the sender through the dispatcher, as a call from that node arrives.
IPtr<Remote::Object> createFor(const FUID& sender, const FUID& classID)
{
    // The class id travels as an object of type CmUID; text with the same digits is refused.
    auto id = makeObject<CmUID>(classID);
    IPtr<DispatchMessage> message = factoryCall(1, sender, id.get());
    EXPECT_EQ(RemoteFactory::instance()->invoke(*message), Remote::kDispatchOk);
    // The reference in the return value belongs to the message, which ends with this function, so
    // the result gets a pointer of its own and is not adopted. For an unknown class there is no
    // object and the result is null.
    return IPtr<Remote::Object>(castObject<Remote::Object>(message->getReturnValue().getObject()));
}

// Takes the string by value because the conversion changes it. A failed conversion or a null text
// gives an empty string, since std::string must not be built from null.
std::string text8(String text)
{
    return text.convertTo8Bit() && text.text8() ? text.text8() : "";
}

} // namespace

using RemoteFactoryCalls = FreshLocalNode;

TEST_F(RemoteFactoryCalls, FactoryIsPublishedUnderItsFixedId)
{
    RemoteFactory* factory = RemoteFactory::instance();
    ASSERT_NE(factory, nullptr);
    EXPECT_TRUE(factory->isPublished());
    EXPECT_EQ(factory->getReference().getObjectID(), CmUID(RemoteFactory::kObjectID));
    EXPECT_EQ(factory->getReference().getName(), "RemoteFactory");
    ASSERT_NE(factory->getReference().getTypeInfo(), nullptr);
    ASSERT_EQ(factory->getReference().getTypeInfo()->countInterfaces(), 1);
    EXPECT_EQ(factory->getReference().getTypeInfo()->getInterface(0), CmUID(Remote::IRemoteFactory::iid));
}

TEST_F(RemoteFactoryCalls, BareClassListHoldsOnlyTheSystemInformation)
{
    IPtr<DispatchMessage> message = factoryCall(0, CmUID(), nullptr);
    ASSERT_EQ(RemoteFactory::instance()->invoke(*message), Remote::kDispatchOk);
    auto* list = castObject<CmContainer>(message->getReturnValue().getObject());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    auto* id = castObject<CmUID>(list->at(0));
    ASSERT_NE(id, nullptr);
    // The buffer has to hold the 32 digits and the terminating zero, as it is read as a C string
    // below.
    char digits[FUID::kPlainTextSize];
    id->toString(digits);
    EXPECT_EQ(std::string(digits), "E2E9C1A3C4324090A488DC2808B18631");
}

TEST_F(RemoteFactoryCalls, AddedClassesFollowInOrder)
{
    RemoteFactory* factory = RemoteFactory::instance();
    const CmUID added(0xC1A55000, 0x1, 0x2, 0x3);
    factory->addClass(
        [](const FUID&) -> FUnknown* { return static_cast<CmObject*>(new Remote::Object("made")); }, added);
    // getClasses() and createInstance() hand their caller a reference, which adopt() takes over
    // without adding another.
    IPtr<CmContainer> classes = adopt(factory->getClasses());
    ASSERT_EQ(classes->count(), 2);
    EXPECT_EQ(*castObject<CmUID>(classes->at(0)), CmUID(Remote::IRemoteSystemInfo::iid));
    EXPECT_EQ(*castObject<CmUID>(classes->at(1)), added);
    // The parameter is not const, hence the cast.
    IPtr<FUnknown> created = adopt(factory->createInstance(const_cast<CmUID*>(&added)));
    auto* object = castObject<Remote::Object>(created.get());
    ASSERT_NE(object, nullptr);
    // The creator function only makes the object; publishing it is the factory's part.
    EXPECT_TRUE(object->isPublished());
}

TEST_F(RemoteFactoryCalls, TwoCreationsGiveTwoObjectsOwnedByTheirCallers)
{
    const CmUID nodeA = RemoteTest::newNodeID();
    const CmUID nodeB = RemoteTest::newNodeID();
    IPtr<Remote::Object> forA = createFor(nodeA, Remote::IRemoteSystemInfo::iid);
    IPtr<Remote::Object> forB = createFor(nodeB, Remote::IRemoteSystemInfo::iid);
    ASSERT_NE(forA, nullptr);
    ASSERT_NE(forB, nullptr);
    // Same class, different senders: an instance is not shared between nodes, so one node's
    // release cannot take away the other's object.
    EXPECT_NE(forA.get(), forB.get());
    EXPECT_EQ(forA->getOwnerNode(), nodeA);
    EXPECT_EQ(forB->getOwnerNode(), nodeB);
    EXPECT_TRUE(forA->isPublished());
    EXPECT_NE(queryAs<Remote::IRemoteSystemInfo>(static_cast<CmObject*>(forA.get())), nullptr);
}

TEST_F(RemoteFactoryCalls, UnknownClassGivesNothingAndWrongArgumentsTwo)
{
    IPtr<Remote::Object> none = createFor(RemoteTest::newNodeID(), CmUID(0x0, 0x0, 0x0, 0x1));
    EXPECT_EQ(none, nullptr);

    // The digits are those of a class the factory does know, so the refusal rests on the
    // argument's type and not on its content.
    auto text = makeObject<CmString>("E2E9C1A3C4324090A488DC2808B18631");
    IPtr<DispatchMessage> byText = factoryCall(1, CmUID(), text.get());
    EXPECT_EQ(RemoteFactory::instance()->invoke(*byText), Remote::kDispatchWrongArguments);
    IPtr<DispatchMessage> noArgument = factoryCall(1, CmUID(), nullptr);
    EXPECT_EQ(RemoteFactory::instance()->invoke(*noArgument), Remote::kDispatchWrongArguments);
    IPtr<DispatchMessage> releaseWithout = factoryCall(2, CmUID(), nullptr);
    EXPECT_EQ(RemoteFactory::instance()->invoke(*releaseWithout), Remote::kDispatchWrongArguments);
    // Id 7 belongs to no method of the factory. That is reported as not handled, which differs
    // from a known method with bad arguments.
    IPtr<DispatchMessage> unknownMethod = factoryCall(7, CmUID(), nullptr);
    EXPECT_EQ(RemoteFactory::instance()->invoke(*unknownMethod), Remote::kDispatchNotHandled);
    IPtr<DispatchMessage> otherInterface = factoryCall(0, CmUID(), nullptr);
    // Dispatch id 0 would be valid for the factory's own interface. The message is still not
    // handled, so the interface id counts as well as the number.
    otherInterface->setInterfaceID(Remote::IRemoteSystemInfo::iid);
    EXPECT_EQ(RemoteFactory::instance()->invoke(*otherInterface), Remote::kDispatchNotHandled);
}

TEST_F(RemoteFactoryCalls, ReleaseWithdrawsOnlyTheCallersOwnObjects)
{
    const CmUID nodeA = RemoteTest::newNodeID();
    const CmUID nodeB = RemoteTest::newNodeID();
    IPtr<Remote::Object> forB = createFor(nodeB, Remote::IRemoteSystemInfo::iid);
    RemoteFactory* factory = RemoteFactory::instance();

    IPtr<DispatchMessage> releaseFactory = factoryCall(2, nodeA, factory);
    // A release that has no effect still answers kDispatchOk, so the check has to look at
    // isPublished() and not at the result.
    EXPECT_EQ(factory->invoke(*releaseFactory), Remote::kDispatchOk);
    EXPECT_TRUE(factory->isPublished()) << "the factory is never released";

    IPtr<DispatchMessage> releaseOthers = factoryCall(2, nodeA, forB.get());
    EXPECT_EQ(factory->invoke(*releaseOthers), Remote::kDispatchOk);
    EXPECT_TRUE(forB->isPublished()) << "another node's object stays";

    // The same object and the same call as before; only the sender differs, and now it matches the
    // owner.
    IPtr<DispatchMessage> releaseOwn = factoryCall(2, nodeB, forB.get());
    EXPECT_EQ(factory->invoke(*releaseOwn), Remote::kDispatchOk);
    EXPECT_FALSE(forB->isPublished());

    // In this process: objects handed out to no node, by object or by reference.
    IPtr<Remote::Object> local = RemoteTest::publishedObject("local");
    factory->releaseInstance(static_cast<CmObject*>(factory));
    EXPECT_TRUE(factory->isPublished());
    // The reference is copied from the object beforehand and is enough for the factory to find the
    // object it names.
    Remote::Reference byReference(local->getReference());
    factory->releaseInstance(&byReference);
    EXPECT_FALSE(local->isPublished());
}

TEST_F(RemoteFactoryCalls, SystemInformationOfThisMachine)
{
    IPtr<Remote::Object> info = createFor(RemoteTest::newNodeID(), Remote::IRemoteSystemInfo::iid);
    ASSERT_NE(info, nullptr);
    auto message = makeObject<DispatchMessage>();
    message->setInterfaceID(Remote::IRemoteSystemInfo::iid);
    message->setDispatchID(0);
    message->setFlags(DispatchMessage::kReplyWanted);
    ASSERT_EQ(info->invoke(*message), Remote::kDispatchOk);
    auto* system = castObject<Remote::SystemInfo>(message->getReturnValue().getObject());
    ASSERT_NE(system, nullptr);
    EXPECT_GE(system->cpuCount, 1);
    EXPECT_EQ(text8(system->osName), "Linux");
    char host[256] = {};
    // One byte less than the zeroed array is offered, so the text stays terminated even if a long
    // name is cut without a zero.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(text8(system->computerName), std::string(host));
    EXPECT_FALSE(text8(system->platform).empty());
}

TEST(RemoteSystemInfoRecords, AttributeFormsRoundTrip)
{
    Remote::SystemInfo info;
    info.fill();
    auto attributes = makeObject<FAttributes>();
    ASSERT_TRUE(info.storeAttributes(*attributes));
    Remote::SystemInfo read;
    ASSERT_TRUE(read.restoreAttributes(*attributes));
    EXPECT_EQ(read.cpuCount, info.cpuCount);
    EXPECT_EQ(text8(read.computerName), text8(info.computerName));
    // A record with a key missing is refused as a whole; the other attributes are still there.
    attributes->remove("cpuCount");
    EXPECT_FALSE(read.restoreAttributes(*attributes));

    Remote::ConnectionDescription description("10.0.0.1:5000", "10.0.0.1:5001", 1);
    auto stored = makeObject<FAttributes>();
    ASSERT_TRUE(description.storeAttributes(*stored));
    Remote::ConnectionDescription back;
    ASSERT_TRUE(back.restoreAttributes(*stored));
    EXPECT_EQ(text8(back.sendAddress), "10.0.0.1:5000");
    EXPECT_EQ(text8(back.receiveAddress), "10.0.0.1:5001");
    EXPECT_EQ(back.byteOrder, 1);
    IPtr<CmObject> copy = back.clone();
    EXPECT_EQ(castObject<Remote::ConnectionDescription>(copy.get())->byteOrder, 1);
}

// The factory of a peer, reached through its proxy.
class RemoteFactoryProxy : public FreshLocalNode {
protected:
    void SetUp() override
    {
        // The base comes first, since the peer and directory are set up on top of its fresh local
        // node. The peer has to be in the directory for calls to find it, and the id served here
        // is the one the test puts in its reference.
        FreshLocalNode::SetUp();
        m_peer = makeObject<RemoteTest::PeerNode>(RemoteTest::newNodeID());
        m_directory.add(m_peer.get());
        m_peer->serve(m_peerInfo.get(), CmUID(0x1, 0x0, 0x0, 0x1));
    }

    // Members are destroyed in reverse order, so the peer goes before the directory that lists it.
    RemoteTest::TestDirectory m_directory;
    IPtr<RemoteTest::PeerNode> m_peer;
    IPtr<Remote::RemoteSystemInfo> m_peerInfo = makeObject<Remote::RemoteSystemInfo>();
};

TEST_F(RemoteFactoryProxy, SystemInformationThroughAProxyIsOwnedByTheCaller)
{
    auto typeInfo = makeObject<Remote::TypeInfo>();
    // The type information tells the local node which interfaces the proxy has to answer; the
    // query below relies on it.
    typeInfo->addInterface(Remote::IRemoteSystemInfo::iid);
    const Remote::Reference reference(CmUID(m_peer->getNodeID()), CmUID(0x1, 0x0, 0x0, 0x1), "info", typeInfo.get());
    IPtr<Remote::Object> proxy = localNode().resolve(reference, m_peer->getNodeID());
    ASSERT_NE(proxy, nullptr);
    // info holds its own reference, which keeps the proxy alive when the proxy pointer is cleared
    // further down.
    IPtr<Remote::IRemoteSystemInfo> info = queryAs<Remote::IRemoteSystemInfo>(static_cast<CmObject*>(proxy.get()));
    ASSERT_NE(info, nullptr);
    IPtr<Remote::SystemInfo> system = adopt(info->getSystemInfo());
    ASSERT_NE(system, nullptr);
    EXPECT_GE(system->cpuCount, 1);
    // One call in total: resolving the reference and querying the interface did not reach the
    // peer.
    EXPECT_EQ(m_peer->callCount(), 1);

    // The node goes; the client keeps its proxy and calls it again.
    localNode().removeObjectsOfNode(*m_peer);
    m_directory.remove(m_peer->getNodeID());
    m_peer = nullptr;
    proxy = nullptr;
    // With table entry, directory entry and peer gone, the proxy answers with its failure value,
    // null.
    EXPECT_EQ(info->getSystemInfo(), nullptr);
}
