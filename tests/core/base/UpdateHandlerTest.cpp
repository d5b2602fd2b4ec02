/*
 * Checks how an update handler tells registered dependents about a change, either at once or
 * queued for a later delivery round. Subjects and listeners append to one shared string, so
 * comparing it after each step shows who was told, of which message and in which order, updateDone
 * included. Changes enter through the handler directly or through FObject, which uses the global
 * handler, so the handler under test must be the global one. Deferred delivery is also compared
 * with a simple model in random runs, the process-wide handler is exercised in child processes,
 * and the last test lets worker threads register, change and destroy objects while the main thread
 * delivers.
 */
#include "core/base/UpdateHandler.h"
#include "core/base/ClassFactory.h"
#include "core/base/IPtr.h"
#include "core/base/Singleton.h"

#include "tests/core/ReferenceCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using TestSupport::countOf;

namespace {

// Writes "name:message " into a shared log when told, then runs its action, if any.
class Listener : public FObject {
    DECLARE_FOBJECT_CLASS(Listener, FObject, "Listener")

    Listener(std::string name, std::string& log)
        : m_name(std::move(name))
        , m_log(log)
    { }
    void update(FUnknown* changed, std::int32_t message) override
    {
        // The entry is written before the action runs, so whatever the action causes to be logged
        // comes after it.
        m_log += m_name + ":" + std::to_string(message) + " ";
        lastChanged = changed;
        if (onUpdate)
            onUpdate(changed, message);
    }

    std::function<void(FUnknown*, std::int32_t)> onUpdate;
    // Compared by address only. It holds no reference, so the object behind it may be gone.
    FUnknown* lastChanged = nullptr;

private:
    std::string m_name;
    // The log belongs to the test fixture and must outlive the listener.
    std::string& m_log;
};

// An object that changes; writes "done:message " into the log for its updateDone calls.
class Subject : public FObject {
    DECLARE_FOBJECT_CLASS(Subject, FObject, "Subject")

    explicit Subject(std::string& log)
        : m_log(log)
    { }
    void updateDone(std::int32_t message) override { m_log += "done:" + std::to_string(message) + " "; }

private:
    std::string& m_log;
};

// An interface object that answers no query and counts no references: it has no identity, and
// lives on the stack.
template <typename Interface> class Unanswering : public Interface {
public:
    ResultCode queryInterface(const TUID&, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    std::uint32_t addRef() override { return 1; }
    std::uint32_t release() override { return 1; }
};

using Faceless = Unanswering<FUnknown>;

// A plain dependent that only counts, for large numbers of entries.
class Counter : public Unanswering<IDependent> {
public:
    void update(FUnknown*, std::int32_t) override
    {
        ++told;
        if (onUpdate)
            onUpdate();
    }

    int told = 0;
    std::function<void()> onUpdate;
};

// It has an FUnknown base of its own, so a class deriving from both Subject and IExtra contains
// two FUnknown parts at different addresses. That is what lets the tests name one object by two
// pointers.
class IExtra : public FUnknown {
public:
    static constexpr FUID iid { 0x0E0E0E0E, 0x1F1F1F1F, 0x2A2A2A2A, 0x3B3B3B3B };
};

// A subject with a second interface: one identity behind two pointers.
class TwoFaces : public Subject, public IExtra {
    DECLARE_FOBJECT_CLASS(TwoFaces, Subject, "TwoFaces")
    DECLARE_FOBJECT_REFCOUNT(Subject)

    using Subject::Subject;
    // Only IExtra is answered here. A query for FUnknown goes on to Subject, so the identity stays
    // the FObject part whichever pointer is asked.
    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<IExtra>(this, iid, object))
            return kResultOk;
        return Subject::queryInterface(iid, object);
    }
};

// A subject whose identity is its second interface, not its FObject part.
class ForeignIdentity : public Subject, public IExtra {
    DECLARE_FOBJECT_CLASS(ForeignIdentity, Subject, "ForeignIdentity")
    DECLARE_FOBJECT_REFCOUNT(Subject)

    using Subject::Subject;
    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        // Answering FUnknown with the IExtra pointer is what moves the identity away from the
        // FObject part.
        if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IExtra::iid)) {
            // The caller receives a counted reference, so it is taken before the pointer is handed
            // out.
            addRef();
            *object = static_cast<IExtra*>(this);
            return kResultOk;
        }
        return Subject::queryInterface(iid, object);
    }
};

// Converts by way of FObject. A class that also derives from IExtra has two FUnknown bases, and a
// direct conversion from it would be ambiguous.
FUnknown* unknownOf(FObject* object)
{
    return object;
}

class UpdateHandlerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // FObject's changed and deferUpdate go to the global handler. If another handler were
        // still installed, they would bypass the one under test, so a mismatch here stops the test
        // before its body runs.
        ASSERT_EQ(globalUpdateHandler.load(), static_cast<IUpdateHandler*>(handler.get()))
            << "the first handler made becomes the global one";
    }

    IPtr<Listener> listener(const std::string& name) { return makeObject<Listener>(name, log); }
    void add(FObject* object, Listener* dependent) { EXPECT_EQ(handler->addDependent(object, dependent), kResultOk); }
    // Emptying the log while reading it means each check sees only what was written since the one
    // before.
    [[nodiscard]] std::string takeLog() { return std::exchange(log, {}); }
    // Delivers the queued changes: what the dependents and updateDone said.
    [[nodiscard]] std::string deliverRound()
    {
        // A null object asks for the queued changes of all objects, not just one.
        EXPECT_EQ(handler->triggerDeferredUpdates(nullptr), kResultOk);
        return takeLog();
    }

    // Declared first, so it is made before the other members and destroyed after them. The
    // subjects can still reach it from their destructors, where FObject cancels queued changes.
    IPtr<UpdateHandler> handler = makeObject<UpdateHandler>();
    // Declared before the subject that keeps a reference to it, so it is destroyed later.
    std::string log;
    IPtr<Subject> subject = makeObject<Subject>(log);
};

