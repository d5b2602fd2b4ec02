#include "services/messages/FMessenger.h"

#include "core/base/ClassFactory.h"
#include "objects/IMessageReceiver.h"
#include "services/messages/GlobalMessenger.h"
#include "tests/core/ReferenceCount.h"
#include "tests/services/messages/RecordingTarget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestSupport::countOf;
using TestSupport::DeliveryLog;
using TestSupport::RecordingTarget;
using Deliveries = std::vector<std::string>;
using Duplicates = FMessenger::Duplicates;

namespace {

IPtr<FMessage> message(const char* id)
{
    return makeObject<FMessage>(id);
}

class Messenger : public ::testing::Test {
protected:
    // The deliveries of the next pass.
    Deliveries pass()
    {
        messenger.dispatchPending();
        return log.take();
    }
    // The pass, counted from 1, in which the target got its first message; 0 when none came within
    // the given number of passes.
    int firstDeliveryPass(int passes)
    {
        for (int number = 1; number <= passes; ++number) {
            if (!pass().empty())
                return number;
        }
        return 0;
    }
    void post(CmObject& target, const char* id, Duplicates duplicates = Duplicates::Allowed, std::int32_t delay = 0)
    {
        messenger.post(&target, message(id), duplicates, delay);
    }

    DeliveryLog log;
    RecordingTarget a { log, "A" };
    RecordingTarget b { log, "B" };
    FMessenger messenger;
};

// Takes messages itself, so CmObject::handleMessage must never be called.
class Receiver : public RecordingTarget, public IMessageReceiver {
public:
    using RecordingTarget::RecordingTarget;
    DECLARE_FOBJECT_REFCOUNT(RecordingTarget)
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<IMessageReceiver>(this, iid, object))
            return kResultOk;
        return RecordingTarget::queryInterface(iid, object);
    }
    std::int32_t receiveMessage(IMessage2* message) override
    {
        received.push_back(message->getMessageID());
        return 7;
    }
    std::vector<std::string> received;
};

} // namespace

TEST_F(Messenger, MessagesOfOnePassArriveInPostingOrder)
{
    post(a, "1");
    post(b, "1");
    post(a, "2");
    EXPECT_EQ(pass(), (Deliveries { "A:1", "B:1", "A:2" }));
    EXPECT_EQ(pass(), Deliveries {});
}

TEST_F(Messenger, AMessageDelayedByDArrivesInPassDPlusOne)
{
    for (const std::int32_t delay : { 0, 1, 5, 100 }) {
        post(a, "late", Duplicates::Allowed, delay);
        EXPECT_EQ(firstDeliveryPass(delay + 5), delay + 1) << delay;
    }
}

TEST_F(Messenger, SuspendedPassesDeliverNothingAndKeepDelays)
{
    post(a, "late", Duplicates::Allowed, 1);
    EXPECT_FALSE(messenger.setSuspended(true));
    EXPECT_EQ(pass(), Deliveries {});
    EXPECT_EQ(pass(), Deliveries {});
    EXPECT_TRUE(messenger.setSuspended(false));
    EXPECT_EQ(pass(), Deliveries {});
    EXPECT_EQ(pass(), (Deliveries { "A:late" }));
}

TEST_F(Messenger, AUniquePostIsDroppedWhileTheSameIdWaitsForTheTarget)
{
    post(a, "X", Duplicates::Allowed, 50);
    auto duplicate = message("X");
    messenger.post(&a, duplicate, Duplicates::Dropped, 0);
    EXPECT_EQ(countOf(duplicate), 1u) << "the messenger let its reference go";
    post(b, "X", Duplicates::Dropped); // another target
    post(a, "Y", Duplicates::Dropped); // another ID
    EXPECT_EQ(pass(), (Deliveries { "B:X", "A:Y" }));
    EXPECT_EQ(firstDeliveryPass(60), 50) << "the waiting one keeps its own delay";
}

