/*
 * Gives the call receiver tests both ends of a call: a published object with predictable results
 * and a connection that keeps what it is given instead of sending it. callJson writes a call
 * record for a target object, the connection's filter accepts or refuses the call, and
 * Recorder::invoke notes it and sets the result, which comes back as a text in
 * FakeConnection::sent. The recorder hands out its notes under its lock. The connection locks
 * while it adds to its lists, but tests read those directly, so they must do so after the calls
 * have ended.
 */
#pragma once

#include "core/text/String.h"
#include "objects/CmUID.h"
#include "objects/CmVariant.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/objects/Object.h"
#include "remote/websocket/CallReceiver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace WebSocketTest {

inline std::string hexOf(const FUID& id)
{
    // Zero-filled, so the string made from it ends at the first byte that toString leaves
    // untouched.
    char text[FUID::kPlainTextSize] = {};
    id.toString(text);
    return text;
}

// A published object of the tests. Method 0 returns its first argument plus 1000 (and records
// the first argument, so that the order of calls shows); 1 sets no return value; 2 fails
// (not handled); 3 must run on the main thread and returns 33; 4 returns the object itself.
class Recorder : public Remote::Object {
    DECLARE_FOBJECT_CLASS(Recorder, Remote::Object, "Recorder")

    static constexpr FUID kInterface { 0x7E570054, 0x00000000, 0x00000000, 0x00000054 };
    static constexpr std::int32_t kEcho = 0;
    static constexpr std::int32_t kNoResult = 1;
    // Has no case in invoke() and so falls to its default branch, like an unknown ID.
    static constexpr std::int32_t kFailing = 2;
    static constexpr std::int32_t kOnMainThread = 3;
    static constexpr std::int32_t kReturnSelf = 4;

    Recorder()
        : Object("recorder")
    { }

    [[nodiscard]] bool needsMainThread(const FUID&, std::int32_t dispatchID) const override
    {
        // The interface ID is ignored; the method number alone decides. One such call in a batch
        // sends the whole batch to the main thread.
        return dispatchID == kOnMainThread;
    }

    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override
    {
        {
            // The lock covers the notes and is released before the switch, which touches none of
            // them.
            std::lock_guard locked(m_lock);
            // Noted before the method is chosen, so a call that fails shows up as well. Argument 0
            // is read for every method, which is why calls carry one even where the result does
            // not depend on it.
            m_firstArguments.push_back(message.getArgument(0).getInt());
            m_senders.push_back(message.getSenderNodeID());
            // Built before the switch sets a return value, so it shows the call as it came in.
            m_last = makeObject<Remote::DispatchMessage>(message);
        }
        switch (message.getDispatchID()) {
        case kEcho:
            // An argument of 5 gives 1005, so a reply can be matched to its call by value as well
            // as by "Mid".
            message.setReturnValue(makeObject<CmVariant>(message.getArgument(0).getInt() + 1000).take(), true);
            return Remote::kDispatchOk;
        case kNoResult:
            return Remote::kDispatchOk;
        case kOnMainThread:
            message.setReturnValue(makeObject<CmVariant>(std::int64_t { 33 }).take(), true);
            return Remote::kDispatchOk;
        case kReturnSelf: {
            auto value = makeObject<CmVariant>();
            // The variant is marked as owner of the object below, so it needs a reference of its
            // own; without this one, letting go of the variant would use up a reference held
            // elsewhere.
            addRef();
            value->setObject(static_cast<CmObject*>(this));
            value->setOwned(true);
            message.setReturnValue(value.take(), true);
            return Remote::kDispatchOk;
        }
        default:
            return Remote::kDispatchNotHandled;
        }
    }

    [[nodiscard]] std::vector<std::int64_t> firstArguments() const
    {
        // Returns a copy made under the lock, in the order of the calls; later calls do not change
        // it.
        std::lock_guard locked(m_lock);
        return m_firstArguments;
    }
    [[nodiscard]] std::vector<CmUID> senders() const
    {
        std::lock_guard locked(m_lock);
        // Entry n belongs to entry n of firstArguments(), since both are added under the same
        // lock.
        return m_senders;
    }
    [[nodiscard]] IPtr<Remote::DispatchMessage> lastMessage() const
    {
        std::lock_guard locked(m_lock);
        // Null until the first call has arrived.
        return m_last;
    }

private:
    // Mutable so that the const getters can take it.
    mutable std::mutex m_lock;
    std::vector<std::int64_t> m_firstArguments;
    std::vector<CmUID> m_senders;
    IPtr<Remote::DispatchMessage> m_last;
};