// Two subjects, each with a listener: A hears the subject, B the other one.
class UpdateHandlerTwoSubjectsTest : public UpdateHandlerTest {
protected:
    void SetUp() override
    {
        UpdateHandlerTest::SetUp();
        add(subject, a);
        add(other, b);
    }

    IPtr<Subject> other = makeObject<Subject>(log);
    IPtr<Listener> a = listener("A");
    IPtr<Listener> b = listener("B");
};

} // namespace

TEST_F(UpdateHandlerTest, TellsDependentsInTheOrderAddedThenCallsUpdateDone)
{
    auto a = listener("A"), b = listener("B"), c = listener("C");
    for (Listener* dependent : { a.get(), b.get(), c.get() })
        add(subject, dependent);
    EXPECT_EQ(handler->triggerUpdates(subject.get(), 1), kResultOk);
    EXPECT_EQ(takeLog(), "A:1 B:1 C:1 done:1 ");
    EXPECT_EQ(a->lastChanged, unknownOf(subject));

    subject->changed(7); // FObject goes through the global handler
    EXPECT_EQ(takeLog(), "A:7 B:7 C:7 done:7 ");

    // With nobody to tell, only the result differs: it is kResultFalse, yet updateDone is still
    // called.
    auto lonely = makeObject<Subject>(log);
    EXPECT_EQ(handler->triggerUpdates(lonely.get(), 1), kResultFalse) << "no dependents";
    EXPECT_EQ(takeLog(), "done:1 ");
}

TEST_F(UpdateHandlerTest, SameDependentTwiceHearsTwiceAndOneRemovalRemovesBoth)
{
    auto a = listener("A");
    // Registrations are not merged. Two additions make two entries, so one change logs A twice but
    // done only once, and a single removal clears both.
    add(subject, a);
    add(subject, a);
    subject->changed(1);
    EXPECT_EQ(takeLog(), "A:1 A:1 done:1 ");
    EXPECT_EQ(handler->removeDependent(subject.get(), a.get()), kResultOk);
    subject->changed(1);
    EXPECT_EQ(takeLog(), "done:1 ");
    // The result is kResultOk even when nothing matched, so a caller cannot learn from it whether
    // an entry was removed.
    EXPECT_EQ(handler->removeDependent(subject.get(), a.get()), kResultOk) << "a pair not registered";
}

TEST_F(UpdateHandlerTest, RemovalDuringDeliveryStopsLaterCallsAndAdditionsWaitForTheNextChange)
{
    auto a = listener("A"), b = listener("B"), c = listener("C"), d = listener("D");
    add(subject, a);
    add(subject, b);
    add(subject, c);
    // A is told first and changes the registry while B and C are still to come. C must be skipped
    // although the delivery began with it registered, and D must not join until the next change,
    // so the rounds read A B and then A B D.
    a->onUpdate = [&](FUnknown*, std::int32_t) {
        EXPECT_EQ(handler->removeDependent(subject.get(), c.get()), kResultOk);
        EXPECT_EQ(handler->addDependent(subject.get(), d.get()), kResultOk);
        // This comes last because clearing the function destroys the running lambda together with
        // its captures. It also keeps the second change from adding D again.
        a->onUpdate = nullptr;
    };
    subject->changed(1);
    EXPECT_EQ(takeLog(), "A:1 B:1 done:1 ");
    subject->changed(1);
    EXPECT_EQ(takeLog(), "A:1 B:1 D:1 done:1 ");
}

TEST_F(UpdateHandlerTwoSubjectsTest, RemovalFromEveryObjectAlsoStopsADeliveryUnderWay)
{
    // B now depends on both subjects, so the removal with a null object has two registrations to
    // clear, one of them in the delivery that is running.
    add(subject, b);
    a->onUpdate = [&](FUnknown*, std::int32_t) { EXPECT_EQ(handler->removeDependent(nullptr, b.get()), kResultOk); };
    subject->changed(1);
    EXPECT_EQ(takeLog(), "A:1 done:1 ");
    other->changed(1);
    EXPECT_EQ(takeLog(), "done:1 ") << "gone from every object";

    a->onUpdate = nullptr;
    add(other, a);
    // Null works as a wildcard on either side: a null object means all objects, a null dependent
    // all dependents of the given object.
    EXPECT_EQ(handler->removeDependent(subject.get(), nullptr), kResultOk) << "every dependent of one object";
    // Message 2 is IDependent::kMessageDestroyed, for which updateDone is not called. That is why
    // neither subject logs a done entry and only A, now registered with the other subject,
    // appears.
    subject->changed(2);
    other->changed(2);
    EXPECT_EQ(takeLog(), "A:2 ");
}

