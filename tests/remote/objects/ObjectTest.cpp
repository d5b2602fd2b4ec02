/*
 * Checks the remote object by itself and in the local node's table, and then the collection that
 * carries objects between nodes. An object is identified by the node ID and object ID in its
 * reference; publishing fills these in and enters the object in the table. A collection writes
 * published objects as references, and reading it back resolves them through the same table,
 * limited to what the current sender may name. Tests that publish use the fresh-node fixture,
 * while the others set IDs by hand.
 */
#include "remote/objects/Object.h"
#include "attributes/FAttributes.h"
#include "core/base/ClassFactory.h"
#include "objects/CmUID.h"
#include "objects/CmVariant.h"
#include "remote/objects/Collection.h"
#include "tests/remote/support/RemoteTestSupport.h"

#include <gtest/gtest.h>

using Remote::Object;
using RemoteTest::FreshLocalNode;

namespace {
const CmUID kNode(0x11111111, 0x22222222, 0x33333333, 0x44444444);
const CmUID kObject(0xA1A2A3A4, 0xB1B2B3B4, 0xC1C2C3C4, 0xD1D2D3D4);

// Sets the IDs directly and leaves the object unpublished, so two objects can share the same IDs
// without the table having a say.
IPtr<Object> objectWithIds(const FUID& node, const FUID& object)
{
    auto made = makeObject<Object>("x");
    made->getReference().setNodeID(node);
    made->getReference().setObjectID(object);
    return made;
}
} // namespace

TEST(RemoteObject, EqualityAndHashGoByNodeAndObjectId)
{
    IPtr<Object> first = objectWithIds(kNode, kObject);
    IPtr<Object> second = objectWithIds(kNode, kObject);
    // The object ID is the same here, so the inequality below can come from the node ID alone.
    IPtr<Object> otherNode = objectWithIds(CmUID(1, 2, 3, 4), kObject);
    EXPECT_TRUE(first->isEqual(second.get()));
    // Equal objects have to give equal hashes for the same argument, or a hash table would miss
    // them.
    EXPECT_EQ(first->hash(101), second->hash(101));
    EXPECT_FALSE(first->isEqual(otherNode.get()));
    auto id = makeObject<CmUID>(kObject);
    EXPECT_FALSE(first->isEqual(id.get())) << "an ID is no object, even with the same bytes";
    EXPECT_TRUE(first->isEqual(first.get()));
}

TEST(RemoteObject, AnswersDispatchAndClassNames)
{
    auto object = makeObject<Object>("named");
    IPtr<Remote::IDispatch> dispatch = queryAs<Remote::IDispatch>(static_cast<CmObject*>(object.get()));
    ASSERT_NE(dispatch, nullptr);
    auto message = makeObject<Remote::DispatchMessage>();
    // The plain class handles no message itself; it reports this as a result rather than failing.
    EXPECT_EQ(dispatch->invoke(*message), Remote::kDispatchNotHandled);
    // Both names belong to base classes, not to the object's own class.
    EXPECT_TRUE(object->isTypeOf("CmObject", true));
    EXPECT_TRUE(object->isTypeOf("FObject", true));
    EXPECT_FALSE(object->needsMainThread(Remote::IDispatch::iid, 0));
    EXPECT_EQ(object->getReference().getName(), "named");
}

TEST(RemoteObject, CloneCopiesReferenceAndOwner)
{
    IPtr<Object> object = objectWithIds(kNode, kObject);
    object->setOwnerNode(kNode);
    // The clone comes back as a CmObject and has to be cast before its reference and owner can be
    // compared.
    IPtr<CmObject> copy = object->clone();
    auto* cloned = castObject<Object>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_NE(cloned, object.get());
    EXPECT_TRUE(cloned->isEqual(object.get()));
    EXPECT_EQ(cloned->getOwnerNode(), kNode);
}

TEST(RemoteObject, ClassesAreCreatableByName)
{
    // The names have to stay registered exactly as written, since objects are made from them by
    // text. isA then confirms that each name leads to its own class.
    for (const char* name : { "TypeInfo", "Reference", "Object", "Collection", "DispatchMessage", "ObjectStub",
             "SystemInfo", "ConnectionDescription" }) {
        IPtr<FUnknown> created = ClassFactory::instance(true)->createByName(name);
        ASSERT_NE(created, nullptr) << name;
        FObject* object = FObject::fromUnknown(created.get());
        ASSERT_NE(object, nullptr) << name;
        EXPECT_TRUE(object->isA(name)) << name;
    }
}

using RemotePublishing = FreshLocalNode;

