/*
 * Searches a port range for one that can be listened on, reports the outcome to the service server
 * and then accepts connections until it is stopped. The outcome is posted through the messenger,
 * while a connection is handed over by a direct call on this thread. m_current is shared with the
 * destructor under m_lock, and m_stopping ends both loops.
 */
#include "net/servers/NServiceConnectorThread.h"

#include "net/servers/NServer.h"
#include "net/servers/NServiceServer.h"
#include "net/streams/NStream.h"
#include "services/messages/FMessage.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"

namespace {

void postToServer(NServiceServer& server, IPtr<FMessage> message)
{
    if (FMessenger* messenger = globalMessenger())
        messenger->post(&server, std::move(message), FMessenger::Duplicates::Allowed, 0);
}

} // namespace

NServiceConnectorThread::NServiceConnectorThread(NServiceServer& server, std::uint16_t firstPort,
    std::uint16_t lastPort, std::int32_t protocol, std::int32_t backlog)
    : FThread(kThreadName)
    , m_server(server)
    , m_firstPort(firstPort)
    , m_lastPort(lastPort)
    , m_protocol(protocol)
    , m_backlog(backlog)
{
    static_cast<void>(setPriority(0)); // false before start: start applies it
}

NServiceConnectorThread::~NServiceConnectorThread()
{
    // Set before the lock is taken: the port search holds that lock throughout, and the flag ends
    // it after the port being tried instead of after the whole range.
    m_stopping = true;
    {
        std::lock_guard lock(m_lock);
        if (m_current)
            m_current->close();
        m_current = nullptr;
    }
    static_cast<void>(join(100)); // the closed socket ends the accept, so the thread ends
}

bool NServiceConnectorThread::listenOnRange()
{
    std::lock_guard lock(m_lock);
    // The end is excluded: 8000 to 8003 tries 8000, 8001 and 8002, and equal ports try none. A new
    // server is made for each port because a failed listen closes its socket.
    for (std::uint32_t port = m_firstPort; port < m_lastPort && !m_stopping; ++port) {
        m_current = makeObject<NServer>(static_cast<std::uint16_t>(port), m_protocol);
        if (m_current->listen(m_backlog))
            return true;
        m_current = nullptr;
    }
    return false;
}

std::int32_t NServiceConnectorThread::run()
{
    if (!listenOnRange()) {
        if (!m_stopping)
            postToServer(m_server, makeObject<FMessage>(kMsgServerFailed));
        return 0;
    }
    IPtr<NServer> listening;
    {
        // Held over the check and the post, so a destructor either clears m_current first and
        // nothing is posted, or waits until the message is out.
        std::lock_guard lock(m_lock);
        if (!m_current)
            return 0; // stopped meanwhile
        listening = m_current;
        auto up = makeObject<FMessage>(kMsgServerUp);
        static_cast<void>(up->setInt("port", listening->getPort()));
        static_cast<void>(up->setString("address", listening->getAddress().c_str()));
        postToServer(m_server, std::move(up));
    }
    acceptLoop(std::move(listening));
    return 0;
}

void NServiceConnectorThread::acceptLoop(IPtr<NServer> server)
{
    while (!m_stopping) {
        IPtr<NStream> stream = server->accept();
        if (!stream) {
            // An empty result from a server that is still open is one failed accept, so the loop
            // goes on.
            if (server->getState() == NServer::State::Closed)
                break;
            continue;
        }
        auto message = makeObject<FMessage>(kMsgConnectionEstablished);
        static_cast<void>(message->setUnknown("NStream", static_cast<FObject*>(stream.get())));
        static_cast<void>(m_server.handleMessage(*message));
    }
}