TEST_F(UpdateHandlerTest, DestroyedMessageAndSuppressionLeaveOutUpdateDone)
{
    auto a = listener("A");
    add(subject, a);
    EXPECT_EQ(handler->triggerUpdates(subject.get(), IDependent::kMessageDestroyed), kResultOk);
    EXPECT_EQ(takeLog(), "A:2 ");
    // The caller can suppress updateDone for an ordinary message too; the dependents are told as
    // usual.
    EXPECT_EQ(handler->doTriggerUpdates(subject.get(), 1, UpdateHandler::UpdateDone::Suppress), kResultOk);
    EXPECT_EQ(takeLog(), "A:1 ");
    EXPECT_EQ(handler->doTriggerUpdates(subject.get(), 3, UpdateHandler::UpdateDone::Call), kResultOk);
    EXPECT_EQ(takeLog(), "A:3 done:3 ");
}

TEST_F(UpdateHandlerTest, DeferredChangesAreQueuedOncePerMessageAndDeliveredInOrder)
{
    auto a = listener("A");
    add(subject, a);
    // A message already queued for the object is not queued again and keeps its first place. The
    // five calls 1, 1, 3, 1, 3 leave the queue 1, 3, and each of the two gets its own updateDone.
    for (std::int32_t message : { 1, 1, 3, 1, 3 })
        EXPECT_EQ(handler->deferUpdates(subject.get(), message), kResultOk);
    EXPECT_EQ(takeLog(), "");
    EXPECT_EQ(deliverRound(), "A:1 done:1 A:3 done:3 ");
    EXPECT_EQ(deliverRound(), "");

    subject->deferUpdate(5); // FObject goes through the global handler
    EXPECT_EQ(deliverRound(), "A:5 done:5 ");
}

TEST_F(UpdateHandlerTest, DeferringWithoutDependentsCallsUpdateDoneAtOnceAndQueuesNothing)
{
    // Unlike triggerUpdates, which returns kResultFalse when there are no dependents, deferring
    // reports success here.
    EXPECT_EQ(handler->deferUpdates(subject.get(), 1), kResultOk);
    EXPECT_EQ(takeLog(), "done:1 ");
    // For the destroyed message not even updateDone is called, so this deferral leaves no trace.
    EXPECT_EQ(handler->deferUpdates(subject.get(), IDependent::kMessageDestroyed), kResultOk);
    EXPECT_EQ(takeLog(), "");
    // Adding a dependent now would reveal a change that had been queued after all, since the next
    // round would tell A.
    auto a = listener("A");
    add(subject, a);
    EXPECT_EQ(deliverRound(), "") << "nothing was queued";
}

TEST_F(UpdateHandlerTest, LosingTheLastDependentDropsQueuedChanges)
{
    auto a = listener("A"), b = listener("B");
    add(subject, a);
    add(subject, b);
    EXPECT_EQ(handler->deferUpdates(subject.get(), 1), kResultOk);
    EXPECT_EQ(handler->removeDependent(subject.get(), a.get()), kResultOk);
    EXPECT_EQ(deliverRound(), "B:1 done:1 ") << "a dependent remains: the change stays queued";

    EXPECT_EQ(handler->deferUpdates(subject.get(), 1), kResultOk);
    // B was the last dependent, so the queued change goes with it. Adding A afterwards does not
    // bring the change back.
    EXPECT_EQ(handler->removeDependent(subject.get(), b.get()), kResultOk);
    add(subject, a);
    EXPECT_EQ(deliverRound(), "");

    EXPECT_EQ(handler->deferUpdates(subject.get(), 1), kResultOk);
    // An explicit cancel empties the queue for this object while A is still registered.
    EXPECT_EQ(handler->cancelUpdates(subject.get()), kResultOk);
    EXPECT_EQ(deliverRound(), "");
}

TEST_F(UpdateHandlerTest, ChangeDeferredAgainDuringItsOwnDeliveryWaitsForTheNextRound)
{
    auto a = listener("A");
    add(subject, a);
    int nestedRounds = 0;
    // Each time A is told, it defers the same message again and asks for a nested delivery. The
    // nested call returns kResultOk without telling A, and the new change waits for the next outer
    // round, so nestedRounds equals the round number.
    a->onUpdate = [&](FUnknown*, std::int32_t) {
        EXPECT_EQ(handler->deferUpdates(subject.get(), 1), kResultOk);
        ++nestedRounds;
        EXPECT_EQ(handler->triggerDeferredUpdates(nullptr), kResultOk); // must not tell A inside
    };
    EXPECT_EQ(handler->deferUpdates(subject.get(), 1), kResultOk);
    for (int round = 1; round <= 3; ++round) {
        EXPECT_EQ(deliverRound(), "A:1 done:1 ") << "once per round, never in a loop; round " << round;
        EXPECT_EQ(nestedRounds, round);
    }
    // The third round left one change queued. Without the action nothing is deferred again, so one
    // more round delivers it and the round after that is empty.
    a->onUpdate = nullptr;
    EXPECT_EQ(deliverRound(), "A:1 done:1 ");
    EXPECT_EQ(deliverRound(), "");
}

TEST_F(UpdateHandlerTwoSubjectsTest, ObjectsThatDeferEachOtherAreToldOncePerRound)
{
    // Telling A queues a change of the other subject, and telling B queues one of the first. Each
    // belongs to the following round, so the rounds alternate A, B, A and stop once A no longer
    // defers.
    a->onUpdate = [&](FUnknown*, std::int32_t) { other->deferUpdate(1); };
    b->onUpdate = [&](FUnknown*, std::int32_t) { subject->deferUpdate(1); };
    subject->deferUpdate(1);
    EXPECT_EQ(deliverRound(), "A:1 done:1 ");
    EXPECT_EQ(deliverRound(), "B:1 done:1 ");
    a->onUpdate = nullptr;
    EXPECT_EQ(deliverRound(), "A:1 done:1 ");
    EXPECT_EQ(deliverRound(), "");
}

