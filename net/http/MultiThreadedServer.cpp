#include "net/http/MultiThreadedServer.h"

#include "core/base/MetaClass.h"
#include "core/base/Singleton.h"
#include "net/http/IMultiThreadedServerListener.h"
#include "net/http/ServerWork.h"
#include "net/http/detail/HeadParser.h"
#include "net/observer/SelectNStreamInputObserver.h"
#include "net/streams/NStream.h"
#include "services/messages/FMessage.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"
#include "services/workers/WorkerThreadPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string_view>
#include <thread>

namespace HTTP {

namespace {

// The started servers; start and stop of every server are serialised by their lock.
struct StartedServers {
    std::mutex lock;
    std::vector<MultiThreadedServer*> servers;
};

std::atomic<StartedServers*> s_started = nullptr;

// Holds the started servers' lock while it lives. Once the module has unloaded there is no list,
// and no server can start any more, so there is nothing left to serialise.
class StartedServersLocked {
public:
    StartedServersLocked()
        : m_started(processObject(s_started))
    {
        if (m_started)
            m_started->lock.lock();
    }
    ~StartedServersLocked()
    {
        if (m_started)
            m_started->lock.unlock();
    }
    StartedServersLocked(const StartedServersLocked&) = delete;
    StartedServersLocked& operator=(const StartedServersLocked&) = delete;

    [[nodiscard]] bool isAvailable() const { return m_started != nullptr; }
    void enter(MultiThreadedServer* server)
    {
        if (m_started)
            m_started->servers.push_back(server);
    }
    void leave(MultiThreadedServer* server)
    {
        if (m_started)
            std::erase(m_started->servers, server);
    }
    [[nodiscard]] std::vector<MultiThreadedServer*> servers() const
    {
        return m_started ? m_started->servers : std::vector<MultiThreadedServer*>();
    }

private:
    StartedServers* m_started;
};

// A head begun and not finished in time is told why before the connection closes. The answer is
// tiny and never waited for (this runs on the observer's thread): a client that does not read
// loses it.
void answerTimedOut(NStream& stream)
{
    static constexpr std::string_view kTimedOut
        = "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    if (IPtr<NSocket> socket = stream.getSocket())
        static_cast<void>(socket->sendNow(kTimedOut.data(), static_cast<std::int32_t>(kTimedOut.size())));
}

} // namespace

class MultiThreadedServer::Admission {
public:
    // Counted first, then the running flag read (both sequentially consistent): a stop that cleared
    // the flag and then saw no count is never followed by a thread that still saw it set.
    explicit Admission(MultiThreadedServer& server)
        : m_server(server)
    {
        m_server.m_handingOn.fetch_add(1);
        m_admitted = m_server.m_running.load();
    }
    ~Admission() { m_server.m_handingOn.fetch_sub(1, std::memory_order_release); }
    Admission(const Admission&) = delete;
    Admission& operator=(const Admission&) = delete;

    [[nodiscard]] bool isAdmitted() const { return m_admitted; }

private:
    MultiThreadedServer& m_server;
    bool m_admitted = false;
};

const MetaClass MultiThreadedServer::kMetaClass("MultiThreadedServer", nullptr, nullptr, &NServiceServer::kMetaClass);

MultiThreadedServer::MultiThreadedServer(const char* serviceName, const char* serviceType, std::uint16_t firstPort,
    std::uint16_t lastPort, std::int32_t threadCount, CmObject* owner)
    : NServiceServer(serviceName, serviceType, "tcp", NNetworkServiceDescription::kLocalDomain, firstPort, lastPort)
    , m_core(makeObject<NHttpServerCore>())
    , m_owner(owner)
    , m_threadCount(std::max(threadCount, 1))
{
    m_core->setServerName(serviceName);
}

MultiThreadedServer::~MultiThreadedServer()
{
    {
        StartedServersLocked started;
        static_cast<void>(NServiceServer::stop()); // 0
        shutDownConnections();
        started.leave(this);
    }
    // Outside the lock: the messenger delivers with its own lock held, and delivery takes ours.
    if (FMessenger* messenger = globalMessenger())
        messenger->cancel(this);
}

ResultCode MultiThreadedServer::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IPStreamInputHandler>(this, iid, object))
        return kResultOk;
    return NServiceServer::queryInterface(iid, object);
}