TEST_F(Messenger, AUniquePostDuringAPassIgnoresTheMessagesOfThatPass)
{
    post(a, "go");
    post(b, "X");
    a.onMessage = [this](IMessage2&) { post(b, "X", Duplicates::Dropped); };
    EXPECT_EQ(pass(), (Deliveries { "A:go", "B:X" }));
    EXPECT_EQ(pass(), (Deliveries { "B:X" }));
}

TEST_F(Messenger, HandlersPostForTheNextPassAndCancelWithinTheirOwn)
{
    post(a, "1");
    post(b, "1");
    post(b, "2");
    a.onMessage = [this](IMessage2& received) {
        if (received.isMessageID("1")) {
            post(a, "again");
            messenger.cancel(&b, *message("2"));
        }
    };
    EXPECT_EQ(pass(), (Deliveries { "A:1", "B:1" }));
    EXPECT_EQ(pass(), (Deliveries { "A:again" }));
}

TEST_F(Messenger, CancelDropsMatchingMessagesOnly)
{
    post(a, "X");
    post(a, "Y");
    post(b, "Y");
    messenger.post(nullptr, message("nobody"), Duplicates::Allowed, 0);
    messenger.cancel(&a, *message("Y"));
    messenger.cancel(nullptr);
    EXPECT_TRUE(messenger.hasPending(&a, "X"));
    EXPECT_FALSE(messenger.hasPending(&a, "Y"));
    EXPECT_FALSE(messenger.hasPending(nullptr, "nobody"));
    EXPECT_EQ(pass(), (Deliveries { "A:X", "B:Y" }));
}

TEST_F(Messenger, HasPendingMatchesTargetAndIdWhenGiven)
{
    EXPECT_FALSE(messenger.hasPending(nullptr, nullptr));
    post(a, "X", Duplicates::Allowed, 5);
    EXPECT_TRUE(messenger.hasPending(nullptr, nullptr));
    EXPECT_TRUE(messenger.hasPending(&a, nullptr));
    EXPECT_TRUE(messenger.hasPending(nullptr, "X"));
    EXPECT_TRUE(messenger.hasPending(&a));
    EXPECT_FALSE(messenger.hasPending(&b));
    EXPECT_FALSE(messenger.hasPending(&a, "x"));
    // Entries of the running pass count too.
    post(b, "now");
    post(b, "later");
    bool laterSeen = false;
    b.onMessage = [&](IMessage2& received) {
        if (received.isMessageID("now"))
            laterSeen = messenger.hasPending(&b, "later");
    };
    EXPECT_EQ(pass(), (Deliveries { "B:now", "B:later" }));
    EXPECT_TRUE(laterSeen);
}

TEST_F(Messenger, ReceiversAreFoundByNameAndCancelledWhenRemoved)
{
    EXPECT_TRUE(messenger.addReceiver("first", &a));
    EXPECT_FALSE(messenger.addReceiver("first", &b));
    messenger.postToReceiver("first", message("hello"));
    auto unknown = message("lost");
    messenger.postToReceiver("nobody", unknown);
    EXPECT_EQ(countOf(unknown), 1u);
    EXPECT_EQ(pass(), (Deliveries { "A:hello" }));

    FMessage direct("direct");
    EXPECT_EQ(messenger.sendToReceiver("first", direct), 1);
    EXPECT_EQ(messenger.sendToReceiver("nobody", direct), 0);
    EXPECT_EQ(log.take(), (Deliveries { "A:direct" }));

    messenger.postToReceiver("first", message("pending"));
    EXPECT_TRUE(messenger.removeReceiver("first"));
    EXPECT_FALSE(messenger.removeReceiver("first"));
    EXPECT_EQ(pass(), Deliveries {});
}