TEST_F(UpdateHandlerTwoSubjectsTest, DeliveringOneObjectsChangesLeavesTheOthersQueued)
{
    // The other subject is queued first on purpose: delivery limited to one object must pass over
    // an earlier entry and leave it in place for the next full round.
    other->deferUpdate(1);
    subject->deferUpdate(1);
    subject->deferUpdate(3);
    EXPECT_EQ(handler->triggerDeferredUpdates(subject.get()), kResultOk);
    EXPECT_EQ(takeLog(), "A:1 done:1 A:3 done:3 ");
    EXPECT_EQ(deliverRound(), "B:1 done:1 ");
}

namespace {

// What the handler should do with deferred changes, kept the plainest way: a list searched from
// the front, dependents in the order they were added.
class DeferredModel {
public:
    using Change = std::pair<int, std::int32_t>;

    // The same dependent may be listed more than once and is then told once for each entry, as in
    // the handler.
    void add(int object, int dependent) { m_dependents[object].push_back(dependent); }
    void remove(int object, int dependent)
    {
        auto& list = m_dependents[object];
        list.erase(std::remove(list.begin(), list.end(), dependent), list.end());
        // The check also runs when the dependent was not listed. An object emptied earlier by
        // removeEverywhere therefore loses its queued changes at the next remove.
        if (list.empty())
            cancel(object);
    }
    // Unlike remove, this keeps queued changes even when a list becomes empty. They are delivered
    // later with updateDone alone.
    void removeEverywhere(int dependent)
    {
        for (auto& [object, list] : m_dependents)
            list.erase(std::remove(list.begin(), list.end(), dependent), list.end());
    }
    void defer(int object, std::int32_t message)
    {
        // Without dependents nothing is queued: updateDone is logged at once, except for the
        // destroyed message, which is dropped.
        if (m_dependents[object].empty()) {
            if (message != IDependent::kMessageDestroyed)
                m_log += "done" + std::to_string(object) + ":" + std::to_string(message) + " ";
        } else if (std::find(m_queue.begin(), m_queue.end(), Change { object, message }) == m_queue.end()) {
            m_queue.push_back({ object, message });
        }
    }
    void cancel(int object)
    {
        m_queue.remove_if([object](const Change& change) { return change.first == object; });
    }
    // Every queued change (of the object, when one is given), in order.
    void deliver(std::optional<int> only)
    {
        std::list<Change> kept;
        // The queue is taken out whole, and the entries of other objects are collected in kept,
        // which preserves their order. The list returned by exchange lives until the loop ends.
        for (const Change& change : std::exchange(m_queue, {})) {
            if (only && change.first != *only) {
                kept.push_back(change);
                continue;
            }
            // The text must match what NumberedListener and NumberedSubject write. For object 5
            // and message 3 it is "5:3 ", which gives "L2@5:3 " for listener 2 and "done5:3 " for
            // updateDone.
            const std::string told = std::to_string(change.first) + ":" + std::to_string(change.second) + " ";
            for (const int dependent : m_dependents[change.first])
                m_log += "L" + std::to_string(dependent) + "@" + told;
            if (change.second != IDependent::kMessageDestroyed)
                m_log += "done" + told;
        }
        m_queue = std::move(kept);
    }
    std::string takeLog() { return std::exchange(m_log, {}); }

private:
    std::map<int, std::vector<int>> m_dependents;
    std::list<Change> m_queue;
    std::string m_log;
};

// Puts its number into the log, so that runs with many subjects show whose updateDone was called.
// The format must stay the same as in DeferredModel.
class NumberedSubject : public FObject {
    DECLARE_FOBJECT_CLASS(NumberedSubject, FObject, "NumberedSubject")

    NumberedSubject(int number, std::string& log)
        : number(number)
        , m_log(log)
    { }
    void updateDone(std::int32_t message) override
    {
        m_log += "done" + std::to_string(number) + ":" + std::to_string(message) + " ";
    }

    const int number;

private:
    std::string& m_log;
};

class NumberedListener : public FObject {
    DECLARE_FOBJECT_CLASS(NumberedListener, FObject, "NumberedListener")

    NumberedListener(int number, std::string& log)
        : m_number(number)
        , m_log(log)
    { }
    void update(FUnknown* changed, std::int32_t message) override
    {
        // The handler passes an FUnknown, so the cast recovers the subject. If it fails, -1 is
        // logged, a number the model does not use, and the comparison fails.
        const auto* subject = static_cast<NumberedSubject*>(castObject<NumberedSubject>(changed));
        m_log += "L" + std::to_string(m_number) + "@" + std::to_string(subject ? subject->number : -1) + ":"
            + std::to_string(message) + " ";
    }

private:
    int m_number;
    std::string& m_log;
};

} // namespace

