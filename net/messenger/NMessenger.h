#pragma once

#include "core/base/IPtr.h"
#include "net/messenger/NTickSource.h"
#include "objects/CmObject.h"
#include "services/messages/FMessage.h"
#include "services/messages/IMessageForwarder.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class FUrl;
class FWorkerThread;
class NBroadcastRecvThread;
class NMessageRecvThread;

namespace Net::detail {
class PeerTable;
}

// Lets programs on the machines of one network exchange messages by receiver name. Started, it
// announces itself by a UDP broadcast hello, answers every hello it hears by a direct message,
// keeps a table of its peers and says bye when it stops; messages travel to the peers over TCP
// ("duomp" URLs, port 6991) and reach the receiver of their name through the messenger on the
// peer's main thread, with "kMsgRemoteIPAddr" and "kMsgRemotePort" of the connection.
//
// It is the receiver "kNetMessengerName" of globalMessenger and has a broadcast group there that
// gets every presence message ("kNetAvailableMessage", "kNetByeByeMessage"); listeners join that
// group. The first messenger made is the process's network messenger (globalNetMessenger), to
// which posts with forwarding go.
//
// Threads: start, stop and destruction on the owner's thread (the main thread); handleMessage on
// the main thread, from the messenger; sending and the peer table from any thread.
class NMessenger : public CmObject, private IMessageForwarder {
    DECLARE_CMOBJECT_CLASS(NMessenger, CmObject, "NMessenger")

    static constexpr const char* kReceiverName = "kNetMessengerName";
    static constexpr std::uint16_t kMessagePort = 6991;
    static constexpr std::uint16_t kPresencePort = 6990;

    // Where the messenger listens and announces itself. Tests choose other ports (0: the
    // system picks; a hello then goes to the port the presence receiver got) and a loopback
    // destination for the datagrams.
    struct Endpoints {
        std::uint16_t messagePort = kMessagePort;
        std::uint16_t presencePort = kPresencePort;
        std::uint32_t presenceDestinationHostOrder = 0xFFFFFFFF;
        // An incoming delivery must end within this time and this size, or it is dropped.
        std::int32_t readTimeoutMs = 5000;
        std::size_t maxDeliveryBytes = 1024 * 1024;
    };

    NMessenger();
    explicit NMessenger(const Endpoints& endpoints);
    // Stops; forgets the peers, the receiver name and the group.
    ~NMessenger() override;

    // Listens for messages and for presence datagrams, and sends the hello. With resolveName, the
    // machine's name is resolved and looked up in reverse once first; a failing reverse look-up
    // switches reverse look-ups off for the process. True when the listener listens (at once
    // when started already).
    [[nodiscard]] bool start(bool resolveName);
    // Sends the bye, ends both listeners and forgets the receiver name.
    void stop();

    // The port messages are received on; 0 before start, -1 when listening failed.
    [[nodiscard]] std::int32_t getStatus() const;
    // This machine's name: the host name in upper case unless set before.
    [[nodiscard]] std::string getName();
    [[nodiscard]] std::int32_t getGroupId() const { return m_groupId; }

    // Joins or leaves the group that gets every presence message (the object is borrowed).
    bool addListener(CmObject* listener);
    bool removeListener(CmObject* listener);

    void setTickSource(IPtr<NTickSource> tickSource);
    [[nodiscard]] IPtr<NTickSource> getTickSource() const;

    // The peer table: "duomp" URLs by dotted address and port. Adding a listed peer or removing
    // an unlisted one changes nothing.
    void addPeer(const std::string& address, std::uint16_t port);
    void removePeer(const std::string& address, std::uint16_t port);
    // The peers' URL texts, in the order added.
    [[nodiscard]] std::vector<std::string> getPeers() const;

    // Delivers the message (borrowed; each delivery keeps its own reference) to the receiver of
    // that name on every peer, each on a thread of its own.
    void sendImportantMessage(const std::string& receiverName, FMessage& message);
    // The same for one URL: false when it has no handler or no thread starts.
    [[nodiscard]] bool sendMessageTo(const FUrl& url, const std::string& receiverName, FMessage& message);

    // Posts "IpToNameResult" ("IP", "Host": the name found, else the address) to the requester
    // (borrowed; it cancels its messages before it goes) once the reverse look-up on the
    // "Name Server" thread is done; nothing when nobody else holds the requester by then.
    void lookupHostName(const std::string& address, CmObject* requester);

    // Presence messages: a hello adds its peer and is answered with "kSendHalloMsg"; a bye
    // removes its peer; a "kSendHalloMsg" adds the peer that sent it.
    [[nodiscard]] bool handleMessage(IMessage2& message) override;

    // --- Used by the listener threads.
    [[nodiscard]] const Endpoints& getEndpoints() const { return m_endpoints; }
    void setStatus(std::int32_t status);
    // Blocks until the status is known (not 0); the status.
    [[nodiscard]] std::int32_t waitForStatus() const;

    [[nodiscard]] IPtr<CmObject> clone() const override { return {}; }

private:
    void forward(const char* receiverName, FMessage& message) override;
    void endThreads();

    Endpoints m_endpoints;
    std::shared_ptr<Net::detail::PeerTable> m_peers;
    FWorkerThread* m_nameServer = nullptr;
    std::unique_ptr<NMessageRecvThread> m_messageReceiver;
    std::unique_ptr<NBroadcastRecvThread> m_broadcastReceiver;
    mutable std::mutex m_tickSourceMutex;
    IPtr<NTickSource> m_tickSource;
    std::mutex m_nameMutex;
    std::string m_name;
    std::int32_t m_groupId = 0;
    bool m_receiverRegistered = false;
    mutable std::mutex m_statusMutex;
    mutable std::condition_variable m_statusKnown;
    std::int32_t m_status = 0;
};

// The process's network messenger (borrowed): the first one made, until it goes; null when none.
[[nodiscard]] NMessenger* globalNetMessenger();