// The connection side as the tests drive it: the sent texts, the calls handed to the main thread
// and the replies that arrived are kept; the filter refuses the dispatch IDs it is told.
class FakeConnection : public Remote::ICallConnection {
public:
    explicit FakeConnection(const FUID& peer)
        : m_peer(peer)
    { }

    [[nodiscard]] CmUID getPeerNodeID() const override { return m_peer; }
    [[nodiscard]] bool acceptCall(Remote::Object&, Remote::DispatchMessage& message) override
    {
        // The filter sees the call as the thread's current message.
        EXPECT_EQ(Remote::DispatchMessage::getCurrent(), &message);
        // Counted before the decision, so refused calls are included.
        ++filterCalls;
        return refused.count(message.getDispatchID()) == 0;
    }
    void postToMainThread(std::vector<Remote::CallData> calls) override
    {
        std::lock_guard locked(m_lock);
        // One entry per hand-over: the outer size tells how often calls were posted, the inner
        // size how many came together. They run when a test passes them to
        // Remote::runMainThreadCalls.
        posted.push_back(std::move(calls));
    }
    [[nodiscard]] bool replyArrived(Remote::ReplyData& reply) override
    {
        std::lock_guard locked(m_lock);
        // Kept whether or not the reply is accepted, with ID and value at the same index; the
        // value may be null.
        replies.push_back(reply.messageID);
        values.push_back(reply.returnValue);
        // With waitingID 6, a reply to 7 is turned down, and so is a reply to 6 without a value.
        return reply.returnValue && reply.messageID == waitingID;
    }
    std::int32_t sendText(const char* text) override
    {
        std::lock_guard locked(m_lock);
        // Kept even when disconnected is set, so a text sent after that would be visible to the
        // test.
        sent.emplace_back(text);
        return 0;
    }
    [[nodiscard]] bool isDisconnected() const override { return disconnected.load(); }

    // Set before texts arrive; read-only while they do.
    std::set<std::int32_t> refused;
    std::atomic<std::int32_t> filterCalls { 0 };
    std::vector<std::vector<Remote::CallData>> posted;
    std::vector<std::int32_t> replies;
    std::vector<IPtr<CmVariant>> values;
    // Matches no reply until a test sets the ID it waits for.
    std::int32_t waitingID = -1;
    std::vector<std::string> sent;
    std::atomic<bool> disconnected { false };

private:
    CmUID m_peer;
    std::mutex m_lock;
};

// {"Mid":..,"S":..,"Ref":{..},"Message":{..}[,"Args":..][,"RefArgs":..]} for the target.
inline std::string callJson(const std::string& mid, const FUID& targetNode, const FUID& targetObject,
    std::int32_t dispatchID, std::int32_t flags, const std::string& args = "", const std::string& refArgs = "",
    const std::string& sender = "0123456789ABCDEF0123456789ABCDEF")
{
    // mid, args and refArgs go in as raw JSON, which lets a test send a malformed "Mid" such as
    // 7.5 or an argument with a class tag.
    std::string json = R"({"Mid":)" + mid + R"(,"S":")" + sender + R"(","Ref":{"nodeID":")" + hexOf(targetNode)
        + R"(","objectID":")" + hexOf(targetObject) + R"("},"Message":{"iid":")" + hexOf(Recorder::kInterface)
        + R"(","dispatchID":)" + std::to_string(dispatchID) + R"(,"flags":)" + std::to_string(flags) + "}";
    // An empty string leaves the field out altogether; pass "[]" for a field that is present but
    // empty.
    if (!args.empty())
        json += R"(,"Args":)" + args;
    if (!refArgs.empty())
        json += R"(,"RefArgs":)" + refArgs;
    return json + "}";
}

} // namespace WebSocketTest
