#pragma once

#include "core/base/IPtr.h"
#include "services/workers/FWorkClass.h"

#include <atomic>

class NStream;

namespace HTTP {

class IServer;
class MultiThreadedServer;

// One request of one connection, on a worker of the server's pool. Afterwards the connection is
// parked again for its next request, closed, or left to the handler that took it over. Deletes
// itself in finished.
class ServerWork final : public FWorkClass {
public:
    // The server is borrowed: it outlives its pool's jobs.
    ServerWork(MultiThreadedServer& server, IServer& core, NStream& stream);

    void doWork(void* data) override;
    void finished() override;
    // Shuts the connection down, so that a read waiting for a slow client returns at once.
    void abort(bool dropping) override;

private:
    MultiThreadedServer& m_server;
    IPtr<IServer> m_core;
    IPtr<NStream> m_stream;
    std::atomic<bool> m_close = false;
    bool m_takenOver = false;
};

} // namespace HTTP