// Long random runs of deferring, cancelling, adding and removing dependents and delivering (all
// objects or one) tell the same dependents of the same changes in the same order as the plain
// model, and call the same updateDone.
TEST_F(UpdateHandlerTest, DeferredChangesFollowThePlainQueueInLongRandomRuns)
{
    constexpr int kObjects = 40;
    constexpr int kListeners = 6;
    std::vector<IPtr<NumberedSubject>> objects;
    for (int i = 0; i < kObjects; ++i)
        objects.push_back(makeObject<NumberedSubject>(i, log));
    std::vector<IPtr<NumberedListener>> listeners;
    for (int i = 0; i < kListeners; ++i)
        listeners.push_back(makeObject<NumberedListener>(i, log));
    DeferredModel model;
    // The fixed seed makes every run take the same steps, so a failure reported at some step can
    // be reproduced.
    std::mt19937 random(105);
    for (int step = 0; step < 20000; ++step) {
        const int object = int(random() % kObjects);
        const int listener = int(random() % kListeners);
        FObject* target = objects[std::size_t(object)].get();
        // Deferring takes nine of the sixteen outcomes, 7 to 15, and adding takes two. Queues can
        // thus build up between the rarer removals, cancellations and deliveries.
        switch (random() % 16) {
        case 0:
        case 1:
            ASSERT_EQ(handler->addDependent(target, listeners[std::size_t(listener)].get()), kResultOk);
            model.add(object, listener);
            break;
        case 2:
            ASSERT_EQ(handler->removeDependent(target, listeners[std::size_t(listener)].get()), kResultOk);
            model.remove(object, listener);
            break;
        case 3:
            ASSERT_EQ(handler->removeDependent(nullptr, listeners[std::size_t(listener)].get()), kResultOk);
            model.removeEverywhere(listener);
            break;
        case 4:
            ASSERT_EQ(handler->cancelUpdates(target), kResultOk);
            model.cancel(object);
            break;
        case 5:
            ASSERT_EQ(handler->triggerDeferredUpdates(nullptr), kResultOk);
            model.deliver(std::nullopt);
            break;
        case 6:
            ASSERT_EQ(handler->triggerDeferredUpdates(target), kResultOk);
            model.deliver(object);
            break;
        default:
            // The range is 1 to 4 and so includes 2, the destroyed message, which covers the case
            // without updateDone.
            const auto message = std::int32_t(1 + random() % 4);
            ASSERT_EQ(handler->deferUpdates(target, message), kResultOk);
            model.defer(object, message);
        }
        // Both logs are emptied at each step, so a difference shows at the step that caused it and
        // does not carry over.
        ASSERT_EQ(takeLog(), model.takeLog()) << "step " << step;
    }
    // Changes still queued after the last step are delivered and compared too.
    ASSERT_EQ(handler->triggerDeferredUpdates(nullptr), kResultOk);
    model.deliver(std::nullopt);
    EXPECT_EQ(takeLog(), model.takeLog());
    // The listeners go out of scope before the fixture's handler does, so their registrations are
    // cleared first.
    for (const auto& listener : listeners)
        EXPECT_EQ(handler->removeDependent(nullptr, listener.get()), kResultOk);
}

TEST_F(UpdateHandlerTest, ObjectReachedThroughTwoInterfacesHasOneSetOfDependents)
{
    auto twoFaces = makeObject<TwoFaces>(log);
    auto extra = queryAs<IExtra>(unknownOf(twoFaces));
    ASSERT_TRUE(extra);
    // If both pointers were equal, the rest of the test would prove nothing about finding one
    // object through two addresses.
    ASSERT_NE(static_cast<void*>(extra.get()), static_cast<void*>(unknownOf(twoFaces)));
    auto a = listener("A");
    EXPECT_EQ(handler->addDependent(extra.get(), a.get()), kResultOk);
    twoFaces->changed(1);
    EXPECT_EQ(takeLog(), "A:1 done:1 ");
    EXPECT_EQ(a->lastChanged, unknownOf(twoFaces)) << "dependents are told the identity";
    EXPECT_EQ(handler->triggerUpdates(extra.get(), 3), kResultOk);
    EXPECT_EQ(takeLog(), "A:3 done:3 ");
    // One deferral comes through each pointer. They count as the same object and message, so a
    // single change is queued.
    EXPECT_EQ(handler->deferUpdates(extra.get(), 1), kResultOk);
    twoFaces->deferUpdate(1);
    EXPECT_EQ(deliverRound(), "A:1 done:1 ") << "queued once";
    // A was added through the IExtra pointer and is removed through the FObject part. The
    // kResultFalse that follows shows that both lead to the same set.
    twoFaces->removeDependent(a);
    EXPECT_EQ(handler->triggerUpdates(extra.get(), 1), kResultFalse);
}

TEST_F(UpdateHandlerTest, ObjectWhoseIdentityIsNotItsFObjectPartIsFoundThroughEitherPointer)
{
    auto object = makeObject<ForeignIdentity>(log);
    FUnknown* identity = static_cast<IExtra*>(object.get());
    auto a = listener("A");
    object->addDependent(a);
    // The pointers alternate between the FObject part and the identity, so a handler that compared
    // raw addresses would queue more than one change.
    EXPECT_EQ(handler->deferUpdates(unknownOf(object), 1), kResultOk);
    EXPECT_EQ(handler->deferUpdates(identity, 1), kResultOk);
    EXPECT_EQ(handler->deferUpdates(unknownOf(object), 1), kResultOk);
    EXPECT_EQ(deliverRound(), "A:1 done:1 ") << "queued once";
    EXPECT_EQ(a->lastChanged, identity);

    // Deferred through one pointer and cancelled through the other, the change must still be
    // found.
    EXPECT_EQ(handler->deferUpdates(identity, 3), kResultOk);
    EXPECT_EQ(handler->cancelUpdates(unknownOf(object)), kResultOk);
    EXPECT_EQ(deliverRound(), "");
    object->removeDependent(a);
    EXPECT_EQ(handler->triggerUpdates(identity, 1), kResultFalse);
    EXPECT_EQ(takeLog(), "done:1 ");
}

