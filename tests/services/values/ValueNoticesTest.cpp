/*
 * Tests how a value announces changes and edits along two paths: to dependents, through the shared
 * update handler, and to its one target, through update calls or edit messages. Recording
 * listeners note what arrives, and the tests compare that record with the calls made on the value.
 * A deferred message reaches a dependent only when the handler's queue is triggered, which take()
 * does before it hands over the record. Most targets are attached without ownership and die before
 * the value, so those tests detach them at the end.
 */
#include "services/messages/FMessage.h"
#include "services/values/UIntDefValue.h"
#include "services/values/UPlugTarget.h"
#include "services/values/UValue.h"

#include "ValueListeners.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TestSupport::DependentOf;
using TestSupport::RecordingReceiver;
using TestSupport::RecordingValueTarget;
using Messages = std::vector<std::int32_t>;
using Calls = std::vector<std::string>;

TEST(ValueNotices, ChangesAreDeferredImmediateOrSuspended)
{
    auto value = makeObject<UIntDefValue>(0, 10, 0);
    DependentOf dependent(*value);

    // Two real changes, to 3 and to 4, wait in the queue under the same message and are merged, so
    // take() returns one entry.
    value->setValue(3);
    value->setValue(4);
    value->setValue(4);
    EXPECT_EQ(dependent.take(), Messages { UValue::kMsgChanged }) << "queued once per message";

    // With immediate changes the steps to 5 and 6 are each delivered at once, so both stay in the
    // record where the queue would have merged them.
    value->setImmediateChanges(true);
    value->setValue(5);
    value->setValue(6);
    value->setEditing(true);
    EXPECT_EQ(dependent.take(), (Messages { 1, 1, UValue::kMsgEditing }));

    // The repeated setOption32(true) leaves one message in the record, not two.
    value->setOption32(true);
    value->setOption32(true);
    value->setStateFlag(false);
    EXPECT_EQ(dependent.take(), (Messages { UValue::kMsgOption32, 1 }));

    // Switched off, dependents hear nothing, but the target is still told.
    auto target = makeObject<RecordingValueTarget>();
    value->setTarget(target.get(), 0, false);
    value->asInterface()->enableNotifications(false);
    // The interface's setValue tells the target, while the setValue of the class itself does not,
    // as the next test shows.
    value->asInterface()->setValue(9);
    EXPECT_TRUE(dependent.take().empty());
    EXPECT_EQ(target->updates, 1);
    EXPECT_EQ(target->lastSender, value.get());
    EXPECT_EQ(target->lastMessage, 1);
    // The target is not owned and, declared later, is destroyed before the value, so the value has
    // to let go of it first.
    value->setTarget(nullptr, 0, false);
}

TEST(ValueNotices, OnlyTheNotifyingFormsTellTheTarget)
{
    auto value = makeObject<UIntDefValue>(0, 10, 4);
    auto target = makeObject<RecordingValueTarget>();
    value->setTarget(target.get(), 0, false);
    value->setValue(1);
    value->setMin(0);
    EXPECT_EQ(target->updates, 0);
    // Each of these four calls gives the target one update: the value is set to 2, incremented,
    // reset to its default 4 and toggled to 0.
    value->setValueNotify(2);
    value->increment();
    EXPECT_TRUE(value->resetToDefault());
    value->toggle();
    EXPECT_EQ(target->updates, 4);
    EXPECT_EQ(value->getValue(), 0) << "toggle from 4 gives 0";
    // From 0 a toggle goes to 1, neither to the maximum 10 nor back to the earlier 4.
    value->toggle();
    EXPECT_EQ(value->getValue(), 1);
    value->setTarget(nullptr, 0, false);
}

// Values with edit notifications on, by whether the target is a plug target with a listener.
TEST(ValueNotices, EditBracketsReachTheTargetAsThePartSays)
{
    // A listener hears begin and end whatever the option says, and the option then adds no change
    // call. Without a listener the option turns both the start and the end of an edit into
    // valueChanged, hence "changed 5" twice. With neither, the receiver hears nothing.
    struct Case {
        const char* name;
        bool listener;
        bool editNotifications;
        Calls expected; // receiver calls for edit(true), edit(false)
    } cases[] = {
        { "listener", true, false, { "begin", "end" } },
        { "listener and option 1", true, true, { "begin", "end" } },
        { "no listener, option 1", false, true, { "changed 5", "changed 5" } },
        { "no listener, no option", false, false, {} },
    };
    for (const Case& c : cases) {
        auto value = makeObject<UIntDefValue>(0, 10, 0);
        RecordingReceiver receiver(c.listener);
        // The tag 5 given here is the one that comes back in the "changed 5" entries.
        value->asInterface()->setTarget(&receiver, 5);
        value->setEditNotifications(c.editNotifications);
        value->asInterface()->edit(true);
        EXPECT_TRUE(value->isEditing()) << c.name;
        value->asInterface()->edit(false);
        EXPECT_FALSE(value->isEditing()) << c.name;
        EXPECT_EQ(receiver.calls, c.expected) << c.name;
        // The receiver lives on the stack and is destroyed before the value at the end of each
        // round.
        value->asInterface()->setTarget(nullptr, 0);
    }
}

