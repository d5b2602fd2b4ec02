/*
 * Carries calls to and from one web client. Outgoing calls go straight to the client, except
 * one-way calls made in an open batch, which collect per thread and leave through the outbox and
 * its sender thread. A call that wants a reply is entered under its message ID, and replyArrived
 * fills in its message and wakes it from a receiving thread. Closing sets m_closed before it wakes
 * the waiters, so that a call entered meanwhile sees it. The client, the waiting calls and the
 * outbox each have a lock of their own.
 */
#include "remote/websocket/WebSocketNode.h"

#include "attributes/FAttributes.h"
#include "core/text/String.h"
#include "net/websocket/Client.h"
#include "objects/IMessage2.h"
#include "remote/calls/RemoteCallManager.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/json/JsonWriter.h"
#include "remote/node/NodeManager.h"
#include "remote/objects/Reference.h"
#include "services/messages/FMessage.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"

#include <chrono>
#include <system_error>
#include <utility>

const MetaClass Remote::WebSocketNode::kMetaClass("WebSocketNode", nullptr, nullptr, &Remote::Node::kMetaClass);
const MetaClass Remote::MainThreadCalls::kMetaClass("MainThreadCalls", nullptr, nullptr, &CmObject::kMetaClass);

// A node's entry in calls means that the thread has a batch open for it. The entry's reference
// keeps the node alive until its text is made, while the raw address only serves as the key. The
// depth counts the begins of all nodes together.
struct Remote::WebSocketNode::Batch {
    std::int32_t depth = 0;
    // By node address, each with its records in sending order.
    std::map<WebSocketNode*, std::pair<IPtr<WebSocketNode>, std::vector<IPtr<FAttributes>>>> calls;
};

namespace {

// One batch per thread, so collecting needs no lock and other threads' calls are not drawn into
// it.
Remote::WebSocketNode::Batch& threadBatch()
{
    thread_local Remote::WebSocketNode::Batch batch;
    return batch;
}

} // namespace

Remote::WebSocketNode::WebSocketNode(
    HTTP::WebSocket::Client* client, const FUID& nodeID, std::string name, std::string address)
    : m_client(client)
{
    setNodeID(nodeID);
    setName(std::move(name));
    setAddress(std::move(address));
}

Remote::WebSocketNode::~WebSocketNode()
{
    // The sender thread uses this node's members and has to end before they go; destroying a
    // thread that is still joinable would also terminate the process.
    stopSender();
    if (FMessenger* messenger = globalMessenger())
        messenger->cancel(this);
}

IPtr<HTTP::WebSocket::Client> Remote::WebSocketNode::getClient() const
{
    // The lock covers only the copying of the pointer. The caller's own reference then keeps the
    // client alive through a send, even if detachClient runs meanwhile.
    std::lock_guard locked(m_clientLock);
    return m_client;
}

Remote::DispatchResult Remote::WebSocketNode::invoke(const Reference& target, DispatchMessage& message)
{
    if (!DefaultMainThreadDetector::isCallerMainThread())
        return send(target, message);
    return Node::invoke(target, message);
}

Remote::DispatchResult Remote::WebSocketNode::send(const Reference& target, DispatchMessage& message)
{
    IPtr<HTTP::WebSocket::Client> client = getClient();
    if (!client || m_closed.load())
        return kDispatchFailed;
    const std::int32_t messageID = m_messageCounter.next();
    IPtr<JSON::Attributes> record = makeCallRecord(messageID, target, message);
    if (!record)
        return kDispatchFailed;
    const bool replyWanted = message.isReplyWanted();
    // Only one-way calls are collected. A call that wants a reply would otherwise wait for a text
    // that leaves only when its own thread closes the batch.
    if (!replyWanted) {
        Batch& batch = threadBatch();
        if (auto entry = batch.calls.find(this); entry != batch.calls.end()) {
            entry->second.second.emplace_back(record.get());
            return kDispatchOk;
        }
        waitForOutbox();
        return JSON::sendCall(*record, *client) == 0 ? kDispatchOk : kDispatchFailed;
    }
    // Entered before the call leaves, so that a quick reply finds it.
    auto waiting = std::make_shared<WaitingCall>();
    // The message is borrowed from the caller, so the pointer may be used only under m_waitingLock
    // and is cleared before this method returns.
    waiting->message = &message;
    {
        std::lock_guard locked(m_waitingLock);
        if (!m_waitingCalls.emplace(messageID, waiting).second)
            return kDispatchFailed; // the counter wrapped onto a call still waiting
        // Closing sets m_closed before it marks the entered calls. Checked under the same lock, a
        // call is either marked by that sweep or sees the flag here, and so cannot sleep through a
        // close.
        if (m_closed.load())
            waiting->abandoned = true;
    }
    bool answered = false;
    if (!waiting->abandoned)
        waitForOutbox();
    if (!waiting->abandoned && JSON::sendCall(*record, *client) == 0) {
        NodeManager* manager = NodeManager::current();
        const std::int32_t timeoutMs = manager ? manager->getCallTimeout() : NodeManager::kDefaultCallTimeoutMs;
        std::unique_lock locked(m_waitingLock);
        m_waitingChanged.wait_for(
            locked, std::chrono::milliseconds(timeoutMs), [&] { return waiting->answered || waiting->abandoned; });
        // A call that was both answered and abandoned counts as failed.
        answered = waiting->answered && !waiting->abandoned;
    }
    // Every call entered above leaves here, whether answered, timed out, abandoned or not sent. A
    // reply that comes later finds no entry and cannot touch the caller's message.
    std::lock_guard locked(m_waitingLock);
    m_waitingCalls.erase(messageID);
    waiting->message = nullptr;
    return answered ? kDispatchOk : kDispatchFailed;
}

