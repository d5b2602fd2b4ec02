#pragma once

#include "core/base/IPtr.h"
#include "objects/CmUID.h"
#include "remote/json/JsonReader.h"
#include "remote/websocket/CallMessages.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CmVariant;
class FAttributes;

// What a web client's texts make happen once its hello was taken: each text holds one or more JSON
// documents, each {"RC": call}, {"RP": reply} or {"RCs": [{"RC": call}, ...]}.
//
// A text is taken (true) when any of its documents was; false asks the caller to close the
// connection: a text of only whitespace, a syntax error in the first document, a document that is
// no object, an unreadable single call, a single call refused by the call filter or whose
// invocation fails, a failed batch, a reply that matches no waiting call or carries no value, and
// any text of more than kMaxDocumentsPerText documents (those before the limit have run).
//
// A single call runs here, or on the main thread when its target says so. A batch is read whole
// first: an element that is not an object, or a call the filter refuses, fails the batch and none
// of it runs; elements without "RC" and unreadable calls are passed over. Its calls then run in
// order here, or all on the main thread when any of them must. Replies of a batch, and of calls
// run on the main thread, go out as "RPs" texts of at most kMaxRepliesPerText replies; a single
// call's reply as "RP". A call for an unknown target gets {"ReturnValue":0,"Mid":...} when it wants
// a reply.
//
// Threads: any thread; several texts of one connection may be received at once. No state of its
// own: whatever is shared lives behind the connection.
namespace Remote {

class DispatchMessage;
class Object;

// The connection's side of the calls: the WebSocket node of the client answers it.
class ICallConnection {
public:
    // The client's node: the sender of every call the connection carries.
    [[nodiscard]] virtual CmUID getPeerNodeID() const = 0;
    // The object a call is for. By default an object published here and belonging to this node;
    // never a proxy of another node, so that no call is relayed.
    [[nodiscard]] virtual IPtr<Object> findTarget(const CallData& call);
    // The call filter for a call about to run (or to be collected in a batch); the message is the
    // thread's current one. True when there is no filter.
    [[nodiscard]] virtual bool acceptCall(Object& target, DispatchMessage& message) = 0;
    // Hands the calls, in order and with their targets, to the main thread as one piece of work,
    // which runs them with runMainThreadCalls.
    virtual void postToMainThread(std::vector<CallData> calls) = 0;
    // A reply to one of the connection's waiting calls: true when a call waited for its message ID
    // and took its value (not null). A waiting call with that ID wakes in either case.
    [[nodiscard]] virtual bool replyArrived(ReplyData& reply) = 0;
    // Sends one text to the client: the client's send result (0 when sent).
    virtual std::int32_t sendText(const char* text) = 0;
    // Once true, main-thread runs stop before their next call.
    [[nodiscard]] virtual bool isDisconnected() const = 0;

protected:
    ~ICallConnection() = default;
};

// Replies per "RPs" text.
inline constexpr std::size_t kMaxRepliesPerText = 600;
// Documents per received text.
inline constexpr std::int32_t kMaxDocumentsPerText = 1000;

// Replies collected for "RPs" texts: every kMaxRepliesPerText replies go out as one text, the
// rest with flush.
class ReplyGroups {
public:
    explicit ReplyGroups(ICallConnection& connection);
    ReplyGroups(const ReplyGroups&) = delete;
    ReplyGroups& operator=(const ReplyGroups&) = delete;

    void add(IPtr<FAttributes> reply);
    // Sends what was collected, if anything.
    void flush();

private:
    ICallConnection& m_connection;
    std::vector<IPtr<FAttributes>> m_replies;
};

// Handles one received text of size bytes (zero-terminated at text[size]); false closes.
[[nodiscard]] bool receiveText(ICallConnection& connection, const char* text, std::size_t size);

// Runs one decoded call on its target (call.target) and answers it when it wants a reply, into the
// groups when given, else at once as "RP". False when the filter refused it or its invocation
// failed (no reply then).
[[nodiscard]] bool executeCall(ICallConnection& connection, CallData& call, ReplyGroups* replies);

// The main thread's run of posted calls, in order, stopping once the connection's node went;
// replies as "RPs" texts.
void runMainThreadCalls(ICallConnection& connection, std::vector<CallData>& calls);

// The reply to a client's call, into the groups when given, else sent at once as "RP".
void sendReply(ICallConnection& connection, std::int32_t messageID, CmVariant& returnValue, ReplyGroups* replies);

} // namespace Remote
