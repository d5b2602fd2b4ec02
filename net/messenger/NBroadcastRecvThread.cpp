/*
 * A thread that makes this messenger known to others by broadcast and passes on what they
 * announce. It opens the receiving stream, sends a hello, turns incoming datagrams into messages
 * for the messenger's group until stop() is called, and then sends a goodbye. The stream pointer
 * is shared with stop() under m_mutex.
 */
#include "net/messenger/NBroadcastRecvThread.h"

#include "files/environment/ApplicationEnvironment.h"
#include "net/messenger/NMessenger.h"
#include "net/messenger/detail/PresenceText.h"
#include "net/streams/NBroadcastStream.h"
#include "net/urls/HostAddresses.h"
#include "net/urls/detail/Utf8Text.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"

#include <string_view>
#include <vector>

using namespace Net::detail;

namespace {

constexpr std::int32_t kDatagramBytes = 1024;
constexpr std::int32_t kLowestPriority = 0;

} // namespace

NBroadcastRecvThread::NBroadcastRecvThread(NMessenger& messenger)
    : FThread("Network Broadcast Receiver")
    , m_messenger(messenger)
{
    static_cast<void>(setPriority(kLowestPriority)); // not started yet: start() applies it
}

NBroadcastRecvThread::~NBroadcastRecvThread() = default;

void NBroadcastRecvThread::stop()
{
    // The flag changes under the mutex that run() waits with, so the wake-up cannot fall between
    // its test and its sleep. It is set before the shutdown, so a read that returns because of
    // that finds it set.
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    if (m_stream)
        m_stream->shutdown();
    m_stopRequested.notify_all();
}

std::int32_t NBroadcastRecvThread::run()
{
    // Listening before the hello goes out: a peer's answer to it is not missed, and the port is
    // known when the system picks it.
    auto stream = makeObject<NBroadcastStream>(NBroadcastStream::Mode::Receiver);
    const bool listening = stream->openPort(m_messenger.getEndpoints().presencePort);
    std::uint16_t port = m_messenger.getEndpoints().presencePort;
    if (listening && port == 0 && stream->getSocket())
        static_cast<void>(stream->getSocket()->getLocalAddress(nullptr, &port)); // unreadable: stays 0
    {
        std::lock_guard lock(m_mutex);
        // If stop() came before this, it found no stream to shut down, but the loop below then
        // sees m_stopping and does not read.
        m_stream = stream;
    }
    announce(std::string(kHelloPrefix), port);
    char buffer[kDatagramBytes];
    while (listening && !m_stopping) {
        const std::int32_t count = stream->read(buffer, kDatagramBytes);
        if (count > 0 && !m_stopping)
            parse(buffer, count, utf8Of(String(stream->getRemoteAddress())));
    }
    // Without a port there is nothing to read, yet the thread stays until stop(), or the goodbye
    // would directly follow the hello.
    if (!listening) {
        std::unique_lock lock(m_mutex);
        m_stopRequested.wait(lock, [this] { return m_stopping.load(); });
    }
    announce(std::string(kByePrefix), port);
    std::lock_guard lock(m_mutex);
    // Cleared under the lock, so a later stop() no longer reaches for the finished stream.
    m_stream = {};
    return 0;
}

void NBroadcastRecvThread::announce(const std::string& prefix, std::uint16_t port)
{
    const std::int32_t status = m_messenger.waitForStatus();
    const ProductInfo& product = ApplicationEnvironment::instance().getProductInfo();
    std::vector<std::string> addresses;
    static_cast<void>(getLocalIPAddresses(addresses)); // none: the text says "unknown"
    const std::string text
        = prefix + presenceBody(utf8Of(product.productName), utf8Of(product.productVersion), status, addresses);
    auto sender = makeObject<NBroadcastStream>(NBroadcastStream::Mode::Sender);
    sender->setDestination(m_messenger.getEndpoints().presenceDestinationHostOrder);
    // The extra byte sends the text's closing NUL along.
    if (sender->openPort(port))
        static_cast<void>(sender->write(text.c_str(), static_cast<std::int32_t>(text.size() + 1))); // lost is lost
}

void NBroadcastRecvThread::parse(const char* bytes, std::int32_t length, const std::string& sender)
{
    // The view is bounded by the received count, so the datagram need not end in a NUL.
    const auto announcement
        = parsePresence(std::string_view(bytes, static_cast<std::size_t>(length)), m_messenger.getName());
    if (!announcement)
        return;
    std::vector<std::string> ownAddresses;
    static_cast<void>(getLocalIPAddresses(ownAddresses)); // none: only loopback senders are own
    FMessenger* messenger = globalMessenger();
    // A broadcast can come back to its sender, so the messenger's own announcements are dropped.
    if (!messenger || isOwnAnnouncement(*announcement, sender, ownAddresses))
        return;
    for (IPtr<FMessage>& message : presenceMessages(*announcement, sender))
        messenger->postToGroup(m_messenger.getGroupId(), std::move(message));
}