TEST_F(UpdateHandlerTest, ObjectWhoseIdentityIsNotItsFObjectPartTakesItsQueuedChangesAlongWhenDestroyed)
{
    auto a = listener("A");
    auto object = makeObject<ForeignIdentity>(log);
    FUnknown* identity = static_cast<IExtra*>(object.get());
    object->addDependent(a);
    // When FObject's destructor runs, the queryInterface override of ForeignIdentity is no longer
    // in effect, so a query there would not yield the IExtra pointer. The queued change must be
    // dropped all the same.
    object->deferUpdate(1);
    object = nullptr; // its owner forgot to remove the dependent
    EXPECT_EQ(deliverRound(), "") << "a destroyed object's change is never delivered";
    EXPECT_EQ(handler->removeDependent(identity, a), kResultOk);
    EXPECT_EQ(deliverRound(), "");
}

TEST_F(UpdateHandlerTwoSubjectsTest, RemovalFromEveryObjectKeepsQueuedChangesButNoDependent)
{
    EXPECT_EQ(handler->deferUpdates(subject.get(), 1), kResultOk);
    EXPECT_EQ(handler->deferUpdates(other.get(), 1), kResultOk);
    EXPECT_EQ(handler->removeDependent(nullptr, a.get()), kResultOk);
    EXPECT_EQ(handler->deferUpdates(subject.get(), 3), kResultOk);
    EXPECT_EQ(takeLog(), "done:3 ") << "no dependent left: told at once, not queued";
    // The subject's change has nobody left to tell and yields only done:1, while the other subject
    // still tells B first. Its message 3 is absent because it was never queued.
    EXPECT_EQ(deliverRound(), "done:1 B:1 done:1 ") << "queued before the removal: still delivered";
    EXPECT_EQ(handler->removeDependent(subject.get(), nullptr), kResultOk);
    add(subject, a);
    EXPECT_EQ(deliverRound(), "");
    EXPECT_EQ(handler->deferUpdates(subject.get(), 1), kResultOk);
    EXPECT_EQ(deliverRound(), "A:1 done:1 ");
}

TEST_F(UpdateHandlerTest, NullArgumentsAndObjectsWithoutIdentityAreRefused)
{
    Faceless faceless;
    auto a = listener("A");
    EXPECT_EQ(handler->addDependent(&faceless, a.get()), kResultFalse);
    EXPECT_EQ(handler->addDependent(nullptr, a.get()), kResultFalse);
    EXPECT_EQ(handler->addDependent(subject.get(), nullptr), kResultFalse);
    // Null is allowed for either argument of removeDependent but not for both at once.
    EXPECT_EQ(handler->removeDependent(nullptr, nullptr), kResultFalse);
    EXPECT_EQ(handler->removeDependent(&faceless, nullptr), kResultFalse);
    EXPECT_EQ(handler->triggerUpdates(&faceless, 1), kResultFalse);
    EXPECT_EQ(handler->triggerUpdates(nullptr, 1), kResultFalse);
    EXPECT_EQ(handler->deferUpdates(&faceless, 1), kResultFalse);
    EXPECT_EQ(handler->cancelUpdates(&faceless), kResultFalse);
    // Unlike the calls above, this one reports kResultOk for an object without identity, though
    // nothing is delivered.
    EXPECT_EQ(handler->triggerDeferredUpdates(&faceless), kResultOk);
    EXPECT_EQ(takeLog(), "");
}

TEST_F(UpdateHandlerTest, EveryDependentIsToldWhateverTheirNumber)
{
    // The sizes lie exactly at the inline capacity, one above it and far above it, so both ways of
    // holding the copy made for a delivery are covered.
    for (int entries : { UpdateHandler::kInlineDependents, UpdateHandler::kInlineDependents + 1, 10241 }) {
        Counter counter;
        for (int i = 0; i < entries; ++i)
            ASSERT_EQ(handler->addDependent(subject.get(), &counter), kResultOk);
        EXPECT_EQ(handler->triggerUpdates(subject.get(), 1), kResultOk);
        EXPECT_EQ(counter.told, entries);

        // Removal in the middle of a delivery clears the rest of it, wherever the copy lives.
        counter.told = 0;
        counter.onUpdate = [&] {
            // One call removes all entries of the counter: the current delivery stops after the
            // first one, and the counter is out of the registry before it goes out of scope at the
            // end of the pass.
            EXPECT_EQ(handler->removeDependent(subject.get(), &counter), kResultOk);
            counter.onUpdate = nullptr;
        };
        EXPECT_EQ(handler->triggerUpdates(subject.get(), 1), kResultOk);
        EXPECT_EQ(counter.told, 1) << entries;
    }
    // Three sizes with two triggers each give six updateDone calls, also for the deliveries cut
    // short by the removal.
    EXPECT_EQ(takeLog(), "done:1 done:1 done:1 done:1 done:1 done:1 ");
}

TEST_F(UpdateHandlerTest, DestroyedObjectWithQueuedChangesIsNeverTouched)
{
    auto a = listener("A");
    // Held by a plain pointer, so that the release below gives up the only reference and runs the
    // destructor at a known point.
    auto* doomed = new Subject(log);
    add(doomed, a);
    doomed->deferUpdate(1);
    doomed->deferUpdate(3);
    doomed->release(); // FObject's destructor cancels its queued changes
    EXPECT_EQ(deliverRound(), "");
}

