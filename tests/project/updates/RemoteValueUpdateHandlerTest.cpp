/*
 * Tests the handler a client polls for changed values. A value is registered under an id, a change
 * reported by the host marks its entry, and getUpdates() gives a collection of the marked entries
 * and clears the marks, or null when there are none. The collection reads the values only when it
 * is written out, which formOf() does here. Further tests cover how registrations end (by id, with
 * the host value, or with the client's node), the same calls made through dispatch messages, and
 * the collection on its own.
 */
#include "project/updates/RemoteValueUpdateHandlerImpl.h"

#include "services/MainThreadPass.h"
#include "tests/project/support/ProjectTestSupport.h"
#include "tests/project/updates/ValueUpdateSupport.h"

#include <gtest/gtest.h>

using namespace ValueUpdateTest;
using RemoteVUX::IRemoteValueUpdateHandler;
using RemoteVUX::RemoteValueUpdateHandlerImpl;
using RemoteVUX::ValueUpdateCollection;

namespace {

class ValueUpdateHandler : public RemoteTest::FreshLocalNode {
protected:
    void SetUp() override
    {
        RemoteTest::FreshLocalNode::SetUp();
        handler = makeObject<RemoteValueUpdateHandlerImpl>();
    }
    void TearDown() override
    {
        // The handler's reference goes first, so that whatever its end leaves to the main thread
        // is done by the pass below, while the local node is still there.
        handler = nullptr;
        Services::runMainThreadPass();
        RemoteTest::FreshLocalNode::TearDown();
    }

    // A poll; empty when it answered null.
    IPtr<ValueUpdateCollection> poll() { return adopt(handler->getUpdates()); }

