/*
 * Accepts TCP connections one at a time and turns what each delivers into a message posted under
 * the receiver name it carries. The body publishes its listening socket and current connection in
 * members, so that stop can close them from another thread and unblock it. The mutex guards these
 * two members, and the stop flag ends the loop.
 */
#include "net/messenger/NMessageRecvThread.h"

#include "net/messenger/NMessenger.h"
#include "net/messenger/detail/DeliveryFormat.h"
#include "net/servers/NServer.h"
#include "net/streams/NStream.h"
#include "objects/CmString.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"

#include <netinet/in.h>

#include <vector>

namespace {

constexpr std::int32_t kBacklog = 32;
constexpr std::int32_t kPriority = 1;
constexpr std::int32_t kAcceptRetryMs = 20;

} // namespace

NMessageRecvThread::NMessageRecvThread(NMessenger& messenger)
    : FThread("Network Message Receiver")
    , m_messenger(messenger)
{
    static_cast<void>(setPriority(kPriority)); // not started yet: start() applies it
}

NMessageRecvThread::~NMessageRecvThread() = default;

void NMessageRecvThread::stop()
{
    std::lock_guard lock(m_mutex);
    // Set before the sockets are closed, so that the body finds the flag up when accept or a read
    // fails because of it.
    m_stopping = true;
    if (m_server)
        m_server->close();
    if (m_connection)
        m_connection->shutdown();
}

std::int32_t NMessageRecvThread::run()
{
    IPtr<NServer> server = makeObject<NServer>(m_messenger.getEndpoints().messagePort, IPPROTO_TCP);
    {
        std::lock_guard lock(m_mutex);
        // Tested under the lock stop takes: either stop finds the published server and closes it,
        // or the body finds the flag here. The failure status also wakes those waiting for one.
        if (m_stopping || !server->listen(kBacklog)) {
            m_messenger.setStatus(kListenFailed);
            return kListenFailed;
        }
        m_server = server;
    }
    m_messenger.setStatus(server->getPort());
    while (!m_stopping) {
        IPtr<NStream> connection = server->accept();
        if (!connection) {
            // The close of stop, or a failure that may last (no descriptors left): not a busy loop.
            if (!m_stopping)
                FThread::sleep(kAcceptRetryMs);
            continue;
        }
        {
            std::lock_guard lock(m_mutex);
            // A stop that came between accept and this lock found no connection to shut down, so
            // the flag is tested again before reading starts.
            if (m_stopping)
                break;
            m_connection = connection;
        }
        receive(*connection);
        std::lock_guard lock(m_mutex);
        m_connection = {};
    }
    std::lock_guard lock(m_mutex);
    m_server = {};
    return kEnded;
}

void NMessageRecvThread::receive(NStream& connection)
{
    // Taken before the read, so the stamp marks the start of the delivery rather than its end.
    // Zero stands for no tick and leaves "iTcK" out.
    std::int64_t tick = 0;
    const IPtr<NTickSource> tickSource = m_messenger.getTickSource();
    if (tickSource && !tickSource->takeTick(tick))
        tick = 0;
    const NMessenger::Endpoints& endpoints = m_messenger.getEndpoints();
    std::vector<char> bytes;
    const IPtr<NSocket> socket = connection.getSocket();
    if (!socket || !Net::detail::receiveWhole(*socket, bytes, endpoints.maxDeliveryBytes, endpoints.readTimeoutMs))
        return;
    std::string receiverName;
    IPtr<FMessage> message = Net::detail::readDelivery(bytes, receiverName);
    FMessenger* messenger = globalMessenger();
    if (!message || m_stopping || !messenger)
        return;
    std::uint32_t peerIp = 0;
    std::uint16_t peerPort = 0;
    static_cast<void>(socket->getPeerAddress(&peerIp, &peerPort)); // unreadable: 0.0.0.0 and 0
    message->setObject(
        "kMsgRemoteIPAddr", makeObject<CmString>(NSocket::formatAddress(peerIp).c_str()).get(), Ownership::Share);
    static_cast<void>(message->setInt("kMsgRemotePort", peerPort)); // always stored
    if (tick != 0)
        static_cast<void>(message->setInt("iTcK", tick)); // always stored
    messenger->postToReceiver(receiverName.c_str(), std::move(message));
}
