#pragma once

#include "core/base/IPtr.h"
#include "net/http/NHttpServerCore.h"
#include "net/http/detail/HeadParser.h"
#include "services/workers/FWorkClass.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>

class NStream;

namespace HTTP {

class MultiThreadedServer;

// A connection's request while it arrives: the scanner has seen the first `scanned` held bytes.
// Once the head is complete, a small body is gathered too (headBytes + bodyBytes held), so that a
// worker never waits for it. The deadline runs from the head's first byte, and again from the
// head's end while its body arrives.
struct HeadWait {
    Net::detail::HeadScanner scanner;
    std::size_t scanned = 0;
    std::size_t headBytes = 0; // 0 until the head is complete
    std::size_t bodyBytes = 0;
    std::optional<std::chrono::steady_clock::time_point> deadline;
};

// One connection of the server, from its first request to its close: the wait for a head, and the
// job that serves each request on a worker of the server's pool, with request and response
// objects used again from one request to the next. After a request the connection is parked
// again for its next one (the object goes with it), closed, or left to the handler that took it
// over (the object goes then). It belongs to whoever holds the connection: the server while it
// gathers, the input observer while it waits, the pool while a request is served.
class ServerWork final : public FWorkClass {
public:
    // The server is borrowed: it outlives its pool's jobs and its observer's streams.
    ServerWork(MultiThreadedServer& server, NHttpServerCore& core, NStream& stream);

    [[nodiscard]] NStream& getStream() const { return *m_stream; }
    [[nodiscard]] HeadWait& getHeadWait() { return m_wait; }

    void doWork(void* data) override;
    // Parks the connection for its next request, or deletes this after a close or a take-over.
    void finished() override;
    // Shuts the connection down, so that a read waiting for a slow client returns at once.
    void abort(bool dropping) override;

private:
    MultiThreadedServer& m_server;
    IPtr<NHttpServerCore> m_core;
    IPtr<NStream> m_stream;
    HeadWait m_wait;
    NHttpServerCore::Exchange m_exchange;
    std::atomic<bool> m_close = false;
    bool m_takenOver = false;
};

} // namespace HTTP