    IPtr<RemoteValueUpdateHandlerImpl> handler;
};

TEST_F(ValueUpdateHandler, AChangedValueIsReportedOnceWithItsIdAndCurrentValue)
{
    WatchedValue v;
    EXPECT_FALSE(poll()) << "a new handler has nothing to report";
    ASSERT_TRUE(handler->addValue(v.remote(), 7));
    EXPECT_FALSE(poll()) << "adding is no change";

    v.hostChanges(0.25f);
    IPtr<ValueUpdateCollection> first = poll();
    ASSERT_TRUE(first);
    // hostSets() alters the value without marking it: the last poll of this test finds nothing.
    // The change to 0.25 made the entry, yet 0.75 is what gets written.
    v.host->hostSets(0.75f); // read when the answer is written, not when it was made
    const PollForm form = formOf(*first);
    EXPECT_EQ(form.ids, (std::vector<std::int64_t> { 7 }));
    EXPECT_EQ(form.values, (std::vector<double> { 0.75 }));
    EXPECT_FALSE(poll()) << "the poll cleared the mark";
}

TEST_F(ValueUpdateHandler, MarksMergeAndOnlyTheFirstEntryOfAValueIsMarked)
{
    WatchedValue v;
    WatchedValue w;
    ASSERT_TRUE(handler->addValue(v.remote(), 7));
    ASSERT_TRUE(handler->addValue(w.remote(), 3));
    // v is now listed twice, as 7 and as 8, with w between them. A change of v marks the first
    // entry found, 7, so 8 stays out of the answer as long as 7 is there.
    ASSERT_TRUE(handler->addValue(v.remote(), 8));

    v.hostChanges(0.5f);
    v.hostChanges(0.5f);
    w.hostChanges(1.0f);
    IPtr<ValueUpdateCollection> answer = poll();
    ASSERT_TRUE(answer);
    const PollForm form = formOf(*answer);
    // The order is that of the list: 7 was added before 3.
    EXPECT_EQ(form.ids, (std::vector<std::int64_t> { 7, 3 })) << "two changes of v give one entry, under 7 only";
    EXPECT_EQ(form.values, (std::vector<double> { 0.5, 1.0 }));
}

// Two registrations under the same id are separate entries. Each removal takes one, so the count
// goes from 2 to 1, and v is followed until the second removal; a third finds nothing and says so
// by returning false.
TEST_F(ValueUpdateHandler, RemovingFindsTheFirstEntryOfAnIdOnly)
{
    WatchedValue v;
    EXPECT_FALSE(handler->removeValue(0)) << "room made for values holds none";
    EXPECT_FALSE(handler->removeValue(8));
    ASSERT_TRUE(handler->addValue(v.remote(), 7));
    ASSERT_TRUE(handler->addValue(v.remote(), 7));
    EXPECT_TRUE(handler->removeValue(7));
    EXPECT_EQ(handler->countValues(), 1);
    v.hostChanges(0.5f);
    // This poll also clears the mark, so the last poll of the test can only be answered by the
    // change made after both removals.
    ASSERT_TRUE(poll()) << "the second registration still follows v";
    EXPECT_TRUE(handler->removeValue(7));
    EXPECT_FALSE(handler->removeValue(7));
    v.hostChanges(0.25f);
    EXPECT_FALSE(poll()) << "the handler no longer follows v";
}

TEST_F(ValueUpdateHandler, OnlyValueAdaptersOfThisNodeAreTaken)
{
    auto plain = RemoteTest::publishedObject("plain");
    // The proxy does answer IValue2, so the refusal below is not for want of the interface: the
    // handler needs the adapter itself, which tells it of host changes.
    IPtr<Remote::ObjectStub> clientsValue = ProjectTest::clientProxy(RemoteVUX::IValue2::iid);
    IPtr<RemoteVUX::IValue2> proxyValue = queryAs<RemoteVUX::IValue2>(static_cast<CmObject*>(clientsValue.get()));
    ASSERT_TRUE(proxyValue);
    const struct {
        const char* name;
        RemoteVUX::IValue2* value;
    } refused[] = {
        { "nothing", nullptr },
        { "a client's proxy of a value", proxyValue.get() },
    };
    for (const auto& entry : refused) {
        SCOPED_TRACE(entry.name);
        EXPECT_FALSE(handler->addValue(entry.value, 1));
    }
    // Another object of this node arrives as no value at all, and is refused.
    auto message = ProjectTest::call(
        IRemoteValueUpdateHandler::iid, 0, { ProjectTest::object(plain.get()), ProjectTest::number(1) });
    // The dispatch succeeds although the value is refused: the refusal is addValue's own false,
    // which travels as the return value 0.
    ASSERT_EQ(handler->invoke(*message), Remote::kDispatchOk);
    ASSERT_NE(message->peekReturnValue(), nullptr);
    EXPECT_EQ(message->peekReturnValue()->getInt(), 0);
    EXPECT_EQ(handler->countValues(), 0);
}

TEST_F(ValueUpdateHandler, AHostValueThatGoesLeavesTheList)
{
    WatchedValue v;
    WatchedValue w;
    ASSERT_TRUE(handler->addValue(v.remote(), 7));
    ASSERT_TRUE(handler->addValue(v.remote(), 8));
    ASSERT_TRUE(handler->addValue(w.remote(), 9));
    v.hostChanges(0.5f);
    // The notice is delivered by hand, with the host value as its sender. Both entries of v have
    // to go, 7 and 8, leaving 9 alone; the mark that v's change had set on 7 goes with its entry.
    v.adapter->update(static_cast<::IValue2*>(v.host), IDependent::kMessageDestroyed);
    EXPECT_EQ(handler->countValues(), 1);
    w.hostChanges(0.5f);
    IPtr<ValueUpdateCollection> answer = poll();
    ASSERT_TRUE(answer);
    EXPECT_EQ(formOf(*answer).ids, (std::vector<std::int64_t> { 9 })) << "v is not reported once gone";
}

// Follows the ownership of a handler that belongs to a client. Once the inner block ends, the
// local node's table alone keeps it alive; removing the node's objects ends its registrations at
// once but leaves its destruction to the main thread's pass.
TEST_F(ValueUpdateHandler, AWithdrawnHandlerStopsFollowingAndIsDestroyedOnceAfterThePass)
{
    std::atomic<int> destroyed { 0 };
    WatchedValue v;
    auto peer = makeObject<RemoteTest::PeerNode>(RemoteTest::newNodeID());
    {
        // adopt() takes the reference that new created, so none is left over when the block ends.
        // An extra one would keep the handler alive and the count at 0.
        auto counted = adopt(static_cast<RemoteValueUpdateHandlerImpl*>(new CountedHandler(destroyed)));
        ASSERT_TRUE(counted->isPublished());
        // The owner has to be set before the withdrawal below, which picks objects by the node
        // they belong to.
        counted->setOwnerNode(peer->getNodeID());
        ASSERT_TRUE(counted->addValue(v.remote(), 7));
        // A second entry for the same value: the withdrawal has to end both, or the adapter would
        // still reach the handler.
        ASSERT_TRUE(counted->addValue(v.remote(), 8));
    } // the local node's table holds it now, for the client's node
    localNode().removeObjectsOfNode(*peer);
    EXPECT_EQ(destroyed.load(), 0) << "kept until the main thread's pass";
    v.hostChanges(0.5f); // the handler is no dependent of the adapter any more
    Services::runMainThreadPass();
    EXPECT_EQ(destroyed.load(), 1);
    v.hostChanges(0.25f); // reaches no destroyed handler (AddressSanitizer watches)
    // A second pass with nothing left to do: the count has to stay at 1, so the handler is not
    // queued for destruction twice.
    Services::runMainThreadPass();
    EXPECT_EQ(destroyed.load(), 1);
}

TEST_F(ValueUpdateHandler, DispatchAnswersByCountIndexAndInterface)
{
    using ProjectTest::call;
    using ProjectTest::number;
    using ProjectTest::object;
    WatchedValue v;
    const struct {
        const char* name;
        FUID iid;
        std::int32_t method;
        std::vector<IPtr<CmVariant>> arguments;
        Remote::DispatchResult result;
    } cases[] = {
        { "addValue with one argument", IRemoteValueUpdateHandler::iid, 0, { number(1) },
            Remote::kDispatchWrongArguments },
        { "removeValue with none", IRemoteValueUpdateHandler::iid, 1, {}, Remote::kDispatchWrongArguments },
        { "unknown method", IRemoteValueUpdateHandler::iid, 3, {}, Remote::kDispatchNotHandled },
        { "another interface", RemoteVUX::IProjectEdit::iid, 0, { number(1) }, Remote::kDispatchNotHandled },
        { "addValue", IRemoteValueUpdateHandler::iid, 0, { object(v.adapter.get()), number(7) }, Remote::kDispatchOk },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto message = call(entry.iid, entry.method, entry.arguments);
        EXPECT_EQ(handler->invoke(*message), entry.result);
    }
    // Two of the cases were aimed at addValue, but the one with a wrong count never reached it, so
    // a single entry exists.
    ASSERT_EQ(handler->countValues(), 1);

    v.hostChanges(0.5f);
    auto polled = call(IRemoteValueUpdateHandler::iid, 2);
    ASSERT_EQ(handler->invoke(*polled), Remote::kDispatchOk);
    auto* answer = ProjectTest::returned<ValueUpdateCollection>(*polled);
    ASSERT_NE(answer, nullptr) << "the poll's answer travels as the collection itself";
    EXPECT_EQ(formOf(*answer).ids, (std::vector<std::int64_t> { 7 }));
    auto empty = call(IRemoteValueUpdateHandler::iid, 2);
    ASSERT_EQ(handler->invoke(*empty), Remote::kDispatchOk);
    CmVariant* nothing = empty->peekReturnValue();
    // Null may arrive as no return value or as one without an object; both count as no changes.
    EXPECT_TRUE(!nothing || !nothing->getObject()) << "no changes: null";
    auto removed = call(IRemoteValueUpdateHandler::iid, 1, { number(7) });
    ASSERT_EQ(handler->invoke(*removed), Remote::kDispatchOk);
    ASSERT_NE(removed->peekReturnValue(), nullptr);
    EXPECT_EQ(removed->peekReturnValue()->getInt(), 1);
}

TEST(ValueUpdateCollectionTest, CloneHoldsTheSameValuesAndRestoringIsRefused)
{
    // This test has no fixture, so it clears the local node itself, before and after. The inner
    // block makes the value and the collections go before the node is deleted the second time.
    Remote::LocalNode::deleteInstance();
    {
        WatchedValue v;
        v.host->hostSets(0.5f);
        auto collection = makeObject<ValueUpdateCollection>();
        collection->add(v.remote(), 4);
        collection->add(nullptr, 5);
        ASSERT_EQ(collection->count(), 1) << "null is no value";
        // The copy is filled from the collection's entries; the null added under 5 was dropped, so
        // 4 is the only id it can hold.
        IPtr<CmObject> copy = collection->clone();
        auto* cloned = castObject<ValueUpdateCollection>(copy.get());
        ASSERT_NE(cloned, nullptr);
        EXPECT_EQ(formOf(*cloned).ids, (std::vector<std::int64_t> { 4 }));
        EXPECT_EQ(formOf(*cloned).values, (std::vector<double> { 0.5 }));
        auto attributes = makeObject<FAttributes>();
        // Even an empty set of attributes is refused: a collection can be written but not read
        // back.
        EXPECT_FALSE(cloned->restoreAttributes(*attributes));
    }
    Remote::LocalNode::deleteInstance();
}

} // namespace
