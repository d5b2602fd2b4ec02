/*
 * Checks DispatchMessage, which carries one call: interface, dispatch id, flags, arguments, sender
 * and return value. The tests fill messages directly and look at who owns the values, at the
 * attribute form, and at how returned objects are bound to the sender when getReturnValue() reads
 * them. The last tests follow the current message, which a CurrentScope sets for its own thread
 * and puts back when it ends.
 */
#include "remote/dispatch/DispatchMessage.h"
#include "attributes/FAttributes.h"
#include "objects/CmArray.h"
#include "objects/CmVariant.h"
#include "remote/objects/Object.h"
#include "tests/remote/support/RemoteTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using Remote::DispatchMessage;

namespace {
const CmUID kSender(0x51515151, 0x52525252, 0x53535353, 0x54545454);
const CmUID kOther(0x61616161, 0x62626262, 0x63636363, 0x64646464);

// With owned set, the variant needs a reference of its own: the one added here balances the
// release it makes later, while the test's pointer keeps its own. Without owned the variant only
// borrows, so the object has to outlive it.
IPtr<CmVariant> objectValue(CmObject* object, bool owned)
{
    auto value = makeObject<CmVariant>();
    if (owned)
        object->addRef();
    value->setObject(static_cast<FUnknown*>(object));
    value->setOwned(owned);
    return value;
}
} // namespace

TEST(RemoteDispatchMessage, NewMessageAndItsReturnValue)
{
    auto message = makeObject<DispatchMessage>();
    EXPECT_EQ(message->getDispatchID(), -1);
    EXPECT_EQ(message->getFlags(), 0);
    EXPECT_EQ(message->countArguments(), 0);
    // Peeking creates nothing. The first getReturnValue() makes an empty value and stores it, so
    // the later peek finds the same address.
    EXPECT_EQ(message->peekReturnValue(), nullptr);
    CmVariant& value = message->getReturnValue();
    EXPECT_TRUE(value.isEmpty());
    EXPECT_EQ(message->peekReturnValue(), &value) << "the empty value is kept";
}

TEST(RemoteDispatchMessage, ArgumentsPastTheEnd)
{
    auto message = makeObject<DispatchMessage>();
    // take() gives up the local pointer's reference to the message. The second parameter is the
    // by-reference mark read back below.
    message->addArgument(makeObject<CmVariant>(std::int64_t { 1 }).take(), false);
    message->addArgument(makeObject<CmVariant>(2.5).take(), true);
    EXPECT_EQ(message->countArguments(), 2);
    EXPECT_FALSE(message->isByReference(0));
    EXPECT_TRUE(message->isByReference(1));
    // Bad indexes, negative ones included, are answered instead of failing: no by-reference mark,
    // an empty value of type 0, and null where the caller wants to change the argument.
    EXPECT_FALSE(message->isByReference(5));
    EXPECT_EQ(message->getArgument(5).getType(), 0);
    EXPECT_EQ(message->getArgument(-1).getType(), 0);
    EXPECT_EQ(message->getArgumentForUpdate(5), nullptr);
    EXPECT_DOUBLE_EQ(message->getArgument(1).getFloat(), 2.5);
}

TEST(RemoteDispatchMessage, SettingTheStoredValueAgainChangesNothing)
{
    auto message = makeObject<DispatchMessage>();
    auto value = makeObject<CmVariant>(std::int64_t { 9 });
    message->setReturnValue(value.get(), false);
    // Here false leaves the caller's reference with the caller. Storing the same pointer again
    // must not release the value it is about to keep, or the read after the message has gone would
    // touch a dead object.
    message->setReturnValue(value.get(), false);
    EXPECT_EQ(message->peekReturnValue(), value.get());
    message = nullptr;
    EXPECT_EQ(value->getInt(), 9) << "the caller's reference is intact";
}

TEST(RemoteDispatchMessage, ReturnedObjectsAreBoundToTheSender)
{
    auto unowned = makeObject<Remote::Object>("a");
    auto owned = makeObject<Remote::Object>("b");
    // This object has an owner before it is returned, the other one has none; only the latter may
    // take the sender's id.
    owned->setOwnerNode(kOther);
    auto message = makeObject<DispatchMessage>();
    message->setSenderNodeID(kSender);
    message->setReturnValue(objectValue(unowned.get(), true).take(), true);
    // The read itself does the binding, so the value is fetched and thrown away.
    static_cast<void>(message->getReturnValue());
    EXPECT_EQ(unowned->getOwnerNode(), kSender);

    message->setReturnValue(objectValue(owned.get(), false).take(), true);
    static_cast<void>(message->getReturnValue());
    EXPECT_EQ(owned->getOwnerNode(), kOther) << "an owner once given stays";
}

TEST(RemoteDispatchMessage, ObjectsInAReturnedContainerAreBoundToTheSender)
{
    auto first = makeObject<Remote::Object>("1");
    auto second = makeObject<Remote::Object>("2");
    auto number = makeObject<CmVariant>(std::int64_t { 3 });
    auto array = makeObject<CmArray>();
    array->setOwnership(Ownership::Share);
    ASSERT_TRUE(array->add(first.get()));
    // A plain value stands between the two objects: the walk has to pass over it and still reach
    // the second.
    ASSERT_TRUE(array->add(number.get()));
    ASSERT_TRUE(array->add(second.get()));
    auto message = makeObject<DispatchMessage>();
    message->setSenderNodeID(kSender);
    message->setReturnValue(objectValue(array.get(), true).take(), true);
    static_cast<void>(message->getReturnValue());
    EXPECT_EQ(first->getOwnerNode(), kSender);
    EXPECT_EQ(second->getOwnerNode(), kSender);
    EXPECT_EQ(number->getInt(), 3);
}