TEST(ValueNotices, EditMessagesGoToAPlainTargetThatTakesThem)
{
    // A plain target gets the messages once the value learned that its targets take edits.
    auto value = makeObject<UIntDefValue>(0, 10, 0);
    // What the value learns from this receiver outlasts the switch to the plain target below.
    RecordingReceiver listener(true);
    value->asInterface()->setTarget(&listener, 0);
    auto target = makeObject<RecordingValueTarget>();
    value->setTarget(target.get(), 0, false);
    value->setEditNotifications(true);
    value->beginEdit();
    value->endEdit(true);
    EXPECT_EQ(target->messageIds, (std::vector<std::string> { "BeginEdit", "EndEdit" }));
    // One update for the begin and one for the end, on top of the two messages.
    EXPECT_EQ(target->updates, 2) << "not a plug target: option 1 tells it too";

    // A toggle with option 1 is bracketed.
    target->messageIds.clear();
    value->toggle();
    EXPECT_EQ(target->messageIds, (std::vector<std::string> { "BeginEdit", "EndEdit" }));
    value->setTarget(nullptr, 0, false);
}

TEST(ValueNotices, APlugTargetAnswersForItsReceiver)
{
    RecordingReceiver receiver(true);
    auto plug = makeObject<UPlugTarget>(&receiver);
    // The plug target passes the query on, so the pointer is the receiver's own interface. The
    // release by the IPtr has no effect, because the receiver keeps no count.
    IPtr<IValueEditListener> listener = queryAs<IValueEditListener>(static_cast<CmObject*>(plug.get()));
    EXPECT_EQ(listener.get(), static_cast<IValueEditListener*>(&receiver));

    // The answer 1 marks a plug target; a message it does not know gets 0 and is not handled.
    auto asks = makeObject<FMessage>("IsPlugTarget");
    EXPECT_EQ(plug->receiveMessage(asks.get()), 1);
    auto other = makeObject<FMessage>("Other");
    EXPECT_EQ(plug->receiveMessage(other.get()), 0);
    EXPECT_FALSE(plug->handleMessage(*other));

    // Edit messages without a value are still handled, and call nothing.
    auto bare = makeObject<FMessage>("BeginEdit");
    EXPECT_TRUE(plug->handleMessage(*bare));
    EXPECT_TRUE(receiver.calls.empty());

    auto value = makeObject<UValue>();
    value->setTag(4);
    // The message number 99 does not reach the receiver: the plug target passes on the sender's
    // interface and its tag 4.
    plug->update(value.get(), 99);
    EXPECT_EQ(receiver.calls, Calls { "changed 4" });
    EXPECT_EQ(receiver.lastValue, value->asInterface());

    // The clone shares the receiver pointer; the receiver itself is not copied.
    IPtr<CmObject> copy = plug->clone();
    ASSERT_TRUE(copy && copy->isTypeOf("UPlugTarget"));
    EXPECT_EQ(static_cast<UPlugTarget*>(copy.get())->getReceiver(), &receiver);
}

TEST(ValueNotices, DestructionTellsDependentsWhileTheValueIsWhole)
{
    // Removes itself when told of the destruction, as a dependent must.
    class Watcher : public FObject {
    public:
        void update(FUnknown* changed, std::int32_t message) override
        {
            heard.push_back(message);
            // The cast succeeds only while the object is still a UValue, so the message must go
            // out before destruction has reached the FObject base.
            stillAValue = castObject<UValue>(changed) != nullptr;
            FObject::fromUnknown(changed)->removeDependent(this);
        }
        std::vector<std::int32_t> heard;
        bool stillAValue = false;
    };
    static_cast<void>(UpdateHandler::instance(true)); // dependents are kept by the handler
    auto watcher = makeObject<Watcher>();
    auto target = makeObject<RecordingValueTarget>();
    {
        auto value = makeObject<UIntDefValue>(0, 3, 0);
        value->addDependent(watcher.get());
        value->setValue(2); // deferred, never delivered: dropped with the value
        // The value takes over this extra reference. The count goes from 1 to 2 here and falls
        // back to 1 when the value dies, so the addRef at the end returns 2.
        target->addRef();
        value->setTarget(target.get(), 0, true);
    }
    EXPECT_EQ(watcher->heard, Messages { IDependent::kMessageDestroyed });
    EXPECT_TRUE(watcher->stillAValue);
    // If the queued change to 2 had outlived its value, this call would deliver it and the watcher
    // would have heard two messages.
    static_cast<void>(UpdateHandler::instance(true)->triggerDeferredUpdates(nullptr));
    EXPECT_EQ(watcher->heard.size(), 1u);
    EXPECT_EQ(target->addRef(), 2u) << "the owned target was released with the value";
    target->release();
}

} // namespace