TEST_F(RemotePublishing, PublishGivesIdsOnceAndWithdrawAnnouncesTheEnd)
{
    auto object = makeObject<Object>("p");
    EXPECT_FALSE(object->isPublished());
    ASSERT_TRUE(object->publish());
    EXPECT_TRUE(object->isPublished());
    EXPECT_EQ(object->getReference().getNodeID(), localNode().getNodeID());
    const CmUID objectID = object->getReference().getObjectID();
    EXPECT_TRUE(objectID.isValid());
    // Publishing also supplies type info to an object that was made without any. It may be empty,
    // but it is not null.
    ASSERT_NE(object->getReference().getTypeInfo(), nullptr);
    EXPECT_EQ(object->getReference().getTypeInfo()->countInterfaces(), 0) << "it answers no registered interface";

    ASSERT_TRUE(UpdateHandler::instance(true));
    auto log = makeObject<RemoteTest::MessageLog>();
    object->addDependent(log.get());
    // The first call takes the object out of the table and returns true, the second finds nothing
    // and returns false. After both the log holds two messages, so a dependent must cope with
    // being told more than once.
    EXPECT_TRUE(object->withdraw());
    EXPECT_FALSE(object->withdraw());
    object->removeDependent(log.get());
    EXPECT_EQ(log->messages(),
        (std::vector<std::int32_t> { IDependent::kMessageWillDestroy, IDependent::kMessageWillDestroy }));
    EXPECT_FALSE(object->isPublished());

    // The IDs were given by the first publish() and survive the withdrawal, so references handed
    // out earlier fit the object again.
    ASSERT_TRUE(object->publish());
    EXPECT_EQ(object->getReference().getObjectID(), objectID) << "a re-published object keeps its IDs";
}

TEST_F(RemotePublishing, EqualObjectIsNotEnteredTwice)
{
    IPtr<Object> first = RemoteTest::publishedObject("first");
    IPtr<Object> twin = objectWithIds(first->getReference().getNodeID(), first->getReference().getObjectID());
    // True here means that an equal object is in the table, not that this one was entered.
    // isPublished() tells the two apart, as it asks for the very object.
    EXPECT_TRUE(twin->publish());
    EXPECT_FALSE(twin->isPublished()) << "the table holds the first one";
    EXPECT_TRUE(first->isPublished());
}

using RemoteCollection = FreshLocalNode;

TEST_F(RemoteCollection, ObjectsTravelAsReferencesAndComeBackResolved)
{
    IPtr<Object> object = RemoteTest::publishedObject("member");
    // A plain value next to the object shows that only the object is turned into a reference.
    auto number = makeObject<CmVariant>(std::int64_t { 7 });
    auto collection = makeObject<Remote::Collection>();
    ASSERT_TRUE(collection->add(object.get()));
    ASSERT_TRUE(collection->add(number.get()));

    auto attributes = makeObject<FAttributes>();
    ASSERT_TRUE(collection->storeAttributes(*attributes));
    EXPECT_FALSE(attributes->contains("ownership"));
    IPtr<CmObject> first = attributes->nextObject("obj", nullptr);
    EXPECT_NE(castObject<Remote::Reference>(first.get()), nullptr) << "the object is written as its reference";
    // nextObject has moved past the first entry. Without rewinding, the restore below would not
    // start at the object.
    static_cast<void>(attributes->rewindList("obj"));

    auto read = makeObject<Remote::Collection>();
    ASSERT_TRUE(read->restoreAttributes(*attributes));
    ASSERT_EQ(read->count(), 2);
    // The reference names the local node, so reading it back yields the very same object and not a
    // proxy.
    EXPECT_EQ(read->at(0), static_cast<CmObject*>(object.get()));
    EXPECT_EQ(castObject<CmVariant>(read->at(1))->getInt(), 7);
    // Drops the attributes the values were read from; the collection must not depend on them.
    attributes = nullptr;
    EXPECT_EQ(castObject<CmVariant>(read->at(1))->getInt(), 7) << "the collection keeps what it read";
}

TEST_F(RemoteCollection, ReadFromANodeKeepsOnlyItsOwnAndLocalObjects)
{
    const CmUID sender = RemoteTest::newNodeID();
    const CmUID third = RemoteTest::newNodeID();
    auto typeInfo = makeObject<Remote::TypeInfo>();
    IPtr<Object> local = RemoteTest::publishedObject("local");
    auto attributes = makeObject<FAttributes>();
    // Writes one reference of the sender and one of the third node, alike but for the node ID.
    // With the local object added after the loop, the list has three entries.
    for (const FUID& node : { FUID(sender), FUID(third) }) {
        // take() gives up the reference held here, and the attributes receive it as the new owner.
        auto reference = makeObject<Remote::Reference>(CmUID(node), kObject, "far", typeInfo.get());
        ASSERT_TRUE(attributes->appendObject("obj", reference.take(), true));
    }
    auto own = makeObject<Remote::Reference>(local->getReference());
    ASSERT_TRUE(attributes->appendObject("obj", own.take(), true));

    auto read = makeObject<Remote::Collection>();
    {
        // Names the sender for the reads made inside the braces. Leaving them ends the scope, and
        // current() is invalid again.
        Remote::WireSenderScope fromSender(sender);
        EXPECT_EQ(Remote::WireSenderScope::current(), sender);
        ASSERT_TRUE(read->restoreAttributes(*attributes));
    }
    EXPECT_FALSE(Remote::WireSenderScope::current().isValid());
    ASSERT_EQ(read->count(), 2) << "the third node's object is left out";
    // Three entries went in and two came out: the sender's object moved to position 0 and the
    // local one to position 1, with no gap left for the refused one.
    EXPECT_EQ(castObject<Object>(read->at(0))->getReference().getNodeID(), sender);
    EXPECT_EQ(read->at(1), static_cast<CmObject*>(local.get()));
    // The refused reference must not leave a proxy in the table either.
    EXPECT_EQ(localNode().findObject(CmUID(third), kObject), nullptr);
}