void Remote::WebSocketNode::collectCalls(bool begin)
{
    Batch& batch = threadBatch();
    if (begin) {
        ++batch.depth;
        // Beginning again for the same node keeps the records already collected.
        batch.calls.try_emplace(this, IPtr<WebSocketNode>(this), std::vector<IPtr<FAttributes>>());
        return;
    }
    // Only the outermost end sends: after two begins, the first end takes the depth from 2 to 1
    // and returns, the second reaches 0 and goes on. An end without a begin does nothing.
    if (batch.depth <= 0 || --batch.depth > 0)
        return;
    // Moved out first, so the thread's batch is already empty and closed while the texts are being
    // made and posted.
    auto calls = std::move(batch.calls);
    batch.calls.clear();
    for (auto& [address, entry] : calls) {
        WebSocketNode& node = *entry.first;
        String text;
        if (entry.second.empty() || node.m_closed.load() || !JSON::writeBatch(entry.second, "RCs", text))
            continue;
        if (node.post(text.text8()))
            continue;
        // Over the bound: the client has fallen too far behind (a failed send loses one-way calls only).
        if (IPtr<HTTP::WebSocket::Client> client = node.getClient(); client && !node.m_closed.load())
            static_cast<void>(client->close()); // 0 either way; a send under way ends at once
    }
}

bool Remote::WebSocketNode::post(std::string text)
{
    std::lock_guard locked(m_outboxLock);
    if (m_outboxStopped)
        return false;
    // The text being sent has left the queue and does not count. With 256 texts waiting the next
    // one is refused, and a single text over 8388608 bytes is refused even by an empty outbox. The
    // refusal also drops everything queued.
    if (m_outbox.size() >= kOutboxMaxTexts || m_outboxBytes + text.size() > kOutboxMaxBytes) {
        m_outbox.clear();
        m_outboxBytes = 0;
        return false;
    }
    // Started under the lock, so stopSender either finds the thread or has already set
    // m_outboxStopped. The new thread cannot look at the outbox until the lock is released.
    if (!m_sender.joinable()) {
        try {
            m_sender = std::thread([this] { runSender(); });
        } catch (const std::system_error&) {
            return false; // no thread to be had: treated like a client that does not keep up
        }
    }
    m_outboxBytes += text.size();
    m_outbox.push_back(std::move(text));
    m_outboxChanged.notify_one();
    return true;
}

void Remote::WebSocketNode::runSender()
{
    for (;;) {
        std::string text;
        {
            std::unique_lock locked(m_outboxLock);
            m_outboxChanged.wait(locked, [&] { return m_outboxStopped || !m_outbox.empty(); });
            // Stopping wins over texts still queued; they are not sent.
            if (m_outboxStopped)
                return;
            text = std::move(m_outbox.front());
            m_outbox.pop_front();
            m_outboxBytes -= text.size();
            // Set in the same locked step that takes the text out; otherwise waitForOutbox could
            // see an empty outbox while that text has yet to leave.
            m_outboxSending = true;
        }
        // No lock held while the client takes the text: a send that times out closes the
        // connection, and the texts after it then go nowhere until the node is closed.
        if (IPtr<HTTP::WebSocket::Client> client = getClient(); client && !m_closed.load())
            static_cast<void>(client->sendText(text.c_str()));
        {
            std::lock_guard locked(m_outboxLock);
            m_outboxSending = false;
        }
        m_outboxChanged.notify_all(); // a direct call may wait for the outbox to empty
    }
}

void Remote::WebSocketNode::waitForOutbox()
{
    std::unique_lock locked(m_outboxLock);
    // A stopped outbox ends the wait too, since its texts will no longer leave.
    m_outboxChanged.wait(locked, [&] { return m_outboxStopped || (m_outbox.empty() && !m_outboxSending); });
}

