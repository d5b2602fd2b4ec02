#include "WebSocketEcho.h"

#include "net/http/MultiThreadedServer.h"
#include "net/websocket/Client.h"
#include "net/websocket/Message.h"
#include "net/websocket/RequestHandlerImpl.h"
#include "services/workers/FWorkClass.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

namespace NetDemo {

namespace {

// The texts still to echo to one client, in order; one pool job at a time sends them, so that a
// client that does not read holds one worker, never the input thread all clients share.
class EchoQueue : public FObject {
    DECLARE_FOBJECT_CLASS(EchoQueue, FObject, "EchoQueue")
    DECLARE_FOBJECT_REFCOUNT(FObject)

public:
    static constexpr const char* kAttributeName = "NetDemo.EchoQueue";
    // Echoes waiting beyond this mean the client does not read what it asked for.
    static constexpr std::size_t kMaxQueuedBytes = 4 * 1024 * 1024;

    enum class Pushed { StartJob, Queued, Overflow };

    // Queues the text unless the texts waiting exceed the bound (the client does not read).
    [[nodiscard]] Pushed push(std::string text)
    {
        std::lock_guard lock(m_lock);
        if (m_bytes + text.size() > kMaxQueuedBytes)
            return Pushed::Overflow;
        m_bytes += text.size();
        m_texts.push_back(std::move(text));
        return std::exchange(m_sending, true) ? Pushed::Queued : Pushed::StartJob;
    }

    // False once the queue is empty (the next push starts a new job).
    [[nodiscard]] bool pop(std::string& text)
    {
        std::lock_guard lock(m_lock);
        if (m_texts.empty()) {
            m_sending = false;
            return false;
        }
        text = std::move(m_texts.front());
        m_texts.pop_front();
        m_bytes -= text.size();
        return true;
    }

private:
    std::mutex m_lock;
    std::deque<std::string> m_texts;
    std::size_t m_bytes = 0;
    bool m_sending = false;
};

class EchoJob final : public FWorkClass {
public:
    EchoJob(HTTP::WebSocket::Client* client, EchoQueue* queue)
        : m_client(client)
        , m_queue(queue)
    { }

    void doWork(void*) override
    {
        std::string text;
        while (m_queue->pop(text)) {
            // A failed echo ends the connection, which drops the client; the rest is discarded.
            if (m_client->sendText(text.c_str()) != 0) {
                while (m_queue->pop(text)) { }
                return;
            }
        }
    }
    void finished() override { delete this; }

private:
    IPtr<HTTP::WebSocket::Client> m_client;
    IPtr<EchoQueue> m_queue;
};

} // namespace

ResultCode WebSocketEcho::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<HTTP::WebSocket::Listener>(this, iid, object))
        return kResultOk;
    return FObject::queryInterface(iid, object);
}

std::int32_t WebSocketEcho::acceptClient(HTTP::WebSocket::Client* client)
{
    return std::strcmp(client->getPath(), kPath) == 0 ? kAccept : 1;
}

void WebSocketEcho::messageReceived(HTTP::WebSocket::Message* message)
{
    const IPtr<HTTP::WebSocket::Client> client = message->getClient();
    const char* text = message->getText();
    if (!client || text == nullptr)
        return;
    // The input thread alone makes the queue, so it is made once.
    auto queue = IPtr<EchoQueue>(castObject<EchoQueue>(client->getAttribute(EchoQueue::kAttributeName).get()));
    if (!queue) {
        queue = makeObject<EchoQueue>();
        static_cast<void>(client->setAttribute(EchoQueue::kAttributeName, queue.get())); // a new entry
    }
    switch (queue->push(text)) {
    case EchoQueue::Pushed::Queued:
        return;
    case EchoQueue::Pushed::Overflow:
        // It does not read its echoes: it goes, without waiting for the send that is under way.
        static_cast<void>(client->close()); // the connection ends either way
        return;
    case EchoQueue::Pushed::StartJob:
        break;
    }
    auto* job = new EchoJob(client.get(), queue.get());
    auto* server = castObject<HTTP::MultiThreadedServer>(
        client->getAttribute(HTTP::WebSocket::RequestHandlerImpl::kServerAttribute).get());
    if (server == nullptr || !server->addWork(job)) {
        // No pool (the server stops): echo here, bounded by the send time-out.
        job->doWork(nullptr);
        job->finished();
    }
}

} // namespace NetDemo
