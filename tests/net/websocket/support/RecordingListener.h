#pragma once

#include "core/base/FObject.h"
#include "net/websocket/Client.h"
#include "net/websocket/Listener.h"
#include "net/websocket/Message.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace WebSocketTestSupport {

// A listener that answers acceptClient with a set value and records what it hears; with echo on it
// sends every text message back.
class RecordingListener : public FObject, public HTTP::WebSocket::Listener {
    DECLARE_FOBJECT_CLASS(RecordingListener, FObject, "RecordingListener")
    DECLARE_FOBJECT_REFCOUNT(FObject)

public:
    explicit RecordingListener(std::int32_t acceptAnswer = kAccept, bool echo = false)
        : m_acceptAnswer(acceptAnswer)
        , m_echo(echo)
    { }

    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<HTTP::WebSocket::Listener>(this, iid, object))
            return kResultOk;
        return FObject::queryInterface(iid, object);
    }

    std::int32_t acceptClient(HTTP::WebSocket::Client*) override
    {
        std::lock_guard lock(m_lock);
        ++acceptCalls;
        return m_acceptAnswer;
    }
    void messageReceived(HTTP::WebSocket::Message* message) override
    {
        {
            std::lock_guard lock(m_lock);
            texts.emplace_back(message->getText(), static_cast<std::size_t>(message->getSize() - 1));
            sizes.push_back(message->getSize());
        }
        if (m_echo)
            static_cast<void>(
                message->getClient()->sendText(message->getText())); // a failed echo shows in the peer's test
        m_changed.notify_all();
    }
    void clientClosed(HTTP::WebSocket::Client*) override
    {
        {
            std::lock_guard lock(m_lock);
            ++closedCalls;
        }
        m_changed.notify_all();
    }

    // Waits at most the bound until closedCalls reaches the count.
    bool waitForClosed(int count, std::chrono::milliseconds bound)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, bound, [&] { return closedCalls >= count; });
    }

    std::vector<std::string> texts;
    std::vector<std::int64_t> sizes;
    int acceptCalls = 0;
    int closedCalls = 0;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::int32_t m_acceptAnswer;
    bool m_echo;
};

} // namespace WebSocketTestSupport