TEST_F(Messenger, GroupIdsArePositionsAndEveryMemberGetsItsOwnCopy)
{
    RecordingTarget c { log, "C" };
    const std::int32_t first = messenger.newGroup();
    const std::int32_t second = messenger.newGroup();
    EXPECT_EQ(messenger.newGroup(), 3);
    EXPECT_EQ(first, 1);
    EXPECT_TRUE(messenger.addToGroup(second, &b));
    EXPECT_TRUE(messenger.addToGroup(second, &a));
    EXPECT_TRUE(messenger.addToGroup(first, &c));
    EXPECT_FALSE(messenger.addToGroup(4, &c));

    EXPECT_TRUE(messenger.deleteGroup(first));
    EXPECT_FALSE(messenger.deleteGroup(3));
    EXPECT_EQ(messenger.newGroup(), 3);

    std::vector<const IMessage2*> seen;
    a.onMessage = b.onMessage = [&](IMessage2& received) { seen.push_back(&received); };
    auto broadcast = message("news");
    static_cast<void>(broadcast->setInt("n", 4));
    messenger.postToGroup(1, broadcast);
    EXPECT_EQ(countOf(broadcast), 1u) << "copies are posted, the original released";
    messenger.postToGroup(7, message("nowhere"));
    EXPECT_EQ(pass(), (Deliveries { "B:news", "A:news" }));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0], seen[1]);

    EXPECT_TRUE(messenger.removeFromGroup(1, &b));
    EXPECT_FALSE(messenger.removeFromGroup(1, &b));
    FMessage direct("direct");
    EXPECT_TRUE(messenger.sendToGroup(1, direct));
    EXPECT_FALSE(messenger.sendToGroup(9, direct));
    EXPECT_EQ(log.take(), (Deliveries { "A:direct" }));
}

TEST_F(Messenger, ATargetThatReceivesMessagesItselfNeverGetsHandleMessage)
{
    auto receiver = makeObject<Receiver>(log, "R");
    post(*receiver, "mine");
    EXPECT_EQ(pass(), Deliveries {});
    EXPECT_EQ(receiver->received, (std::vector<std::string> { "mine" }));
    FPostedMessage entry(message("direct"), receiver.get(), 0);
    EXPECT_EQ(messenger.deliver(entry), 7);
    FPostedMessage noTarget(message("direct"), nullptr, 0);
    EXPECT_EQ(messenger.deliver(noTarget), -1);
}

TEST_F(Messenger, DestroyingTheMessengerReleasesQueuedMessagesUndelivered)
{
    auto queued = message("left");
    {
        FMessenger doomed;
        doomed.post(&a, queued, Duplicates::Allowed, 3);
        EXPECT_EQ(countOf(queued), 2u);
    }
    EXPECT_EQ(countOf(queued), 1u);
    EXPECT_EQ(log.take(), Deliveries {});
}

TEST_F(Messenger, TheInterfaceViewPostsAndCancelsMessagesMadeThroughTheRegistry)
{
    ClassFactory* registry = ClassFactory::instance(true);
    ASSERT_NE(registry, nullptr);
    auto view = queryAs<IMessenger>(static_cast<CmObject*>(&messenger));
    ASSERT_TRUE(view);

    auto made = queryAs<IMessage2>(registry->createByClassId(IMessage2::iid).get());
    ASSERT_TRUE(made);
    static_cast<void>(made->setMessageID("viaInterface"));
    view->post(&a, made.take());
    EXPECT_TRUE(view->hasPending(&a));
    EXPECT_EQ(pass(), (Deliveries { "A:viaInterface" }));

    post(a, "X");
    post(a, "Y");
    view->cancel(&a, static_cast<IMessage2*>(message("X").get()));
    EXPECT_EQ(pass(), (Deliveries { "A:Y" }));
    post(a, "Z");
    view->cancel(&a, nullptr);
    EXPECT_FALSE(view->hasPending(&a));

    auto global = queryAs<IMessenger>(registry->createByClassId(IMessenger::iid).get());
    ASSERT_NE(globalMessenger(), nullptr);
    EXPECT_EQ(global.get(), static_cast<IMessenger*>(globalMessenger()));
}