std::int32_t MultiThreadedServer::start(std::int32_t backlog)
{
    StartedServersLocked started;
    if (m_running)
        return 0;
    if (!started.isAvailable())
        return 1; // the module has unloaded
    // Pool and observer exist before the first connection can arrive.
    m_observer = IPtr<IPStreamInputObserver>(SelectNStreamInputObserver::instance().get());
    m_pool = std::make_unique<WorkerThreadPool>(m_threadCount, kWorkerPriority);
    m_pool->setIdleTimeout(kWorkerIdleTimeoutMs);
    m_pool->setSpinMicros(kWorkerSpinMicros);
    m_running = true;
    if (NServiceServer::start(backlog) != 0) {
        shutDownConnections();
        return 1;
    }
    started.enter(this);
    return 0;
}

std::int32_t MultiThreadedServer::stop()
{
    {
        StartedServersLocked started;
        if (!m_observer)
            return 0;
        // The connector thread ends first, so no new connection reaches the pool or the observer.
        static_cast<void>(NServiceServer::stop()); // 0
        started.leave(this);
        shutDownConnections();
    }
    // Outside the lock: a listener may post messages, and message delivery takes this lock.
    notify(Notice::Stopped);
    return 0;
}

void MultiThreadedServer::shutDownConnections()
{
    m_running = false;
    // A thread that saw the server running finishes handing its connection on, to the observer
    // (whose removal below takes it back) or to the pool (which ends its jobs below).
    while (m_handingOn.load() != 0)
        std::this_thread::yield();
    // No handler call of this server runs or comes once this returns, so the pool can go.
    if (m_observer)
        static_cast<void>(m_observer->removeHandler(this)); // 0 for a handler
    m_observer = nullptr;
    m_pool.reset();
}

bool MultiThreadedServer::addWork(FWorkClass* job)
{
    const Admission admission(*this);
    return admission.isAdmitted() && m_pool && m_pool->addJob(job, nullptr, nullptr);
}

std::vector<IPtr<MultiThreadedServer>> MultiThreadedServer::getRunningServers()
{
    std::vector<IPtr<MultiThreadedServer>> running;
    StartedServersLocked started;
    for (MultiThreadedServer* server : started.servers()) {
        // A server whose last reference is gone waits in its destructor for this lock to leave
        // the list; its count has turned negative, so it is passed over, never revived.
        if (static_cast<std::int32_t>(server->addRef()) > 0)
            running.push_back(adopt(server));
        else
            server->release();
    }
    return running;
}

std::int32_t MultiThreadedServer::countWorkerThreads() const
{
    return m_pool ? m_pool->countThreads() : 0;
}

void MultiThreadedServer::addListener(IMultiThreadedServerListener* listener)
{
    if (listener == nullptr || std::any_of(m_listeners.begin(), m_listeners.end(), [&](const ListenerEntry& e) {
            return e.listener == listener && !e.removed;
        }))
        return;
    m_listeners.push_back({ listener, false });
}

void MultiThreadedServer::removeListener(IMultiThreadedServerListener* listener)
{
    const auto found = std::find_if(m_listeners.begin(), m_listeners.end(),
        [&](const ListenerEntry& e) { return e.listener == listener && !e.removed; });
    if (found == m_listeners.end())
        return;
    if (m_notifyDepth > 0)
        found->removed = true;
    else
        m_listeners.erase(found);
}

void MultiThreadedServer::notify(Notice notice)
{
    if (m_notifyDepth > 0 || m_listeners.empty())
        return;
    ++m_notifyDepth;
    // By index: listeners added during the walk are appended and told too.
    for (std::size_t i = 0; i < m_listeners.size(); ++i) {
        if (m_listeners[i].removed)
            continue;
        IMultiThreadedServerListener& listener = *m_listeners[i].listener;
        switch (notice) {
        case Notice::Started:
            listener.serverStarted(*this);
            break;
        case Notice::StartFailed:
            listener.serverStartFailed(*this);
            break;
        case Notice::Stopped:
            listener.serverStopped(*this);
            break;
        }
    }
    if (--m_notifyDepth == 0)
        std::erase_if(m_listeners, [](const ListenerEntry& e) { return e.removed; });
}

