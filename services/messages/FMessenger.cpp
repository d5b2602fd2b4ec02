#include "services/messages/FMessenger.h"

#include "objects/IMessageReceiver.h"
#include "platform/CaughtFailures.h"

#include <algorithm>
#include <mutex>

const MetaClass FMessenger::kMetaClass("FMessenger", nullptr, nullptr, &CmObject::kMetaClass);

namespace {

[[nodiscard]] bool hasID(const FPostedMessage& entry, const char* messageId)
{
    return entry.getMessage()->isMessageID(messageId);
}

} // namespace

FMessenger::~FMessenger()
{
    // Taken out under the locks, released (undelivered) after them.
    Entries released;
    {
        std::lock_guard dispatchLock(m_dispatchLock);
        std::lock_guard queueLock(m_queueLock);
        released.swap(m_posted);
        std::move(m_dispatching.begin(), m_dispatching.end(), std::back_inserter(released));
        m_dispatching.clear();
    }
}

ResultCode FMessenger::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IMessenger>(this, iid, object) || answerQuery<IMessenger2>(this, iid, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

void FMessenger::post(CmObject* target, IPtr<FMessage> message, Duplicates duplicates, std::int32_t delayPasses)
{
    if (!message)
        return;
    // A message not queued is released with the parameter, after the lock: its values may call
    // back into the messenger.
    std::lock_guard lock(m_queueLock);
    const bool duplicate = duplicates == Duplicates::Dropped
        && std::any_of(m_posted.begin(), m_posted.end(), [&](const IPtr<FPostedMessage>& entry) {
               return entry->getTarget() == target && hasID(*entry, message->getMessageID());
           });
    if (!duplicate)
        m_posted.push_back(makeObject<FPostedMessage>(std::move(message), target, delayPasses));
}

void FMessenger::post(CmObject* target, IMessage* message)
{
    postDelayed(target, message, Duplicates::Allowed, 0);
}

void FMessenger::postDelayed(CmObject* target, IMessage* message, Duplicates duplicates, std::int32_t delayPasses)
{
    if (FMessage* posted = castObject<FMessage>(message))
        post(target, adopt(posted), duplicates, delayPasses);
}

void FMessenger::postToReceiver(const char* name, IPtr<FMessage> message, Forward forward)
{
    if (forward == Forward::Yes && message && name)
        forwardToPeers(name, *message);
    // The receivers lock is held while posting, so removing the receiver cancels this post too.
    // An undelivered message is released with the parameter, after the lock.
    std::lock_guard lock(m_receiversLock);
    if (CmObject* receiver = findReceiverLocked(name))
        post(receiver, std::move(message), Duplicates::Allowed, 0);
}

void FMessenger::postToGroup(std::int32_t groupId, IPtr<FMessage> message)
{
    // The original is released with the parameter, after the lock.
    std::lock_guard lock(m_receiversLock);
    const std::vector<CmObject*>* group = message ? findGroupLocked(groupId) : nullptr;
    if (!group)
        return;
    for (CmObject* member : *group)
        post(member, makeObject<FMessage>(*message), Duplicates::Allowed, 0);
}

template <typename Matches> void FMessenger::cancelWhere(Matches matches)
{
    Entries cancelled;
    std::lock_guard dispatchLock(m_dispatchLock);
    {
        std::lock_guard queueLock(m_queueLock);
        for (Entries* queue : { &m_posted, &m_dispatching }) {
            const auto kept = std::stable_partition(
                queue->begin(), queue->end(), [&](const IPtr<FPostedMessage>& entry) { return !matches(*entry); });
            std::move(kept, queue->end(), std::back_inserter(cancelled));
            queue->erase(kept, queue->end());
        }
    }
    // The entries are released here, under the dispatch lock alone.
}

void FMessenger::cancel(CmObject* target)
{
    cancelWhere([target](const FPostedMessage& entry) { return entry.getTarget() == target; });
}

void FMessenger::cancel(CmObject* target, const FMessage& message)
{
    const std::string messageId = message.getMessageID();
    cancelWhere(
        [&](const FPostedMessage& entry) { return entry.getTarget() == target && hasID(entry, messageId.c_str()); });
}

void FMessenger::cancel(CmObject* target, IMessage* message)
{
    if (const FMessage* given = castObject<FMessage>(message))
        cancel(target, *given);
    else
        cancel(target);
}

bool FMessenger::hasPending(CmObject* target, const char* messageId)
{
    std::lock_guard dispatchLock(m_dispatchLock);
    std::lock_guard queueLock(m_queueLock);
    if (!target && !messageId)
        return !m_posted.empty();
    auto matches = [&](const IPtr<FPostedMessage>& entry) {
        return (!target || entry->getTarget() == target) && (!messageId || hasID(*entry, messageId));
    };
    return std::any_of(m_posted.begin(), m_posted.end(), matches)
        || std::any_of(m_dispatching.begin(), m_dispatching.end(), matches);
}

void FMessenger::dispatchPending()
{
    if (m_suspended.load())
        return;
    std::lock_guard dispatchLock(m_dispatchLock);
    {
        std::lock_guard queueLock(m_queueLock);
        Entries waiting;
        for (IPtr<FPostedMessage>& entry : m_posted) {
            if (entry->getDelay() <= 0) {
                m_dispatching.push_back(std::move(entry));
            } else {
                entry->countDownPass();
                waiting.push_back(std::move(entry));
            }
        }
        m_posted.swap(waiting);
    }
    // Handlers may post, cancel (also entries of this pass) and ask, on this thread.
    while (!m_dispatching.empty()) {
        IPtr<FPostedMessage> entry = std::move(m_dispatching.front());
        m_dispatching.pop_front();
        try {
            static_cast<void>(deliver(*entry)); // the pass has no use for the result
        } catch (...) {
            // A failing handler loses its message; the pass and the main thread go on.
            Platform::reportCaughtFailure("messenger");
        }
    }
}

std::int32_t FMessenger::deliver(FPostedMessage& entry)
{
    CmObject* target = entry.getTarget();
    if (!target)
        return -1;
    FMessage& message = *entry.getMessage();
    if (auto receiver = queryAs<IMessageReceiver>(target))
        return receiver->receiveMessage(&message);
    return target->handleMessage(message) ? 1 : 0;
}
