/*
 * These tests drive a messenger that queues messages for targets and hands them out in passes, one
 * pass for each dispatchPending call. The single-threaded tests post, run a pass and compare the
 * log of "target:ID" entries; they cover delays, duplicates, cancelling, named receivers, groups
 * and forwarding. The concurrency tests then fix what callers on several threads may rely on, such
 * as which calls wait for a running pass or forwarder and which must not block each other. Those
 * that could deadlock run under a time limit, so a hang becomes a failure.
 */
#include "services/messages/FMessenger.h"

#include "core/base/ClassFactory.h"
#include "objects/IMessageReceiver.h"
#include "platform/CaughtFailures.h"
#include "services/messages/GlobalMessenger.h"
#include "tests/core/Eventually.h"
#include "tests/core/ReferenceCount.h"
#include "tests/services/messages/RecordingTarget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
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
        // Taking the log also empties it, so each call returns just what was delivered since the
        // previous one.
        messenger.dispatchPending();
        return log.take();
    }
    // The pass, counted from 1, in which the target got its first message; 0 when none came within
    // the given number of passes.
    int firstDeliveryPass(int passes)
    {
        for (int number = 1; number <= passes; ++number) {
            // Any entry in the log ends the search, whichever target it came from, so use this
            // when a single message is waiting.
            if (!pass().empty())
                return number;
        }
        return 0;
    }
    void post(CmObject& target, const char* id, Duplicates duplicates = Duplicates::Allowed, std::int32_t delay = 0)
    {
        // The new message is passed as a temporary, so once this returns the caller keeps no
        // reference to it.
        messenger.post(&target, message(id), duplicates, delay);
    }

    // The targets refer to the log, so it has to be declared before them. The messenger comes last
    // and is therefore destroyed first, while the targets it may still have queued messages for
    // exist.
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
        // The query must be answered here before the base class is asked; otherwise nobody could
        // find the IMessageReceiver side of this object through queryInterface.
        if (answerQuery<IMessageReceiver>(this, iid, object))
            return kResultOk;
        return RecordingTarget::queryInterface(iid, object);
    }
    std::int32_t receiveMessage(IMessage2* message) override
    {
        received.push_back(message->getMessageID());
        // An unusual value, so that a test can recognise it when deliver passes it back.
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
        // A delay of 0 arrives in pass 1 and a delay of 5 in pass 6. The limit leaves four passes
        // to spare, and a message that does not come at all gives 0. Each round delivers its
        // message, so the next starts with an empty queue.
        EXPECT_EQ(firstDeliveryPass(delay + 5), delay + 1) << delay;
    }
}

TEST_F(Messenger, SuspendedPassesDeliverNothingAndKeepDelays)
{
    post(a, "late", Duplicates::Allowed, 1);
    // setSuspended returns the state before the call: false here, and true when the suspension is
    // lifted below.
    EXPECT_FALSE(messenger.setSuspended(true));
    EXPECT_EQ(pass(), Deliveries {});
    EXPECT_EQ(pass(), Deliveries {});
    EXPECT_TRUE(messenger.setSuspended(false));
    // The delay of 1 is still whole because the two suspended passes did not count. This pass uses
    // it up and the next one delivers.
    EXPECT_EQ(pass(), Deliveries {});
    EXPECT_EQ(pass(), (Deliveries { "A:late" }));
}

TEST_F(Messenger, AUniquePostIsDroppedWhileTheSameIdWaitsForTheTarget)
{
    post(a, "X", Duplicates::Allowed, 50);
    auto duplicate = message("X");
    messenger.post(&a, duplicate, Duplicates::Dropped, 0);
    // The one reference left is the local variable's own.
    EXPECT_EQ(countOf(duplicate), 1u) << "the messenger let its reference go";
    post(b, "X", Duplicates::Dropped); // another target
    post(a, "Y", Duplicates::Dropped); // another ID
    EXPECT_EQ(pass(), (Deliveries { "B:X", "A:Y" }));
    // A delay of 50 means the 51st pass after posting. One pass has already run above, so the
    // count from here is 50.
    EXPECT_EQ(firstDeliveryPass(60), 50) << "the waiting one keeps its own delay";
}