void MultiThreadedServer::postToOwner(const char* messageId, std::int32_t port)
{
    FMessenger* messenger = globalMessenger();
    if (m_owner == nullptr || messenger == nullptr)
        return;
    auto message = makeObject<FMessage>(messageId);
    if (port != 0)
        static_cast<void>(message->setInt("Port", port));
    messenger->post(m_owner, std::move(message), FMessenger::Duplicates::Allowed, 0);
}

void MultiThreadedServer::serverUp(std::uint16_t port)
{
    notify(Notice::Started);
    postToOwner(kMsgServerUp, port);
}

void MultiThreadedServer::serverFailed()
{
    notify(Notice::StartFailed);
    postToOwner(kMsgServerFailed, 0);
    StartedServersLocked started;
    shutDownConnections();
    started.leave(this);
}

void MultiThreadedServer::setReadTimeoutMs(std::int32_t timeoutMs)
{
    if (timeoutMs <= 0)
        return;
    m_readTimeoutMs = timeoutMs;
    m_core->setReadTimeoutMs(timeoutMs);
}

void MultiThreadedServer::setWriteTimeoutMs(std::int32_t timeoutMs)
{
    if (timeoutMs > 0)
        m_writeTimeoutMs = timeoutMs;
}

void MultiThreadedServer::connectionEstablished(NStream& stream)
{
    if (IPtr<NSocket> socket = stream.getSocket()) {
        static_cast<void>(socket->setNoDelay(true)); // only latency suffers without it
        // Every wait of the stream is bounded by its own time-outs, so no call needs to block
        // (a file sent from disk would otherwise switch the mode for each answer).
        static_cast<void>(socket->setNonBlocking(true, NSocket::WithoutSocket::Fail)); // blocking works as well
    }
    stream.setReadTimeoutMs(m_readTimeoutMs.load());
    stream.setWriteTimeoutMs(m_writeTimeoutMs.load());
    const Admission admission(*this);
    if (admission.isAdmitted())
        gatherHead(std::make_unique<ServerWork>(*this, *m_core, stream));
}

void MultiThreadedServer::dispatch(std::unique_ptr<ServerWork> work)
{
    // The pool owns the job until it is finished.
    if (m_pool->addJob(work.get(), nullptr, nullptr))
        static_cast<void>(work.release());
    else
        static_cast<void>(work->getStream().close()); // always true
}

void MultiThreadedServer::park(std::unique_ptr<ServerWork> work)
{
    const Admission admission(*this);
    if (!admission.isAdmitted()) {
        static_cast<void>(work->getStream().close()); // always true
        return;
    }
    work->getHeadWait() = HeadWait {};
    // Bytes of a pipelined request may be held already: they are scanned before any wait.
    if (!work->getStream().getHeldInput().empty()) {
        gatherHead(std::move(work));
        return;
    }
    parkWaiting(std::move(work));
}

void MultiThreadedServer::parkWaiting(std::unique_ptr<ServerWork> work)
{
    using namespace std::chrono;
    const HeadWait* wait = &work->getHeadWait();
    NStream& stream = work->getStream();
    std::int32_t timeoutMs = m_idleTimeoutMs.load();
    if (wait->deadline) {
        const auto left = ceil<milliseconds>(*wait->deadline - steady_clock::now()).count();
        timeoutMs = static_cast<std::int32_t>(std::clamp<std::int64_t>(left, 1, INT32_MAX));
    }
    // The caller is admitted: a stop waits for this parking, and its removal of this handler then
    // takes the stream out again.
    const auto context = reinterpret_cast<std::intptr_t>(work.get());
    if (m_observer->addStream(&stream, this, context, timeoutMs) == IPStreamInputObserver::kAdded) {
        static_cast<void>(work.release()); // the observer hands it back in exactly one call
        return;
    }
    static_cast<void>(stream.close()); // always true
}

