/*
 * Checks how the local node's table answers for objects: which references resolve to a published
 * object, which to a newly made proxy and which to nothing. It also covers what leaves the table,
 * either by a single removal or because a node departs, and how a call reaches its target. The
 * fixture gives the tests a local node through localNode(), and objects enter its table by being
 * published or, for foreign references, by being resolved.
 */
#include "remote/node/LocalNode.h"
#include "objects/CmArray.h"
#include "remote/factory/RemoteFactory.h"
#include "remote/stubs/ObjectStub.h"
#include "tests/remote/support/RemoteTestSupport.h"

#include <gtest/gtest.h>

using Remote::LocalNode;
using Remote::Reference;
using RemoteTest::FreshLocalNode;

namespace {

// Gives a reference one interface to announce, so that a proxy can be made from it.
IPtr<Remote::TypeInfo> factoryTypeInfo()
{
    auto typeInfo = makeObject<Remote::TypeInfo>();
    typeInfo->addInterface(Remote::IRemoteFactory::iid);
    return typeInfo;
}

// A node whose factory proxy is given.
class NodeWithFactory : public Remote::Node {
public:
    explicit NodeWithFactory(const FUID& nodeID) { setNodeID(nodeID); }
    Remote::DispatchResult invoke(const Reference&, Remote::DispatchMessage&) override { return Remote::kDispatchOk; }
    void close() override { ++closes; }
    // The cast names CmObject as the base whose FUnknown is handed out. The result is null until a
    // test sets factory.
    FUnknown* getFactory() const override { return factory ? static_cast<CmObject*>(factory.get()) : nullptr; }

    IPtr<Remote::Object> factory;
    // Counts close() calls, so a test can tell that a departing node was closed exactly once.
    std::int32_t closes = 0;
};

} // namespace

using RemoteLocalNode = FreshLocalNode;

TEST_F(RemoteLocalNode, NewNodeHasRandomIdAndDefaultName)
{
    const CmUID first = localNode().getNodeID();
    EXPECT_TRUE(first.isValid());
    EXPECT_EQ(localNode().getName(), "Unknown Node");
    localNode().setName("Studio");
    IPtr<Remote::Object> object = RemoteTest::publishedObject("kept by the table only");
    Remote::Object* raw = object.get();
    // Drops the test's own reference. The table must hold one itself, or raw would no longer be
    // found in it.
    object = nullptr;
    EXPECT_TRUE(localNode().contains(raw));

    // The next localNode() call reaches a new instance, so the ID changes and the name "Studio" is
    // gone.
    LocalNode::deleteInstance();
    EXPECT_NE(localNode().getNodeID(), first);
    EXPECT_EQ(localNode().getName(), "Unknown Node");
}

TEST_F(RemoteLocalNode, ForeignReferenceResolvesToOneProxy)
{
    const CmUID peer = RemoteTest::newNodeID();
    const Reference reference(peer, CmUID(5, 6, 7, 8), "remote thing", factoryTypeInfo().get());
    IPtr<Remote::Object> first = localNode().resolve(reference);
    // Naming the owner as the sender changes nothing here: the proxy made by the first call is
    // found again, not made twice.
    IPtr<Remote::Object> second = localNode().resolve(reference, peer);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_NE(castObject<Remote::ObjectStub>(static_cast<CmObject*>(first.get())), nullptr);
    EXPECT_EQ(first->getOwnerNode(), peer);
    EXPECT_EQ(first->getReference().getNodeID(), peer);
    EXPECT_EQ(first->getReference().getName(), "remote thing");
    EXPECT_TRUE(first->isPublished());
}

TEST_F(RemoteLocalNode, UnknownLocalIdAndEmptyNodeIdResolveToNothing)
{
    // The node ID is the local one, so an unknown object ID is simply a miss. Proxies are made
    // only for objects of other nodes.
    const Reference unknown(localNode().getNodeID(), CmUID(5, 6, 7, 8), nullptr, factoryTypeInfo().get());
    EXPECT_EQ(localNode().resolve(unknown), nullptr);
    EXPECT_EQ(localNode().findObject(unknown), nullptr) << "nothing was created";

    const Reference empty(CmUID(), CmUID(5, 6, 7, 8), nullptr, factoryTypeInfo().get());
    EXPECT_EQ(localNode().resolve(empty), nullptr);
    EXPECT_EQ(localNode().findObject(empty), nullptr);
}

TEST_F(RemoteLocalNode, FactoryIsFoundByItsFixedIdsWhateverTheName)
{
    Remote::RemoteFactory* factory = Remote::RemoteFactory::instance();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(Remote::RemoteFactory::instance(), factory);
    // The two references differ in name only, and neither carries type info. Both must lead to the
    // one factory, as the lookup goes by node ID and object ID.
    const Reference byName(localNode().getNodeID(), CmUID(Remote::RemoteFactory::kObjectID), "RemoteFactory", nullptr);
    const Reference otherName(localNode().getNodeID(), CmUID(Remote::RemoteFactory::kObjectID), "Factory?", nullptr);
    EXPECT_EQ(localNode().resolve(byName).get(), static_cast<Remote::Object*>(factory));
    EXPECT_EQ(localNode().findObject(otherName).get(), static_cast<Remote::Object*>(factory));
}

