#pragma once

#include "core/base/IPtr.h"
#include "net/http/NHttpServerCore.h"
#include "net/observer/IPStreamInputHandler.h"
#include "net/servers/NServiceServer.h"
#include "net/streams/NStream.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class FWorkClass;
class IPStreamInputObserver;
class WorkerThreadPool;

namespace HTTP {

class IMultiThreadedServerListener;
class IRequestHandler;
class ServerWork;

// The HTTP/1.1 server: a published service whose connections are served by a worker pool. A
// connection waits with the input observer, holding no thread, while its request head arrives:
// the observer's thread takes the bytes as they come, and only a complete head (or one already
// refused) goes to a worker, together with its body when that is small (kMaxGatheredBodyBytes). After a kept-alive
// answer the connection waits again. A silent connection closes after the idle time-out; a head must be complete within
// the read time-out of its first byte, a small body within the read time-out of the head's end (else 408 and a close),
// and a larger body or a reply that makes no progress for the read or write time-out closes the connection, so slow,
// silent or non-reading clients hold no worker for long.
//
// Listeners and the owner hear of the start ("MultiThreadedServer::kMsgServerUp" with "Port"),
// a failed start ("MultiThreadedServer::kMsgServerFailed") and the stop.
//
// Threads: start, stop, listeners and destruction on the main thread; the rest as NServiceServer.
class MultiThreadedServer : public NServiceServer, public IPStreamInputHandler {
    DECLARE_CMOBJECT_CLASS(MultiThreadedServer, NServiceServer, "MultiThreadedServer")
    DECLARE_FOBJECT_REFCOUNT(NServiceServer)

    static constexpr const char* kMsgServerUp = "MultiThreadedServer::kMsgServerUp";
    static constexpr const char* kMsgServerFailed = "MultiThreadedServer::kMsgServerFailed";
    static constexpr std::int32_t kWorkerPriority = 3;
    static constexpr std::int32_t kWorkerIdleTimeoutMs = 5000;
    // A worker that answered looks this long for the next request before it sleeps: on a busy
    // server the next one is queued within that, and is taken without waking a thread.
    static constexpr std::int32_t kWorkerSpinMicros = 10;
    static constexpr std::int32_t kDefaultIdleTimeoutMs = 30000;
    // A request body up to this size is gathered with its head before a worker takes the request.
    static constexpr std::size_t kMaxGatheredBodyBytes = 16 * 1024;

    // The owner (borrowed, may be null) receives the messages; it outlives the server or cancels.
    MultiThreadedServer(const char* serviceName, const char* serviceType, std::uint16_t firstPort,
        std::uint16_t lastPort, std::int32_t threadCount, CmObject* owner);
    ~MultiThreadedServer() override;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    // 0 when started (whether a port was found is told later); 1 otherwise.
    [[nodiscard]] std::int32_t start(std::int32_t backlog) override;
    // Ends the connector thread, closes every parked connection, stops the workers (a request
    // still being read is cut off) and withdraws the service. 0.
    std::int32_t stop() override;
    [[nodiscard]] bool isRunning() const { return m_running.load(); }

    void addRequestHandler(IRequestHandler* handler) { m_core->addRequestHandler(handler); }
    void removeRequestHandler(IRequestHandler* handler) { m_core->removeRequestHandler(handler); }
    // Runs a job on the server's pool; false when not running (the job stays the caller's).
    [[nodiscard]] bool addWork(FWorkClass* job);
    // Borrowed until removed; a listener may add or remove listeners from inside a call.
    void addListener(IMultiThreadedServerListener* listener);
    void removeListener(IMultiThreadedServerListener* listener);

    // How long a head may take from its first byte, and a body read may wait for a byte.
    void setReadTimeoutMs(std::int32_t timeoutMs);
    // How long a reply may wait for the client to take a byte.
    void setWriteTimeoutMs(std::int32_t timeoutMs);
    // How long a parked connection may stay silent; 0: for ever.
    void setIdleTimeoutMs(std::int32_t timeoutMs) { m_idleTimeoutMs = timeoutMs; }
    // Every server started and not stopped, each with a reference for the caller; a server that is
    // being destroyed meanwhile is left out.
    [[nodiscard]] static std::vector<IPtr<MultiThreadedServer>> getRunningServers();
    // The pool's threads now (for watching that they stay bounded).
    [[nodiscard]] std::int32_t countWorkerThreads() const;

    // Parks the connection until its next request head is complete (at once to a worker when it
    // is held already); closes it when the server stopped or the observer is full.
    void park(std::unique_ptr<ServerWork> work);

    // --- NServiceServer.
    void connectionEstablished(NStream& stream) override;
    void serverUp(std::uint16_t port) override;
    void serverFailed() override;

    // --- IPStreamInputHandler (observer thread).
    void inputAvailable(IPStream* stream, std::intptr_t context) override;
    void streamFailed(IPStream* stream, std::int32_t code, std::intptr_t context) override;
    void streamRemoved(IPStream* stream, std::intptr_t context) override;

private:
    enum class Notice { Started, StartFailed, Stopped };
    struct ListenerEntry {
        IMultiThreadedServerListener* listener;
        bool removed;
    };

    void notify(Notice notice);
    void postToOwner(const char* messageId, std::int32_t port);
    // Counts a thread that hands a connection on (to the pool or the observer) while it does, so
    // that a stop waits for it; isAdmitted tells whether the server still runs.
    class Admission;
    void dispatch(std::unique_ptr<ServerWork> work);
    // Parks the connection with the observer, the head's wait with it; closes it when refused.
    void parkWaiting(std::unique_ptr<ServerWork> work);
    // Takes what arrived and sends a complete head (with its body when small) to a worker, or
    // parks the connection again.
    void gatherHead(std::unique_ptr<ServerWork> work);
    // Stops taking connections, closes the parked ones and ends the pool.
    void shutDownConnections();

    IPtr<NHttpServerCore> m_core;
    std::unique_ptr<WorkerThreadPool> m_pool;
    CmObject* m_owner;
    IPtr<IPStreamInputObserver> m_observer;
    std::int32_t m_threadCount;
    std::atomic<std::int32_t> m_idleTimeoutMs = kDefaultIdleTimeoutMs;
    std::atomic<std::int32_t> m_readTimeoutMs = NHttpRequest::kDefaultReadTimeoutMs;
    std::atomic<std::int32_t> m_writeTimeoutMs = NStream::kDefaultWriteTimeoutMs;
    std::vector<ListenerEntry> m_listeners;
    std::int32_t m_notifyDepth = 0;
    std::atomic<bool> m_running = false;
    // Threads handing a connection on now (see Admission): the stop clears m_running, then waits
    // until none is left before it takes the parked connections back and ends the pool.
    std::atomic<std::int32_t> m_handingOn = 0;
};

} // namespace HTTP