TEST(RemoteDispatchMessage, CopySharesValuesAndMoveTakesThem)
{
    auto message = makeObject<DispatchMessage>();
    message->setInterfaceID(kOther);
    message->setDispatchID(4);
    message->setFlags(DispatchMessage::kReplyWanted);
    message->addArgument(makeObject<CmVariant>(std::int64_t { 8 }).take(), false);
    DispatchMessage copy(*message);
    EXPECT_EQ(copy.getInterfaceID(), kOther);
    EXPECT_EQ(copy.getDispatchID(), 4);
    // Equal addresses show that the copy refers to the same variant, so a change made through one
    // message would be seen in the other.
    EXPECT_EQ(&copy.getArgument(0), &message->getArgument(0));

    // The arguments leave the source, which can still be asked for its count and then reports 0.
    DispatchMessage moved(std::move(*message));
    EXPECT_EQ(moved.countArguments(), 1);
    EXPECT_EQ(message->countArguments(), 0);
    EXPECT_EQ(moved.getDispatchID(), 4);
}

TEST(RemoteDispatchMessage, AttributeFormKeepsInterfaceDispatchIdAndFlags)
{
    auto message = makeObject<DispatchMessage>();
    message->setInterfaceID(kOther);
    message->setSenderNodeID(kSender);
    message->setDispatchID(12);
    message->setFlags(DispatchMessage::kReplyWanted);
    auto attributes = makeObject<FAttributes>();
    ASSERT_TRUE(message->storeAttributes(*attributes));

    auto read = makeObject<DispatchMessage>();
    ASSERT_TRUE(read->restoreAttributes(*attributes));
    EXPECT_EQ(read->getInterfaceID(), kOther);
    EXPECT_EQ(read->getDispatchID(), 12);
    EXPECT_EQ(read->getFlags(), DispatchMessage::kReplyWanted);
    EXPECT_FALSE(read->getSenderNodeID().isValid()) << "the sender is not archived";

    // Each round stores the full set and removes one key, so a refusal is due to that key alone.
    // All three are required.
    for (const char* missing : { "iid", "dispatchID", "flags" }) {
        auto partial = makeObject<FAttributes>();
        ASSERT_TRUE(message->storeAttributes(*partial));
        partial->remove(missing);
        auto incomplete = makeObject<DispatchMessage>();
        EXPECT_FALSE(incomplete->restoreAttributes(*partial)) << missing;
    }
}

TEST(RemoteDispatchMessage, NestedScopesRestoreTheOuterMessage)
{
    auto outer = makeObject<DispatchMessage>();
    auto inner = makeObject<DispatchMessage>();
    EXPECT_EQ(DispatchMessage::getCurrent(), nullptr);
    {
        DispatchMessage::CurrentScope outerScope(*outer);
        EXPECT_EQ(DispatchMessage::getCurrent(), outer.get());
        {
            DispatchMessage::CurrentScope innerScope(*inner);
            EXPECT_EQ(DispatchMessage::getCurrent(), inner.get());
        }
        // The inner scope's destructor has put back what was current when it began, not null.
        EXPECT_EQ(DispatchMessage::getCurrent(), outer.get()) << "the outer call keeps its sender";
    }
    EXPECT_EQ(DispatchMessage::getCurrent(), nullptr);
}

TEST(RemoteDispatchMessage, ScopeKeepsItsMessageAlive)
{
    auto message = makeObject<DispatchMessage>();
    message->setDispatchID(3);
    DispatchMessage* raw = message.get();
    {
        DispatchMessage::CurrentScope scope(*raw);
        // This drops the test's only reference, so the scope's own is what keeps raw valid. Once
        // the block ends, raw must not be used.
        message = nullptr;
        ASSERT_EQ(DispatchMessage::getCurrent(), raw);
        EXPECT_EQ(DispatchMessage::getCurrent()->getDispatchID(), 3);
    }
    EXPECT_EQ(DispatchMessage::getCurrent(), nullptr);
}

TEST(RemoteDispatchMessageConcurrency, AnotherThreadSeesNoCurrentMessage)
{
    auto message = makeObject<DispatchMessage>();
    DispatchMessage::CurrentScope scope(*message);
    ASSERT_EQ(DispatchMessage::getCurrent(), message.get());
    // Starts as a real message, so the null expected later must have been stored by the thread.
    DispatchMessage* seen = message.get();
    DispatchMessage* seenInside = nullptr;
    std::thread fresh([&] {
        seen = DispatchMessage::getCurrent();
        auto own = makeObject<DispatchMessage>();
        DispatchMessage::CurrentScope ownScope(*own);
        // The comparison happens inside the thread, because own dies with the lambda. Afterwards
        // seenInside is only compared with null, never followed.
        seenInside = DispatchMessage::getCurrent() == own.get() ? own.get() : nullptr;
    });
    fresh.join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_NE(seenInside, nullptr);
    EXPECT_EQ(DispatchMessage::getCurrent(), message.get()) << "the other thread's scope did not touch this one";
}