TEST_F(RemoteLocalNode, WithdrawingTwiceAnswersTrueThenFalse)
{
    IPtr<Remote::Object> object = RemoteTest::publishedObject("twice");
    EXPECT_TRUE(localNode().removeObject(object.get()));
    EXPECT_FALSE(localNode().removeObject(object.get()));
    EXPECT_FALSE(localNode().removeObject(nullptr));
    IPtr<Remote::Object> other = RemoteTest::publishedObject("by interface");
    // Any interface pointer of the object will do, since the object behind it is looked up. The
    // plain array below is no remote object, so it gives false.
    EXPECT_TRUE(localNode().removeUnknown(static_cast<Remote::IDispatch*>(other.get())));
    auto plain = makeObject<CmArray>();
    EXPECT_FALSE(localNode().removeUnknown(plain.get()));
}

TEST_F(RemoteLocalNode, DepartingNodeTakesItsProxiesAndObjectsHandedToIt)
{
    const CmUID nodeA = RemoteTest::newNodeID();
    const CmUID nodeB = RemoteTest::newNodeID();
    auto departing = makeObject<NodeWithFactory>(nodeA);
    auto staying = makeObject<NodeWithFactory>(nodeB);

    // A's factory proxy, a proxy of an object of A, an object handed out to A, one handed out to
    // B and one of nobody.
    const Reference factoryRef(
        nodeA, CmUID(Remote::RemoteFactory::kObjectID), "RemoteFactory", factoryTypeInfo().get());
    // Resolved with A as the sender, as if A itself had sent the reference. The node keeps the
    // proxy, which is how the removal below can recognise it as the factory.
    departing->factory = localNode().resolve(factoryRef, nodeA);
    const Reference passedOn(nodeA, CmUID(9, 9, 9, 9), nullptr, factoryTypeInfo().get());
    IPtr<Remote::Object> proxyOfA = localNode().resolve(passedOn, nodeA);
    ASSERT_NE(proxyOfA, nullptr);
    EXPECT_EQ(localNode().resolve(passedOn, nodeB), nullptr) << "B may not name A's objects";
    IPtr<Remote::Object> toA = RemoteTest::publishedObject("to A");
    // The owner is set after publishing, so the removal has to read it from the object at that
    // time and not when the object entered the table.
    toA->setOwnerNode(nodeA);
    IPtr<Remote::Object> toB = RemoteTest::publishedObject("to B");
    toB->setOwnerNode(nodeB);
    IPtr<Remote::Object> nobodys = RemoteTest::publishedObject("nobody's");

    // B goes first, while A's proxies are still there. Only what was handed to B may leave the
    // table, although B had also asked for A's object.
    localNode().removeObjectsOfNode(*staying);
    EXPECT_TRUE(staying->isDisconnected());
    EXPECT_EQ(staying->closes, 1);
    EXPECT_TRUE(proxyOfA->isPublished()) << "B leaving does not take A's object";
    EXPECT_FALSE(toB->isPublished());

    // A's departure takes both kinds: the proxy standing for A's object and the local object
    // handed out to A. The factory proxy and the object without an owner stay.
    localNode().removeObjectsOfNode(*departing);
    EXPECT_TRUE(departing->isDisconnected());
    EXPECT_FALSE(proxyOfA->isPublished());
    EXPECT_FALSE(toA->isPublished());
    EXPECT_TRUE(departing->factory->isPublished()) << "the factory proxy is the caller's to withdraw";
    EXPECT_TRUE(nobodys->isPublished());
}

TEST_F(RemoteLocalNode, CollectsObjectsOwnedByOneNode)
{
    const CmUID owner = RemoteTest::newNodeID();
    IPtr<Remote::Object> mine = RemoteTest::publishedObject("mine");
    mine->setOwnerNode(owner);
    IPtr<Remote::Object> theirs = RemoteTest::publishedObject("theirs");
    theirs->setOwnerNode(RemoteTest::newNodeID());
    auto found = makeObject<CmArray>();
    // Set before the array is filled, as it decides how the array treats the entries it is given.
    found->setOwnership(Ownership::Adopt);
    // Three conditions must hold together: the interface, the class name and the owner. "theirs"
    // fails on the owner alone.
    EXPECT_TRUE(localNode().collectOwnedObjects(Remote::IDispatch::iid, "Object", owner, *found));
    ASSERT_EQ(found->count(), 1);
    EXPECT_EQ(found->at(0), static_cast<CmObject*>(mine.get()));
    // The array still holds one entry from the search before. A search without a hit returns false
    // and leaves it empty, so results do not add up over calls.
    EXPECT_FALSE(localNode().collectOwnedObjects(Remote::IRemoteFactory::iid, "Object", owner, *found));
    EXPECT_EQ(found->count(), 0);
}

TEST_F(RemoteLocalNode, InvokeFindsThePublishedTarget)
{
    auto message = makeObject<Remote::DispatchMessage>();
    const Reference missing(localNode().getNodeID(), CmUID(1, 1, 1, 1), nullptr, nullptr);
    EXPECT_EQ(localNode().invoke(missing, *message), Remote::kDispatchNoObject);
    IPtr<Remote::Object> object = RemoteTest::publishedObject("target");
    // The target is found this time, but a plain Object handles no message. The differing result
    // separates "no such object" from "object did not handle it".
    EXPECT_EQ(localNode().invoke(object->getReference(), *message), Remote::kDispatchNotHandled);
}