void Remote::WebSocketNode::stopSender()
{
    std::thread sender;
    {
        std::lock_guard locked(m_outboxLock);
        m_outboxStopped = true;
        m_outbox.clear();
        m_outboxBytes = 0;
        // Moving the thread out under the lock gives it to one caller only, so close and the
        // destructor can both come here and just one joins it.
        sender = std::move(m_sender);
    }
    m_outboxChanged.notify_all();
    if (!sender.joinable())
        return;
    if (sender.get_id() == std::this_thread::get_id())
        sender.detach(); // never: the sender holds no reference to its node
    else
        sender.join();
}

void Remote::WebSocketNode::close()
{
    m_closed.store(true);
    // Closed before the sender is joined, since joining would otherwise last as long as the send
    // under way.
    if (IPtr<HTTP::WebSocket::Client> client = getClient())
        static_cast<void>(client->close()); // 0 either way; ends a send under way
    stopSender();
    // Calls waiting while their thread receives a text of this node hold the receive lock.
    abandonWaitingCalls();
    {
        // Receiving threads hold this lock shared, so taking it exclusively waits for them all. A
        // thread that is itself inside receive of this node must not call close.
        std::unique_lock exclusive(m_receiveLock);
    }
    abandonWaitingCalls();
}

void Remote::WebSocketNode::detachClient()
{
    m_closed.store(true);
    {
        std::lock_guard locked(m_clientLock);
        // With the pointer gone, a later close finds no client to close. A send that already took
        // its own reference goes on with it.
        m_client = nullptr;
    }
    {
        // The sender ends after the send under way, which the connection's owner ends; the node's
        // destruction waits for it.
        std::lock_guard locked(m_outboxLock);
        m_outboxStopped = true;
        m_outbox.clear();
        m_outboxBytes = 0;
    }
    m_outboxChanged.notify_all();
    abandonWaitingCalls();
}

void Remote::WebSocketNode::abandonWaitingCalls()
{
    std::lock_guard locked(m_waitingLock);
    for (auto& [messageID, waiting] : m_waitingCalls)
        waiting->abandoned = true;
    m_waitingChanged.notify_all();
}

bool Remote::WebSocketNode::receive(const char* text, std::size_t size)
{
    // Shared, so texts can be received side by side; held until the text is handled, which is what
    // close waits for.
    std::shared_lock shared(m_receiveLock);
    if (isDisconnected())
        return false;
    if (size == 0)
        return true;
    return receiveText(*this, text, size);
}

bool Remote::WebSocketNode::handleMessage(IMessage2& message)
{
    if (!message.isMessageID(kMainThreadCalls))
        return Node::handleMessage(message);
    if (auto* calls = castObject<MainThreadCalls>(message.getUnknown(kCallsAttribute)))
        runMainThreadCalls(*this, calls->getCalls());
    return true;
}

bool Remote::WebSocketNode::acceptCall(Object& target, DispatchMessage& message)
{
    NodeManager* manager = NodeManager::current();
    ISendReceiveHook* hook = manager ? manager->getSendReceiveHook() : nullptr;
    return !hook || hook->acceptCall(&target, message, getNodeID());
}

void Remote::WebSocketNode::postToMainThread(std::vector<CallData> calls)
{
    FMessenger* messenger = globalMessenger();
    if (!messenger)
        return;
    auto message = makeObject<FMessage>(kMainThreadCalls);
    auto list = makeObject<MainThreadCalls>(std::move(calls));
    // The list holds the decoded calls with their targets, so the main thread neither reads the
    // records nor looks up the objects again.
    message->setObject(kCallsAttribute, list.get(), Ownership::Share);
    messenger->post(this, message, FMessenger::Duplicates::Allowed, 0);
}

bool Remote::WebSocketNode::replyArrived(ReplyData& reply)
{
    std::lock_guard locked(m_waitingLock);
    auto found = m_waitingCalls.find(reply.messageID);
    if (found == m_waitingCalls.end())
        return false;
    WaitingCall& waiting = *found->second;
    // A second reply to the same ID, or one that comes after the call was abandoned, stores
    // nothing and is reported as not taken.
    const bool stored = reply.returnValue && waiting.message && !waiting.answered && !waiting.abandoned;
    if (stored)
        waiting.message->setReturnValue(reply.returnValue.take(), true);
    // Set even when nothing was stored, so that the caller wakes now and not at its time-out.
    waiting.answered = true;
    m_waitingChanged.notify_all();
    return stored;
}

std::int32_t Remote::WebSocketNode::sendText(const char* text)
{
    IPtr<HTTP::WebSocket::Client> client = getClient();
    // Without a client the result is 1, which is not 0 and so means not sent. Replies come this
    // way and do not wait for the outbox.
    return client ? client->sendText(text) : 1;
}