namespace {

// Asks for deferred delivery from its own destructor, while its changes are still queued.
class DrainsWhileDying : public Subject {
public:
    DrainsWhileDying(std::string& log, UpdateHandler* handler)
        : Subject(log)
        , m_handler(handler)
    { }
    ~DrainsWhileDying() override { static_cast<void>(m_handler->triggerDeferredUpdates(nullptr)); }

private:
    UpdateHandler* m_handler;
};

} // namespace

TEST_F(UpdateHandlerTest, ObjectWhoseDestructionHasBegunIsNotToldOfDeferredChanges)
{
    auto a = listener("A");
    auto* dying = new DrainsWhileDying(log, handler.get());
    add(dying, a);
    dying->deferUpdate(1);
    subject->deferUpdate(1); // no dependents: done at once
    dying->release();
    // The one entry comes from the fixture's subject. Neither A nor the updateDone of the dying
    // object was called, although its destructor asked for a delivery.
    EXPECT_EQ(takeLog(), "done:1 ");
}

TEST_F(UpdateHandlerTest, DeferredDeliveryKeepsTheObjectAliveWhileItIsTold)
{
    auto a = listener("A");
    auto* object = new Subject(log);
    add(object, a);
    object->deferUpdate(1);
    a->onUpdate = [&](FUnknown*, std::int32_t) {
        // One reference is the owner's, the other the delivery's.
        EXPECT_EQ(countOf(object), 2u) << "the delivery holds a reference";
        object->release(); // the owner lets go during the delivery
    };
    // The done:1 after the owner's release shows that the delivery's reference lasts until
    // updateDone has been called.
    EXPECT_EQ(deliverRound(), "A:1 done:1 ");
}

TEST_F(UpdateHandlerTest, AnswersItsTwoInterfacesAndItsClassName)
{
    FUnknown* unknown = unknownOf(handler.get());
    auto updateHandler = queryAs<IUpdateHandler>(unknown);
    auto updateManager = queryAs<IUpdateManager>(unknown);
    ASSERT_TRUE(updateHandler && updateManager);
    EXPECT_EQ(updateHandler.get(), static_cast<IUpdateHandler*>(handler.get()));
    EXPECT_EQ(updateManager.get(), static_cast<IUpdateManager*>(handler.get()));
    // The fixture holds one reference and each of the two queried interface pointers another.
    EXPECT_EQ(countOf(handler), 3u);
    EXPECT_EQ(FObject::fromUnknown(updateManager.get()), handler.get());
    EXPECT_TRUE(handler->isA("UpdateHandler"));
    EXPECT_TRUE(handler->isTypeOf("FObject", true));
}

TEST_F(UpdateHandlerTest, OnlyTheFirstHandlerIsGlobalAndItWithdrawsWhenDestroyed)
{
    {
        // The second handler must neither take over the global pointer when made nor clear it when
        // destroyed at the end of this block.
        auto second = makeObject<UpdateHandler>();
        EXPECT_EQ(globalUpdateHandler.load(), static_cast<IUpdateHandler*>(handler.get()));
    }
    EXPECT_EQ(globalUpdateHandler.load(), static_cast<IUpdateHandler*>(handler.get()));
    // Gives up the only reference. The fixture's subject is destroyed later, when there is no
    // global handler any more.
    handler = nullptr;
    EXPECT_EQ(globalUpdateHandler.load(), nullptr);
}

namespace {

// Runs in a forked child: the process's handler is made on request, is the global one, and goes
// with the unload.
[[noreturn]] void useTheProcessHandler()
{
    // Asking with false does not create the handler, so this check has to come before the first
    // request with true.
    const bool absentFirst = !UpdateHandler::instance(false);
    UpdateHandler* instance = UpdateHandler::instance(true);
    const bool installed
        = instance && UpdateHandler::instance(true) == instance && globalUpdateHandler.load() == instance;
    unloadSingletons();
    // After the unload even a request with true returns null: the handler is not made a second
    // time.
    const bool gone = !UpdateHandler::instance(true) && !globalUpdateHandler.load();
    // The exit code carries the result to the parent process, which cannot see values held in the
    // child.
    std::exit(absentFirst && installed && gone ? 0 : 1);
}

} // namespace

// A plain TEST, because the fixture would install its own handler as the global one first. The
// child process also keeps the unload away from the singletons of the test program.
TEST(UpdateHandlerDeathTest, ProcessHandlerIsMadeOnRequestAndGoesWithTheUnload)
{
    EXPECT_EXIT(useTheProcessHandler(), testing::ExitedWithCode(0), "");
}

namespace {

// Runs in a forked child: the class registry hands out the process's handler by its interface ID,
// with a reference for the caller, and nothing once the singletons are gone.
[[noreturn]] void createTheHandlerByItsInterfaceId()
{
    const MetaClass* record = ClassFactory::instance(true)->findByClassId(IUpdateHandler::iid);
    const MetaClass::CreateFunction create = record ? record->getCreateFunction() : nullptr;
    FUnknown* made = create ? create() : nullptr;
    // Asked with false, so a handler found here was made by the create call and not by this line.
    UpdateHandler* instance = UpdateHandler::instance(false);
    // The count of 2 is one reference for the singleton and one for the caller of create.
    const bool handedOut = made && instance && made == static_cast<IUpdateHandler*>(instance) && countOf(instance) == 2u
        && FObject::fromUnknown(made) == instance;
    // The caller's reference is given back before the unload, so it cannot keep the handler alive
    // past it.
    if (made)
        made->release();
    unloadSingletons();
    const bool goneAfterUnload = create && create() == nullptr;
    std::exit(handedOut && goneAfterUnload ? 0 : 1);
}

} // namespace

