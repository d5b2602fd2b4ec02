#pragma once

#include "core/base/IPtr.h"
#include "net/messenger/NTickSource.h"
#include "net/urls/FUrl.h"
#include "services/messages/FMessage.h"
#include "services/workers/FWorkClass.h"

#include <memory>
#include <string>

namespace Net::detail {
class PeerTable;
}

// One delivery of a message to one peer: connects through the peer URL's handler, writes the
// receiver name and the message, and closes. A peer that cannot be reached is dropped from the
// peer table; nothing is retried or reported.
class NetMessageWork : public FWorkClass {
public:
    // The message is shared, never changed, by every delivery of one send; the tick source may
    // be null.
    NetMessageWork(const FUrl& peer, IPtr<FMessage> message, std::string receiverName,
        std::shared_ptr<Net::detail::PeerTable> peers, IPtr<NTickSource> tickSource);

    void doWork(void* data) override;
    // Deletes the work.
    void finished() override { delete this; }

private:
    IPtr<FUrl> m_peer;
    IPtr<FMessage> m_message;
    std::string m_receiverName;
    std::shared_ptr<Net::detail::PeerTable> m_peers;
    IPtr<NTickSource> m_tickSource;
};