void MultiThreadedServer::gatherHead(std::unique_ptr<ServerWork> work)
{
    using Net::detail::HeadScanner;
    NStream& stream = work->getStream();
    HeadWait* wait = &work->getHeadWait();
    bool ended = false;
    for (;;) {
        // One byte beyond the largest head lets the scanner refuse an oversized one; a body is
        // taken up to its end and never beyond.
        const std::size_t limit
            = wait->headBytes > 0 ? wait->headBytes + wait->bodyBytes : Net::detail::kMaxHeadBytes + 1;
        for (;;) {
            const std::size_t room
                = std::min(limit - std::min(limit, stream.getHeldInput().size()), NStream::kGatherChunkBytes);
            const std::int32_t gathered = stream.gatherInput(limit);
            if (gathered == NStream::kGatherEnded || gathered == NStream::kGatherFailed)
                ended = true;
            // A receive that did not fill its room took all there was: asking again would only
            // learn that (a peer's end meanwhile is reported by the observer).
            if (gathered <= 0 || static_cast<std::size_t>(gathered) < room)
                break;
        }
        const std::string_view held = stream.getHeldInput();
        if (wait->headBytes > 0) {
            if (held.size() >= wait->headBytes + wait->bodyBytes) {
                dispatch(std::move(work));
                return;
            }
            break;
        }
        if (wait->scanned < held.size()) {
            if (!wait->deadline)
                wait->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_readTimeoutMs.load());
            wait->scanned += wait->scanner.feed(held.substr(wait->scanned));
        }
        if (wait->scanner.getState() == HeadScanner::State::NeedMore)
            break;
        // Complete or refused: a worker reads it and answers (a refusal with 400), once a small
        // body has arrived as well. A larger body, and one the client sends only after an interim
        // answer (Expect: 100-continue), is read by the worker, bounded by the read time-out
        // between its bytes.
        const std::string_view head = held.substr(0, wait->scanned);
        const std::optional<std::uint64_t> body = wait->scanner.getState() == HeadScanner::State::Complete
            ? Net::detail::findContentLength(head)
            : std::nullopt;
        if (!body || *body == 0 || *body > kMaxGatheredBodyBytes || ended
            || Net::detail::findFieldValue(head, "Expect")) {
            dispatch(std::move(work));
            return;
        }
        wait->headBytes = wait->scanned;
        wait->bodyBytes = static_cast<std::size_t>(*body);
        wait->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_readTimeoutMs.load());
    }
    if (ended) {
        static_cast<void>(stream.close()); // always true
        return;
    }
    if (wait->deadline && *wait->deadline <= std::chrono::steady_clock::now()) {
        answerTimedOut(stream);
        static_cast<void>(stream.close()); // always true
        return;
    }
    parkWaiting(std::move(work));
}

void MultiThreadedServer::inputAvailable(IPStream* stream, std::intptr_t context)
{
    std::unique_ptr<ServerWork> work(reinterpret_cast<ServerWork*>(context));
    if (castObject<NStream>(stream) == nullptr)
        return;
    const Admission admission(*this);
    if (admission.isAdmitted())
        gatherHead(std::move(work));
    else
        static_cast<void>(work->getStream().close()); // always true
}

void MultiThreadedServer::streamFailed(IPStream* stream, std::int32_t code, std::intptr_t context)
{
    std::unique_ptr<ServerWork> work(reinterpret_cast<ServerWork*>(context));
    auto* nstream = castObject<NStream>(stream);
    if (code == IPStreamInputHandler::kIdleTimeout && work && work->getHeadWait().scanned > 0 && nstream != nullptr) {
        answerTimedOut(*nstream);
    }
    static_cast<void>(stream->closeResult()); // 0
}

void MultiThreadedServer::streamRemoved(IPStream* stream, std::intptr_t context)
{
    std::unique_ptr<ServerWork> work(reinterpret_cast<ServerWork*>(context));
    static_cast<void>(stream->closeResult()); // 0
}

} // namespace HTTP