TEST(UpdateHandlerDeathTest, ClassRegistryHandsOutTheProcessHandlerByItsInterfaceId)
{
    EXPECT_EXIT(createTheHandlerByItsInterfaceId(), testing::ExitedWithCode(0), "");
}

namespace {

// Counts what it is told; safe to tell from any thread.
class CountingListener : public FObject {
public:
    void update(FUnknown*, std::int32_t) override { ++told; }
    std::atomic<int> told = 0;
};

// Counts its updateDone calls from any thread.
class CountingSubject : public FObject {
public:
    void updateDone(std::int32_t) override { ++done; }
    std::atomic<int> done = 0;
};

// Made and dropped by worker threads while its change may be queued or under delivery; half of
// them leave their dependent behind when they go.
class ShortLived : public CountingSubject {
public:
    ShortLived(IDependent* dependent, bool tidy)
        : m_dependent(dependent)
        , m_tidy(tidy)
    {
        // Registering in the constructor means the object already has a dependent when its change
        // is deferred, so the change is queued and not finished at once.
        addDependent(dependent);
    }
    ~ShortLived() override
    {
        if (m_tidy)
            removeDependent(m_dependent);
    }

private:
    // Not owned. The listeners live in the test function until after the workers have been joined.
    IDependent* m_dependent;
    bool m_tidy;
};

} // namespace

TEST(UpdateHandlerConcurrency, ThreadsAddRemoveAndTriggerWhileTheMainThreadDelivers)
{
    // Declared before the subjects and listeners, so it is destroyed after them.
    auto handler = makeObject<UpdateHandler>();
    ASSERT_EQ(globalUpdateHandler.load(), static_cast<IUpdateHandler*>(handler.get()));
    constexpr int kThreads = 4;
    constexpr int kSubjects = 6;
    constexpr int kSteps = 20000;
    std::vector<IPtr<CountingSubject>> subjects;
    for (int i = 0; i < kSubjects; ++i)
        subjects.push_back(makeObject<CountingSubject>());
    std::vector<IPtr<CountingListener>> listeners;
    for (int i = 0; i < kThreads * 2; ++i)
        listeners.push_back(makeObject<CountingListener>());

    // Set to the full count before any thread starts, so the delivery loop cannot end while
    // workers are still being created.
    std::atomic<int> running = kThreads;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            std::uint32_t random = 2463534242u + static_cast<std::uint32_t>(t);
            for (int step = 0; step < kSteps; ++step) {
                // One step of a xorshift generator, whose state must not be zero. Each worker has
                // its own state and seed, so no random numbers are shared between threads.
                random ^= random << 13, random ^= random >> 17, random ^= random << 5;
                CountingSubject* subject = subjects[random % kSubjects].get();
                // Each worker uses two listeners of its own, for example 6 and 7 when t is 3,
                // while the subjects are shared by all workers.
                CountingListener* listener = listeners[static_cast<std::size_t>(t * 2 + (random >> 8) % 2)].get();
                switch ((random >> 12) % 7) {
                case 0:
                case 1:
                    subject->addDependent(listener);
                    break;
                case 2:
                    subject->removeDependent(listener);
                    break;
                case 3:
                    subject->changed(1);
                    break;
                case 4:
                    // Messages run from 1 to 3 and so include 2, the destroyed message.
                    subject->deferUpdate(1 + static_cast<std::int32_t>((random >> 16) % 3));
                    break;
                case 5: {
                    auto* shortLived = new ShortLived(listener, (random >> 16) % 2 == 0);
                    shortLived->deferUpdate(1);
                    // The main thread may be delivering this object's change and hold a reference
                    // of its own. In that case the object is destroyed there and not in the
                    // worker.
                    shortLived->release();
                    break;
                }
                default:
                    static_cast<void>(handler->removeDependent(nullptr, listener));
                }
            }
            --running;
        });
    while (running.load() > 0)
        static_cast<void>(handler->triggerDeferredUpdates(nullptr));
    for (auto& worker : workers)
        worker.join();
    // Delivers what was deferred after the last round of the loop above.
    static_cast<void>(handler->triggerDeferredUpdates(nullptr));

    int told = 0;
    for (const auto& listener : listeners)
        told += listener->told.load();
    // Makes sure that listeners were told at all; otherwise the comparison with zero at the end
    // would say little.
    EXPECT_GT(told, 0);

    // Afterwards the registry is consistent: every dependent removed, nobody is told any more.
    for (const auto& listener : listeners)
        EXPECT_EQ(handler->removeDependent(nullptr, listener.get()), kResultOk);
    for (const auto& subject : subjects) {
        const int doneBefore = subject->done.load();
        // With no dependents left the result is kResultFalse, and updateDone is called exactly
        // once more.
        EXPECT_EQ(handler->triggerUpdates(static_cast<FObject*>(subject.get()), 1), kResultFalse);
        EXPECT_EQ(subject->done.load(), doneBefore + 1);
        subject->deferUpdate(1);
    }
    static_cast<void>(handler->triggerDeferredUpdates(nullptr));
    // Subtracting the current counts from the earlier total leaves zero only if no listener has
    // been told since that total was taken.
    for (const auto& listener : listeners)
        told -= listener->told.load();
    EXPECT_EQ(told, 0);
}
