#include "net/http/ServerWork.h"

#include "net/http/MultiThreadedServer.h"
#include "net/streams/NStream.h"

#include <memory>

namespace HTTP {

ServerWork::ServerWork(MultiThreadedServer& server, NHttpServerCore& core, NStream& stream)
    : m_server(server)
    , m_core(&core)
    , m_stream(&stream)
{ }

void ServerWork::doWork(void*)
{
    std::int32_t waiting = 0;
    // A gathered head is held already; only a connection that holds nothing is asked the kernel.
    if (m_close || (m_stream->getHeldInput().empty() && (m_stream->bytesAvailable(&waiting) != 0 || waiting < 1))) {
        m_close = true; // the peer ended the connection (or it failed)
        return;
    }
    bool close = false;
    if (m_core->serve(*m_stream, m_exchange, close, m_takenOver, &m_server) != 0) {
        close = true;
        m_takenOver = false;
    }
    if (close)
        m_close = true;
}

void ServerWork::finished()
{
    if (m_close) {
        static_cast<void>(m_stream->close()); // always true
        delete this;
    } else if (m_takenOver) {
        delete this;
    } else {
        // The connection and this object go back to the server; another worker may be serving
        // its next request before the call returns, so nothing here touches this afterwards.
        m_server.park(std::unique_ptr<ServerWork>(this));
    }
}

void ServerWork::abort(bool)
{
    m_close = true;
    m_stream->shutdown();
}

} // namespace HTTP
