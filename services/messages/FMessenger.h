#pragma once

#include "core/threads/FLock.h"
#include "objects/CmObject.h"
#include "objects/IMessenger2.h"
#include "services/messages/FMessage.h"
#include "services/messages/FPostedMessage.h"
#include "services/messages/IMessageForwarder.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Delivers messages to target objects later, pass by pass, on the thread that calls
// dispatchPending (the main thread, from its timer). Any thread may post. Besides posting to an
// object, messages go to named receivers and to numbered broadcast groups (a copy per member).
//
// Targets, receivers and group members are not referenced: an object that may get a message
// cancels its messages (cancel(target), or removeReceiver for a named receiver) before it is
// destroyed. Once cancel returns, no delivery to the target runs or will start.
//
// Delivery: a target that answers IMessageReceiver gets receiveMessage, any other its
// CmObject::handleMessage. A message travels with its entry and is released after delivery or
// cancellation; a handler that keeps it adds its own reference.
//
// Threads: every operation from any thread; handlers may post, cancel and ask on their own
// thread. Lock order: dispatch lock, receivers lock, queue lock; the forwarder is called outside
// all of them. A pass holds the dispatch lock
// throughout, so cancel, hasPending and the immediate sends from another thread wait for it.
// Messages are released with no lock but the dispatch lock held.
//
// Not reference counted (reference calls do nothing) and never copied.
class FMessenger : public CmObject, public IMessenger2 {
    DECLARE_CMOBJECT_CLASS(FMessenger, CmObject, "FMessenger")

    // What a post does with a duplicate: IMessenger2::Duplicates.
    using Duplicates = IMessenger2::Duplicates;
    // Whether a post or send to a named receiver also goes to the receivers of that name on other
    // machines, through the installed forwarder.
    enum class Forward { No, Yes };

    FMessenger() = default;
    // Queued messages are released undelivered.
    ~FMessenger() override;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return 1; }
    std::uint32_t release() override { return 1; }

    // Queues the message for the target, to be delivered in the (delayPasses + 1)-th pass from
    // now, after the messages queued before it for the same pass.
    void post(CmObject* target, IPtr<FMessage> message, Duplicates duplicates, std::int32_t delayPasses);
    // An FMessage (one made through the IMessage2 class ID) is posted with Duplicates::Allowed
    // and no delay, its reference taken over; any other message stays the caller's.
    void post(CmObject* target, IMessage* message) override;
    // The same with post's delay and duplicate rule.
    void postDelayed(CmObject* target, IMessage* message, Duplicates duplicates, std::int32_t delayPasses) override;
    // Posts to the receiver of that name; the message is dropped when there is none. With
    // forwarding, the installed forwarder gets it first.
    void postToReceiver(const char* name, IPtr<FMessage> message, Forward forward = Forward::No);
    // Posts a copy to each member of the group, in member order; nothing for an unknown group.
    void postToGroup(std::int32_t groupId, IPtr<FMessage> message);

    // Drops every queued message of the target (null is a target too).
    void cancel(CmObject* target);
    // Drops the target's queued messages whose ID is the given message's.
    void cancel(CmObject* target, const FMessage& message);
    // With an FMessage: by its ID; otherwise (null included) every message of the target.
    void cancel(CmObject* target, IMessage* message) override;
    // True when a queued message matches: a given target must be its target, a given ID its ID.
    // With neither: true when any message waits for a coming pass.
    [[nodiscard]] bool hasPending(CmObject* target, const char* messageId);
    [[nodiscard]] bool hasPending(CmObject* target) override { return hasPending(target, nullptr); }

    // One delivery pass: the messages whose delay ran out are delivered in posting order, every
    // other one waits one pass less. Messages posted during the pass wait for the next one.
    void dispatchPending();
    // While suspended, passes do nothing and delays stay. The previous setting.
    bool setSuspended(bool suspended) { return m_suspended.exchange(suspended); }
    // Hands the entry's message to its target: the handler's result (IMessageReceiver), or 1 and
    // 0 for handled and not handled (CmObject::handleMessage); -1 without a target.
    std::int32_t deliver(FPostedMessage& entry);

    // Names the object (borrowed) as a receiver; false when the name is taken.
    [[nodiscard]] bool addReceiver(const char* name, CmObject* object);
    // Forgets the name and cancels the messages of its object; false when the name is unknown.
    bool removeReceiver(const char* name);
    // A new, empty group: its ID is the number of groups so far plus 1. Group IDs are positions:
    // deleting a group moves every later one down by one.
    [[nodiscard]] std::int32_t newGroup();
    bool deleteGroup(std::int32_t groupId);
    // False when the group does not exist (or, for removal, the member is not in it).
    bool addToGroup(std::int32_t groupId, CmObject* member);
    bool removeFromGroup(std::int32_t groupId, CmObject* member);

    // Immediate forms, on the calling thread: the receiver's handleMessage result (0 for an
    // unknown name), or true when the group exists, after every member's handleMessage. The
    // message stays the caller's.
    [[nodiscard]] std::int32_t sendToReceiver(const char* name, FMessage& message, Forward forward = Forward::No);
    bool sendToGroup(std::int32_t groupId, FMessage& message);

    // The forwarder of posts with forwarding (borrowed; null removes it). A forwarder removes
    // itself before it goes; once this returns, no call of the one replaced runs on another
    // thread (this waits for those running to end; a forwarder's call is bounded by its own
    // time-outs). The forwarder is called with none of the messenger's locks held, before the
    // local receiver gets the message: it may post, send, cancel and ask.
    void setForwarder(IMessageForwarder* forwarder);

    [[nodiscard]] IPtr<CmObject> clone() const override { return {}; }

private:
    using Entries = std::deque<IPtr<FPostedMessage>>;
    template <typename Matches> void cancelWhere(Matches matches);
    [[nodiscard]] CmObject* findReceiverLocked(const char* name) const;
    [[nodiscard]] std::vector<CmObject*>* findGroupLocked(std::int32_t groupId);
    // Hands the message to the installed forwarder, if any, outside every other lock.
    void forwardToPeers(const char* name, FMessage& message);

    FLock m_queueLock;
    Entries m_posted;
    FLock m_dispatchLock;
    Entries m_dispatching;
    FLock m_receiversLock;
    std::atomic<bool> m_suspended = false;
    std::map<std::string, CmObject*, std::less<>> m_receivers;
    std::vector<std::vector<CmObject*>> m_groups;
    // The forwarder and the count of its calls running now, under their own mutex, which is never
    // held while anything else is called.
    std::mutex m_forwarderMutex;
    std::condition_variable m_forwardEnded;
    IMessageForwarder* m_forwarder = nullptr;
    std::ptrdiff_t m_forwardCalls = 0;
};