TEST_F(Messenger, AUniquePostDuringAPassIgnoresTheMessagesOfThatPass)
{
    post(a, "go");
    post(b, "X");
    // When this runs, the "X" for b has not been delivered yet, but it belongs to the running
    // pass. The duplicate check looks at what waits for later passes, so the new "X" is accepted
    // and b gets one in each pass.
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
        // Reacting to "1" alone matters: "again" comes back to this same handler, and posting once
        // more for it would keep the queue filled forever.
        if (received.isMessageID("1")) {
            post(a, "again");
            // Cancelling compares IDs, not objects, so a fresh message with the ID "2" is enough
            // to remove the one that b has waiting in the running pass.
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
    // A null target is no wildcard for cancel: the messages for a and b must still arrive below.
    messenger.cancel(nullptr);
    EXPECT_TRUE(messenger.hasPending(&a, "X"));
    EXPECT_FALSE(messenger.hasPending(&a, "Y"));
    // For hasPending a null target does mean any target, so this false shows that the post without
    // a target was not queued.
    EXPECT_FALSE(messenger.hasPending(nullptr, "nobody"));
    EXPECT_EQ(pass(), (Deliveries { "A:X", "B:Y" }));
}

TEST_F(Messenger, HasPendingMatchesTargetAndIdWhenGiven)
{
    // With both arguments null the question is whether anything waits at all.
    EXPECT_FALSE(messenger.hasPending(nullptr, nullptr));
    post(a, "X", Duplicates::Allowed, 5);
    EXPECT_TRUE(messenger.hasPending(nullptr, nullptr));
    EXPECT_TRUE(messenger.hasPending(&a, nullptr));
    EXPECT_TRUE(messenger.hasPending(nullptr, "X"));
    EXPECT_TRUE(messenger.hasPending(&a));
    EXPECT_FALSE(messenger.hasPending(&b));
    // IDs are compared with case.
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
    // The name stays with its first target, which is why "hello" goes to a below.
    EXPECT_FALSE(messenger.addReceiver("first", &b));
    messenger.postToReceiver("first", message("hello"));
    auto unknown = message("lost");
    messenger.postToReceiver("nobody", unknown);
    EXPECT_EQ(countOf(unknown), 1u);
    EXPECT_EQ(pass(), (Deliveries { "A:hello" }));

    FMessage direct("direct");
    // A send delivers during the call, so the log is read without running a pass. An unknown name
    // gives 0.
    EXPECT_EQ(messenger.sendToReceiver("first", direct), 1);
    EXPECT_EQ(messenger.sendToReceiver("nobody", direct), 0);
    EXPECT_EQ(log.take(), (Deliveries { "A:direct" }));

    messenger.postToReceiver("first", message("pending"));
    // Removing the receiver also cancels what was posted to it, so the target can be destroyed
    // afterwards without a pass reaching it.
    EXPECT_TRUE(messenger.removeReceiver("first"));
    EXPECT_FALSE(messenger.removeReceiver("first"));
    EXPECT_EQ(pass(), Deliveries {});
}

// Records what a forwarder is handed: the receiver name and the message ID.
class RecordingForwarder : public IMessageForwarder {
public:
    void forward(const char* receiverName, FMessage& message) override
    {
        // The message is only borrowed for the call, so the ID is copied into a string of its own.
        forwarded.push_back(std::string(receiverName) + ":" + message.getMessageID());
    }
    Deliveries forwarded;
};

TEST_F(Messenger, PostsWithForwardingGoToTheForwarderWhetherOrNotTheNameIsHere)
{
    RecordingForwarder forwarder;
    messenger.setForwarder(&forwarder);
    ASSERT_TRUE(messenger.addReceiver("local", &a));
    // Without Forward::Yes the message stays local, so "kept" is missing from the forwarded list.
    messenger.postToReceiver("local", message("kept"));
    messenger.postToReceiver("local", message("both"), FMessenger::Forward::Yes);
    auto remoteOnly = message("away");
    messenger.postToReceiver("remote", remoteOnly, FMessenger::Forward::Yes);
    EXPECT_EQ(countOf(remoteOnly), 1u) << "the forwarder borrows, no receiver here keeps it";
    FMessage direct("now");
    // The result speaks for the receiver here, not for the forwarder: the message is forwarded,
    // yet the answer is 0.
    EXPECT_EQ(messenger.sendToReceiver("remote", direct, FMessenger::Forward::Yes), 0);
    EXPECT_EQ(forwarder.forwarded, (Deliveries { "local:both", "remote:away", "remote:now" }));
    EXPECT_EQ(pass(), (Deliveries { "A:kept", "A:both" }));

    // The forwarder is a local of this test and goes before the fixture's messenger, so it has to
    // be unregistered first.
    messenger.setForwarder(nullptr);
    messenger.postToReceiver("remote", message("gone"), FMessenger::Forward::Yes);
    EXPECT_EQ(forwarder.forwarded.size(), 3u) << "a removed forwarder is not called";
    EXPECT_TRUE(messenger.removeReceiver("local"));
}

TEST_F(Messenger, GroupIdsArePositionsAndEveryMemberGetsItsOwnCopy)
{
    RecordingTarget c { log, "C" };
    const std::int32_t first = messenger.newGroup();
    const std::int32_t second = messenger.newGroup();
    EXPECT_EQ(messenger.newGroup(), 3);
    EXPECT_EQ(first, 1);
    // b joins before a, and the broadcast below arrives in that order.
    EXPECT_TRUE(messenger.addToGroup(second, &b));
    EXPECT_TRUE(messenger.addToGroup(second, &a));
    EXPECT_TRUE(messenger.addToGroup(first, &c));
    EXPECT_FALSE(messenger.addToGroup(4, &c));

    // Deleting a group moves the later ones down by one: the second group becomes 1 and the third
    // becomes 2. ID 3 is then free, so deleting it fails and the next new group gets it. IDs kept
    // from before a deletion must be adjusted, as the post to group 1 below does.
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
    // A send to a group reports whether the group exists. After b has left, a is the only member
    // to log it.
    EXPECT_TRUE(messenger.sendToGroup(1, direct));
    EXPECT_FALSE(messenger.sendToGroup(9, direct));
    EXPECT_EQ(log.take(), (Deliveries { "A:direct" }));
}

TEST_F(Messenger, ATargetThatReceivesMessagesItselfNeverGetsHandleMessage)
{
    auto receiver = makeObject<Receiver>(log, "R");
    post(*receiver, "mine");
    // The log is written by the inherited message handling, so an empty log shows that the
    // messenger went to receiveMessage instead.
    EXPECT_EQ(pass(), Deliveries {});
    EXPECT_EQ(receiver->received, (std::vector<std::string> { "mine" }));
    // deliver is called directly with an entry that was not queued. It returns the receiver's own
    // result, or -1 when the entry has no target.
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
        // One reference is the local variable's and one belongs to the queue. Destroying the
        // messenger must release the second without delivering.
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

    // The created object is held by a temporary that ends with this statement, so the view needs
    // the reference it gets from the query.
    auto made = queryAs<IMessage2>(registry->createByClassId(IMessage2::iid).get());
    ASSERT_TRUE(made);
    static_cast<void>(made->setMessageID("viaInterface"));
    // take() hands over the reference held here, and made is empty afterwards.
    view->post(&a, made.take());
    EXPECT_TRUE(view->hasPending(&a));
    EXPECT_EQ(pass(), (Deliveries { "A:viaInterface" }));

    post(a, "X");
    post(a, "Y");
    view->cancel(&a, static_cast<IMessage2*>(message("X").get()));
    EXPECT_EQ(pass(), (Deliveries { "A:Y" }));
    post(a, "Z");
    // Without a message to compare, cancel drops everything waiting for the target.
    view->cancel(&a, nullptr);
    EXPECT_FALSE(view->hasPending(&a));

    auto global = queryAs<IMessenger>(registry->createByClassId(IMessenger::iid).get());
    ASSERT_NE(globalMessenger(), nullptr);
    // Creating the class through the registry yields the process-wide messenger itself, not a
    // second one with a queue of its own.
    EXPECT_EQ(global.get(), static_cast<IMessenger*>(globalMessenger()));
}

namespace {

// Runs the body on a thread of its own; false when it has not ended within the bound (a
// deadlock). The thread is then left behind, detached, with whatever the body holds.
template <typename Body> [[nodiscard]] bool finishesWithin(std::chrono::seconds bound, Body body)
{
    // The task is shared with the thread, so it stays alive for a detached thread after this
    // function has returned.
    auto task = std::make_shared<std::packaged_task<void()>>(std::move(body));
    // A future from a packaged_task does not wait in its destructor, unlike one from std::async,
    // so the early return below cannot hang.
    std::future<void> done = task->get_future();
    std::thread runner([task] { (*task)(); });
    if (done.wait_for(bound) != std::future_status::ready) {
        runner.detach();
        return false;
    }
    runner.join();
    return true;
}

// Deliveries per poster: message "seq" values in arrival order.
class CountingTarget : public CmObject {
public:
    // Arrivals are sorted by poster so that the order of each posting thread can be checked
    // separately.
    [[nodiscard]] bool handleMessage(IMessage2& message) override
    {
        std::int64_t poster = 0;
        std::int64_t sequence = 0;
        static_cast<void>(message.getInt("poster", poster));
        static_cast<void>(message.getInt("seq", sequence));
        std::lock_guard lock(mutex);
        arrivals[poster].push_back(sequence);
        ++total;
        return true;
    }
    std::mutex mutex;
    std::map<std::int64_t, std::vector<std::int64_t>> arrivals;
    int total = 0;
};

} // namespace

TEST(MessengerConcurrency, PostsFromManyThreadsArriveOnceEachInEachPostersOrder)
{
    constexpr int kPosters = 4;
    constexpr int kPostsEach = 500;
    FMessenger messenger;
    CountingTarget target;
    std::vector<std::thread> posters;
    for (int poster = 0; poster < kPosters; ++poster) {
        posters.emplace_back([&messenger, &target, poster] {
            for (int sequence = 0; sequence < kPostsEach; ++sequence) {
                auto posted = makeObject<FMessage>("count");
                static_cast<void>(posted->setInt("poster", poster));
                static_cast<void>(posted->setInt("seq", sequence));
                // Delays cycle through 0, 1 and 2 by sequence number, so messages of one poster
                // may overtake each other between passes.
                messenger.post(&target, std::move(posted), FMessenger::Duplicates::Allowed, sequence % 3);
            }
        });
    }
    const bool allArrived = TestSupport::eventually([&] {
        messenger.dispatchPending();
        // The lock is taken after the pass, because handleMessage locks the same mutex and would
        // block for good if it were held during delivery.
        std::lock_guard lock(target.mutex);
        return target.total == kPosters * kPostsEach;
    });
    // The threads are joined before the assertion, which leaves the test on failure; destroying a
    // thread that is still joinable would end the process.
    for (std::thread& poster : posters)
        poster.join();
    ASSERT_TRUE(allArrived);
    for (auto& [poster, sequences] : target.arrivals) {
        ASSERT_EQ(sequences.size(), std::size_t(kPostsEach)) << poster;
        // Equal delays keep posting order; a longer delay may only come later.
        for (int delay = 0; delay < 3; ++delay) {
            // Starting at -1 lets sequence 0 pass. For delay 0 the sequences must rise as 0, 3, 6
            // and so on. Since equal values are refused and the total is 500, this also shows that
            // each message arrived once.
            std::int64_t previous = -1;
            for (const std::int64_t sequence : sequences) {
                if (sequence % 3 != delay)
                    continue;
                EXPECT_GT(sequence, previous) << poster;
                previous = sequence;
            }
        }
    }
}

TEST(MessengerConcurrency, CancelFromAnotherThreadWaitsForTheRunningPassAndNoDeliveryFollows)
{
    FMessenger messenger;
    DeliveryLog log;
    RecordingTarget target(log, "T");
    std::atomic<bool> inHandler = false;
    std::atomic<bool> releaseHandler = false;
    target.onMessage = [&](IMessage2& message) {
        if (message.isMessageID("1")) {
            inHandler = true;
            // Holding the first message keeps the pass open, with "2" and "3" still undelivered,
            // while the test tries to cancel from another thread.
            static_cast<void>(TestSupport::eventually([&] { return releaseHandler.load(); }));
        }
    };
    for (const char* id : { "1", "2", "3" })
        messenger.post(&target, makeObject<FMessage>(id), FMessenger::Duplicates::Allowed, 0);

    std::thread mainThread([&] { messenger.dispatchPending(); });
    ASSERT_TRUE(TestSupport::eventually([&] { return inHandler.load(); }));
    // This one is posted during the pass and so waits for the next. It is what the cancel is
    // expected to remove.
    messenger.post(&target, makeObject<FMessage>("next pass"), FMessenger::Duplicates::Allowed, 0);
    std::atomic<bool> cancelled = false;
    std::thread canceller([&] {
        messenger.cancel(&target);
        cancelled = true;
    });
    // Gives the cancelling thread time to return too early. If it starts slowly, the check below
    // still holds.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(cancelled.load()) << "cancel returned while the pass was delivering";
    releaseHandler = true;
    canceller.join();
    mainThread.join();
    // cancel waited for the whole pass, so "2" and "3" were delivered and not dropped.
    EXPECT_EQ(log.take(), (Deliveries { "T:1", "T:2", "T:3" }));
    messenger.dispatchPending();
    EXPECT_EQ(log.take(), Deliveries {});
}

TEST(MessengerConcurrency, ImmediateSendsAndPassesTakeTheLocksInOneOrder)
{
    // A pass whose handlers post to a receiver, while another thread sends to that receiver and
    // its handler asks the messenger: each side takes the dispatch and receivers locks. Everything
    // lives with the body, so a deadlocked body takes nothing of the test's with it.
    struct Scene {
        FMessenger messenger;
        DeliveryLog log;
        RecordingTarget receiver { log, "R" };
        RecordingTarget poster { log, "P" };
    };
    auto scene = std::make_shared<Scene>();
    ASSERT_TRUE(scene->messenger.addReceiver("receiver", &scene->receiver));
    // The handlers hold a plain reference to the scene. A shared pointer stored inside the scene's
    // own targets would keep the scene alive in a cycle.
    scene->receiver.onMessage
        = [&scene = *scene](IMessage2&) { static_cast<void>(scene.messenger.hasPending(&scene.poster)); };
    scene->poster.onMessage
        = [&scene = *scene](IMessage2&) { scene.messenger.postToReceiver("receiver", makeObject<FMessage>("posted")); };
    // The body captures the shared pointer by value, which keeps the scene alive for a thread left
    // behind after the time limit.
    const bool finished = finishesWithin(std::chrono::seconds(120), [scene] {
        std::thread sender([&scene = *scene] {
            for (int round = 0; round < 300; ++round) {
                FMessage sent("sent");
                static_cast<void>(scene.messenger.sendToReceiver("receiver", sent));
            }
        });
        for (int round = 0; round < 300; ++round) {
            scene->messenger.post(&scene->poster, makeObject<FMessage>("go"), FMessenger::Duplicates::Allowed, 0);
            scene->messenger.dispatchPending();
        }
        sender.join();
        // The last round posts to the receiver during its pass, so one more pass is needed to
        // deliver that message.
        scene->messenger.dispatchPending();
    });
    ASSERT_TRUE(finished) << "deadlocked";
    // 300 sends, 300 "go" messages to the poster and the 300 posts they cause.
    EXPECT_EQ(scene->log.take().size(), 900u);
    EXPECT_TRUE(scene->messenger.removeReceiver("receiver"));
}

// A forwarder that asks and cancels while another thread sends to a receiver: the forwarder is
// called outside the messenger's locks, so the sender (dispatch lock, then receivers lock) and the
// forwarder (dispatch lock) never wait for each other.
TEST(MessengerConcurrency, AForwarderMayAskAndCancelWhileAnotherThreadSends)
{
    struct Scene : IMessageForwarder {
        void forward(const char*, FMessage&) override
        {
            // The two flags fix the order: the sender is started once the forwarder is running,
            // and the forwarder asks the messenger once the sender has started. That brings both
            // into the messenger at about the same time.
            inForward = true;
            static_cast<void>(TestSupport::eventually([&] { return senderStarted.load(); }));
            // Time for the sender to take what it takes before the forwarder asks.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            static_cast<void>(messenger.hasPending(&other));
            messenger.cancel(&other);
            ++forwarded;
        }
        FMessenger messenger;
        DeliveryLog log;
        RecordingTarget receiver { log, "R" };
        RecordingTarget other { log, "O" };
        std::atomic<bool> inForward = false;
        std::atomic<bool> senderStarted = false;
        std::atomic<int> forwarded = 0;
    };
    // Everything lives with the body, so a deadlocked body takes nothing of the test's with it.
    auto scene = std::make_shared<Scene>();
    scene->messenger.setForwarder(scene.get());
    ASSERT_TRUE(scene->messenger.addReceiver("receiver", &scene->receiver));
    const bool finished = finishesWithin(std::chrono::seconds(60), [scene] {
        std::thread poster([&scene = *scene] {
            // The forwarder runs inside this call, on the posting thread, so the call returns only
            // after the forwarder has finished.
            scene.messenger.postToReceiver("receiver", makeObject<FMessage>("posted"), FMessenger::Forward::Yes);
        });
        static_cast<void>(TestSupport::eventually([&] { return scene->inForward.load(); }));
        std::thread sender([&scene = *scene] {
            scene.senderStarted = true;
            FMessage sent("sent");
            static_cast<void>(scene.messenger.sendToReceiver("receiver", sent));
        });
        sender.join();
        poster.join();
    });
    ASSERT_TRUE(finished) << "deadlocked";
    EXPECT_EQ(scene->forwarded.load(), 1);
    scene->messenger.dispatchPending();
    // The send is logged at once, while the posted message waits for the pass just run, so "sent"
    // comes first although it was started later.
    EXPECT_EQ(scene->log.take(), (Deliveries { "R:sent", "R:posted" }));
    // The scene is its own forwarder, so the messenger has to let go of it before the scene is
    // destroyed.
    scene->messenger.setForwarder(nullptr);
    EXPECT_TRUE(scene->messenger.removeReceiver("receiver"));
}

// Once setForwarder returns, no call of the forwarder it replaced runs on another thread; a
// forwarder may remove itself from within its own call.
TEST(MessengerConcurrency, ReplacingTheForwarderWaitsForItsRunningCalls)
{
    struct SlowForwarder : IMessageForwarder {
        void forward(const char*, FMessage&) override
        {
            running = true;
            static_cast<void>(TestSupport::eventually([&] { return release.load(); }));
            // Cleared before the call returns, so the replacing thread must see false once
            // setForwarder has waited for it.
            running = false;
            ++calls;
        }
        std::atomic<bool> running = false;
        std::atomic<bool> release = false;
        std::atomic<int> calls = 0;
    };
    FMessenger messenger;
    SlowForwarder forwarder;
    messenger.setForwarder(&forwarder);
    std::thread poster(
        [&] { messenger.postToReceiver("away", makeObject<FMessage>("posted"), FMessenger::Forward::Yes); });
    // The replacement must not start until the forwarder is inside its call, or there would be
    // nothing to wait for.
    ASSERT_TRUE(TestSupport::eventually([&] { return forwarder.running.load(); }));
    std::atomic<bool> replaced = false;
    std::thread replacer([&] {
        messenger.setForwarder(nullptr);
        replaced = true;
        EXPECT_FALSE(forwarder.running.load()) << "setForwarder returned while the call ran";
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(replaced.load());
    forwarder.release = true;
    replacer.join();
    poster.join();
    EXPECT_EQ(forwarder.calls.load(), 1);

    struct LeavingForwarder : IMessageForwarder {
        void forward(const char*, FMessage&) override
        {
            // This is the exception to the waiting: the running call is the caller's own, and
            // waiting for it here would never end.
            messenger->setForwarder(nullptr);
            ++calls;
        }
        FMessenger* messenger = nullptr;
        int calls = 0;
    } leaving;
    leaving.messenger = &messenger;
    messenger.setForwarder(&leaving);
    FMessage sent("sent");
    EXPECT_EQ(messenger.sendToReceiver("away", sent, FMessenger::Forward::Yes), 0);
    // The first send removed the forwarder, so this one finds none and the call count stays at 1.
    EXPECT_EQ(messenger.sendToReceiver("away", sent, FMessenger::Forward::Yes), 0);
    EXPECT_EQ(leaving.calls, 1) << "it removed itself";
}

namespace {
// The reporter lambda captures nothing, so what it records has to go into a variable outside the
// test.
std::vector<std::string> g_caughtFailures;
} // namespace

TEST_F(Messenger, AHandlerThatThrowsIsReportedAndThePassGoesOn)
{
    // The call returns the reporter that was set before, which is put back after the pass so that
    // later tests are not affected.
    const auto previous = Platform::setCaughtFailureReporter(
        [](const char* where, const char* what) { g_caughtFailures.push_back(std::string(where) + ": " + what); });
    a.onMessage = [](IMessage2&) { throw std::runtime_error("the handler failed"); };
    post(a, "X");
    post(b, "Y");
    // The target logs a message before it runs onMessage, so "A:X" is there despite the exception,
    // and b still gets its message in the same pass.
    EXPECT_EQ(pass(), (Deliveries { "A:X", "B:Y" }));
    Platform::setCaughtFailureReporter(previous);
    EXPECT_EQ(g_caughtFailures, (std::vector<std::string> { "messenger: the handler failed" }));
}
