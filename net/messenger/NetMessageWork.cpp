#include "net/messenger/NetMessageWork.h"

#include "net/messenger/detail/DeliveryFormat.h"
#include "net/messenger/detail/PeerTable.h"
#include "net/urls/FUrlHandler.h"

NetMessageWork::NetMessageWork(const FUrl& peer, IPtr<FMessage> message, std::string receiverName,
    std::shared_ptr<Net::detail::PeerTable> peers, IPtr<NTickSource> tickSource)
    : m_peer(makeObject<FUrl>(peer))
    , m_message(std::move(message))
    , m_receiverName(std::move(receiverName))
    , m_peers(std::move(peers))
    , m_tickSource(std::move(tickSource))
{ }

void NetMessageWork::doWork(void*)
{
    IPtr<FMessage> sent = m_message;
    if (std::int64_t tick = 0; m_tickSource && m_tickSource->takeTick(tick)) {
        sent = makeObject<FMessage>(*m_message);
        static_cast<void>(sent->setInt("oTcK", tick)); // always stored
    }
    if (!m_peer->findHandler())
        return;
    FUrlHandler& handler = *m_peer->getHandler();
    if (!handler.openStream()) {
        if (m_peers)
            static_cast<void>(m_peers->remove(m_peer->getHost(), m_peer->getPort())); // gone already is fine
        return;
    }
    // Fire and forget: the peer learns of a broken delivery by a message that does not read.
    static_cast<void>(Net::detail::writeDelivery(*handler.getStream(), m_receiverName, *sent));
    static_cast<void>(handler.closeStream()); // fire and forget, as the write above
}
