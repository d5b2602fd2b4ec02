#pragma once

#include "core/base/IPtr.h"
#include "remote/node/Node.h"
#include "remote/websocket/CallMessages.h"
#include "remote/websocket/CallReceiver.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

class IMessage2;

namespace HTTP::WebSocket {
class Client;
}

namespace Remote {

// One web client, connected over WebSocket, as a node: its texts are received here (calls to this
// node's objects and replies to the calls it was sent), and calls to its objects go out as JSON
// texts on its connection.
//
// A call that wants a reply waits for it until the node manager's call time-out; when the time
// runs out or the connection goes first, the call's result is kDispatchFailed. One-way calls made
// while the calling thread has a batch open for this node (collectCalls) leave together as one
// "RCs" text when the thread's outermost batch closes. That text goes into the node's outbox and
// leaves from the node's own sender thread, so the closing thread never waits on a client that
// does not read; the outbox's texts leave one at a time, in order, and a call sent at once leaves
// after them. An outbox over its bound (the client falls further and further behind) drops its
// texts and closes the connection.
//
// Threads: any thread sends and receives; several texts may be received at once. Closing waits
// for the texts being received and abandons the waiting calls.
class WebSocketNode : public Node, public ICallConnection {
    DECLARE_CMOBJECT_CLASS(WebSocketNode, Node, "WebSocketNode")

    static constexpr const char* kMainThreadCalls = "MainThreadCalls";
    static constexpr const char* kCallsAttribute = "calls";

    WebSocketNode(HTTP::WebSocket::Client* client, const FUID& nodeID, std::string name, std::string address);
    ~WebSocketNode() override;

    // The connection's client, with a reference; empty once closed.
    [[nodiscard]] IPtr<HTTP::WebSocket::Client> getClient() const;

    // From the main thread through the call manager, from other threads sent at once.
    DispatchResult invoke(const Reference& target, DispatchMessage& message) override;
    DispatchResult send(const Reference& target, DispatchMessage& message) override;
    void collectCalls(bool begin) override;
    // Closes the connection, waits until no text of this node is being received and abandons the
    // waiting calls.
    void close() override;

    // One received text of size bytes, zero-terminated; false asks for the connection to close.
    [[nodiscard]] bool receive(const char* text, std::size_t size);
    // Wakes every waiting call with the result kDispatchFailed.
    void abandonWaitingCalls();
    // The connection is no longer this node's: nothing more is sent on it, the waiting calls are
    // abandoned, and closing the node leaves the connection alone.
    void detachClient();

    // Main thread: runs a posted "MainThreadCalls" list.
    [[nodiscard]] bool handleMessage(IMessage2& message) override;

    // --- ICallConnection.
    [[nodiscard]] CmUID getPeerNodeID() const override { return getNodeID(); }
    [[nodiscard]] bool acceptCall(Object& target, DispatchMessage& message) override;
    void postToMainThread(std::vector<CallData> calls) override;
    [[nodiscard]] bool replyArrived(ReplyData& reply) override;
    std::int32_t sendText(const char* text) override;
    [[nodiscard]] bool isDisconnected() const override { return Node::isDisconnected(); }

    // The sends of the calling thread's open batch: one "RCs" per node when the outermost closes.
    struct Batch;

    // The outbox's bound: a text that would take it past either closes the connection.
    static constexpr std::size_t kOutboxMaxTexts = 256;
    static constexpr std::size_t kOutboxMaxBytes = 8u << 20;

private:
    struct WaitingCall {
        DispatchMessage* message = nullptr;
        bool answered = false;
        bool abandoned = false;
    };

    mutable std::mutex m_clientLock;
    IPtr<HTTP::WebSocket::Client> m_client;
    std::atomic<bool> m_closed { false };
    MessageCounter m_messageCounter;
    std::mutex m_waitingLock;
    std::condition_variable m_waitingChanged;
    std::map<std::int32_t, std::shared_ptr<WaitingCall>> m_waitingCalls;
    std::shared_mutex m_receiveLock;

    // Queues a batch text for the sender thread (started with the first); false when the node is
    // closed or the outbox over its bound.
    [[nodiscard]] bool post(std::string text);
    void runSender();
    // A call sent at once waits until the batch texts before it have left, so that the node's
    // texts leave in the order they were made.
    void waitForOutbox();
    // Drops the outbox and ends the sender thread (after the send under way, if any).
    void stopSender();

    std::mutex m_outboxLock;
    std::condition_variable m_outboxChanged;
    std::deque<std::string> m_outbox;
    std::size_t m_outboxBytes = 0;
    bool m_outboxSending = false;
    bool m_outboxStopped = false;
    std::thread m_sender;
};

// The calls a main-thread message carries, in arrival order.
class MainThreadCalls : public CmObject {
    DECLARE_CMOBJECT_CLASS(MainThreadCalls, CmObject, "MainThreadCalls")

    MainThreadCalls() = default;
    explicit MainThreadCalls(std::vector<CallData> calls)
        : m_calls(std::move(calls))
    { }

    [[nodiscard]] std::vector<CallData>& getCalls() { return m_calls; }
    [[nodiscard]] IPtr<CmObject> clone() const override { return makeObject<MainThreadCalls>(m_calls); }

private:
    std::vector<CallData> m_calls;
};

} // namespace Remote
