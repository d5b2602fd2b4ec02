/*
 * Listens on two TCP ports, joins one connection from each into a channel and hands it to a
 * listener together with the local object it asks for. Calling poll drives the work: it accepts,
 * pairs by remote address, starts a thread to read each pair's opening reference and cuts reads
 * that take too long. Finished reads are collected in finishOpeningReads, reached from a posted
 * message or from poll. The queues and the list of reads have no lock, so poll, stop and message
 * handling must not run at the same time.
 */
#include "remote/streams/StreamServer.h"

#include "core/base/MetaClass.h"
#include "core/threads/FThread.h"
#include "net/servers/NServer.h"
#include "net/streams/NStream.h"
#include "objects/IMessage2.h"
#include "remote/factory/RemoteFactoryInterfaces.h"
#include "remote/node/LocalNode.h"
#include "remote/objects/Object.h"
#include "remote/objects/Reference.h"
#include "remote/streams/Connection.h"
#include "services/messages/FMessage.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

const MetaClass Remote::StreamServerInternal::kMetaClass(
    "StreamServerInternal", nullptr, nullptr, &CmObject::kMetaClass);

namespace {

constexpr std::string_view kScheme = "qadrtp://";
constexpr std::int32_t kTcp = 6;

} // namespace

std::string Remote::streamAddressOf(const FUID& nodeID, std::uint16_t port)
{
    char id[FUID::kPlainTextSize] = {};
    nodeID.toString(id);
    return std::string(kScheme) + id + ":" + std::to_string(port);
}

// Takes the form streamAddressOf builds: the scheme, 32 ID digits, a colon and a decimal port.
// Both outputs are written at the very end, so a refused text leaves them untouched.
bool Remote::parseStreamAddress(const char* text, FUID& nodeID, std::uint16_t& port)
{
    if (!text)
        return false;
    const std::string_view address(text);
    constexpr std::size_t kIdDigits = 32;
    // The shortest address has 9 + 32 + 2 = 43 characters, the last two being the colon and one
    // port digit. This check keeps the index of the colon, 41, inside the text.
    if (address.substr(0, kScheme.size()) != kScheme || address.size() < kScheme.size() + kIdDigits + 2)
        return false;
    const std::string_view id = address.substr(kScheme.size(), kIdDigits);
    if (address[kScheme.size() + kIdDigits] != ':')
        return false;
    const std::string_view digits = address.substr(kScheme.size() + kIdDigits + 1);
    // Five digits at most keep the sum below 100000, so it cannot overflow before the range check.
    // "8443" grows as 8, 84, 844, 8443; leading zeros pass, so "00080" gives 80.
    if (digits.empty() || digits.size() > 5)
        return false;
    std::uint32_t number = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9')
            return false;
        number = number * 10 + static_cast<std::uint32_t>(digit - '0');
    }
    if (number == 0 || number > 65535)
        return false;
    FUID parsed;
    // The view runs on into the colon and port without a zero byte of its own, so the ID is copied
    // into a string first.
    if (!parsed.fromString(std::string(id).c_str()))
        return false;
    nodeID = parsed;
    port = static_cast<std::uint16_t>(number);
    return true;
}

namespace Remote::detail {

// One pair's opening record, read on a thread of its own within a bound.
class OpeningRead : public FThread {
public:
    // Read means the record arrived whole. Unreadable means it failed without a cut or time-out;
    // the listener still gets such a pair, with no client. Dropped pairs are closed without
    // telling the listener.
    enum class Outcome { Read, Unreadable, Dropped };

    // The time limit applies twice: run sets it as the stream's read time-out, and poll checks the
    // deadline, which counts from construction. With 3000 ms the read is overdue 3000 ms after
    // this constructor, however late the thread began.
    OpeningRead(IPtr<NetworkConnection> connection, StreamServerInternal* owner, std::int32_t timeoutMs)
        : FThread("Stream Pair Opening")
        , m_connection(std::move(connection))
        , m_owner(owner)
        , m_timeoutMs(timeoutMs)
        , m_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs))
    { }

    [[nodiscard]] bool isFinished() const { return m_finished.load(); }
    [[nodiscard]] bool isOverdue() const { return std::chrono::steady_clock::now() >= m_deadline; }
    // Ends the read now (the pair is dropped); any thread.
    void cut()
    {
        // Set before the disconnect, so that when the read fails because of it, run already sees
        // the flag and reports Dropped rather than Unreadable.
        m_cut.store(true);
        m_connection->getInputStream()->disconnect();
    }
    // After join.
    [[nodiscard]] Outcome getOutcome() const { return m_outcome; }
    // The reference and the outcome are plain fields written by the thread; join is what makes
    // reading them elsewhere well defined.
    [[nodiscard]] const Reference& getReference() const { return m_reference; }
    [[nodiscard]] NetworkConnection* getConnection() const { return m_connection.get(); }

protected:
    std::int32_t run() override
    {
        NStream* input = m_connection->getInputStream();
        input->setReadTimeoutMs(m_timeoutMs);
        const bool read = m_reference.readFromStream(*input);
        // The short limit is for the opening record alone; whoever gets the connection next finds
        // the default again.
        input->setReadTimeoutMs(NStream::kDefaultReadTimeoutMs);
        // A complete record counts even if a cut came at the last moment.
        if (read)
            m_outcome = Outcome::Read;
        else if (m_cut.load() || input->hasTimedOut())
            m_outcome = Outcome::Dropped;
        else
            m_outcome = Outcome::Unreadable;
        // Stored after the outcome and before the message is posted: a handler that ran before
        // this store would pass the read over. Dropping duplicate messages loses nothing, as one
        // message collects every finished read.
        m_finished.store(true);
        // The owner joins this thread before it goes, and cancels its messages after that.
        if (FMessenger* messenger = globalMessenger())
            messenger->post(m_owner, makeObject<FMessage>(StreamServerInternal::kMsgOpeningRead),
                FMessenger::Duplicates::Dropped, 0);
        return 0;
    }

private:
    IPtr<NetworkConnection> m_connection;
    StreamServerInternal* m_owner;
    const std::int32_t m_timeoutMs;
    const std::chrono::steady_clock::time_point m_deadline;
    // The two flags cross threads while the read is running, hence atomic: the cutting side sets
    // m_cut, the reading thread sets m_finished.
    std::atomic<bool> m_cut { false };
    std::atomic<bool> m_finished { false };
    Outcome m_outcome = Outcome::Unreadable;
    Reference m_reference;
};

} // namespace Remote::detail

using Remote::detail::OpeningRead;

Remote::StreamServerInternal::StreamServerInternal(IStreamServerListener* listener)
    : m_listener(listener)
{ }

Remote::StreamServerInternal::~StreamServerInternal()
{
    // Has to come before the cancel: a reading thread can post to this object until it is joined.
    stop();
    if (FMessenger* messenger = globalMessenger())
        messenger->cancel(this);
}

// Tries the ports in ascending order and takes the first it can listen on, writing the port only
// then. The 32-bit counter lets the loop end even with 65535 as the last port, where a 16-bit one
// would wrap to 0.
IPtr<NServer> Remote::StreamServerInternal::openListener(std::uint16_t& port)
{
    for (std::uint32_t candidate = kFirstPort; candidate <= kLastPort; ++candidate) {
        auto server = makeObject<NServer>(static_cast<std::uint16_t>(candidate), kTcp);
        if (server->listen(kListenBacklog)) {
            port = static_cast<std::uint16_t>(candidate);
            return server;
        }
    }
    return {};
}

std::int32_t Remote::StreamServerInternal::start()
{
    LocalNode* local = LocalNode::instance();
    if (!local)
        return kNoPort;
    const CmUID nodeID = local->getNodeID();
    if (!m_receiveServer) {
        m_receiveServer = openListener(m_receivePort);
        if (!m_receiveServer) {
            stop();
            return kNoPort;
        }
    }
    m_description.receiveAddress = String(streamAddressOf(nodeID, m_receivePort).c_str());
    m_sendServer = openListener(m_sendPort);
    if (!m_sendServer) {
        stop();
        return kNoPort;
    }
    m_description.sendAddress = String(streamAddressOf(nodeID, m_sendPort).c_str());
    // Must match the byte order acceptInto sets on each stream, or the peer's opening record would
    // fail at its magic number.
    m_description.byteOrder = FStreamer::kLittleEndian;
    if (m_listener)
        m_listener->streamServerStarted(m_description);
    return 0;
}

void Remote::StreamServerInternal::stop()
{
    // Cleared first, so that if the listener calls stop from inside connectionOpened,
    // finishOpeningReads closes its remaining pairs instead of handing them over.
    m_listener = nullptr;
    m_sendServer = nullptr;
    m_receiveServer = nullptr;
    closeQueues();
    // All reads are cut before the first join, so they wind down side by side instead of one wait
    // after another. The joins must precede the clear, which destroys the thread objects.
    for (const std::unique_ptr<OpeningRead>& read : m_reads)
        read->cut();
    for (const std::unique_ptr<OpeningRead>& read : m_reads)
        static_cast<void>(read->join()); // false only for a thread joining itself
    m_reads.clear();
}

void Remote::StreamServerInternal::closeQueues()
{
    m_receiveQueue.clear();
    m_sendQueue.clear();
}

void Remote::StreamServerInternal::acceptInto(NServer* server, std::vector<IPtr<NStream>>& queue)
{
    // Asking first keeps accept from waiting for a peer and holding up poll. At most one
    // connection is taken per call, so a burst is spread over several polls.
    if (!server || !server->isConnectionWaiting())
        return;
    IPtr<NStream> stream = server->accept();
    if (!stream)
        return;
    stream->setByteOrder(FStreamer::kLittleEndian);
    if (queue.size() >= kMaxWaitingStreams)
        queue.erase(queue.begin()); // the longest waiting one: its partner is the least likely to come
    queue.push_back(std::move(stream));
}

void Remote::StreamServerInternal::poll()
{
    acceptInto(m_receiveServer.get(), m_receiveQueue);
    acceptInto(m_sendServer.get(), m_sendQueue);
    pair();
    for (const std::unique_ptr<OpeningRead>& read : m_reads)
        if (!read->isFinished() && read->isOverdue())
            read->cut();
    // Usually the posted message came first; without a messenger this is the only way.
    finishOpeningReads();
}

void Remote::StreamServerInternal::pair()
{
    // With streams from A and B in the receive queue and one from B in the send queue, A is
    // skipped, B is paired and A waits for a later poll. After a match r stays put, since the
    // erase moved the next stream into its place. Searching from the front picks the longest
    // waiting partner.
    for (std::size_t r = 0; r < m_receiveQueue.size();) {
        const char16_t* receivePeer = m_receiveQueue[r]->getRemoteAddress();
        auto partner = std::find_if(m_sendQueue.begin(), m_sendQueue.end(), [&](const IPtr<NStream>& sendStream) {
            const char16_t* sendPeer = sendStream->getRemoteAddress();
            return receivePeer && sendPeer && std::u16string_view(receivePeer) == std::u16string_view(sendPeer);
        });
        if (partner == m_sendQueue.end()) {
            ++r;
            continue;
        }
        // Both streams are moved out before the erases, which would otherwise release them.
        IPtr<NStream> receiveStream = std::move(m_receiveQueue[r]);
        IPtr<NStream> sendStream = std::move(*partner);
        m_receiveQueue.erase(m_receiveQueue.begin() + static_cast<std::ptrdiff_t>(r));
        m_sendQueue.erase(partner);
        startOpeningRead(std::move(receiveStream), std::move(sendStream));
    }
}

void Remote::StreamServerInternal::startOpeningRead(IPtr<NStream> receiveStream, IPtr<NStream> sendStream)
{
    // This side writes to the stream the peer reads (receive) and reads what the peer sends.
    auto connection = makeObject<NetworkConnection>(receiveStream.get(), sendStream.get());
    // Limits the number of reading threads; a pair beyond the limit is closed at once, not queued.
    if (m_reads.size() >= kMaxOpeningReads) {
        connection->close();
        return;
    }
    // A configured time of 0 or less becomes 1 ms, so the limit is positive whatever the setting.
    auto read = std::make_unique<OpeningRead>(connection, this, std::max(1, openingRecordTimeoutMs.load()));
    if (read->start() != 0) {
        connection->close();
        return;
    }
    m_reads.push_back(std::move(read));
}

void Remote::StreamServerInternal::finishOpeningReads()
{
    // The listener may give up its reference to this server during connectionOpened; this one
    // keeps the object alive until the loop is done.
    IPtr<StreamServerInternal> keepAlive(this);
    // Finished reads leave m_reads before any callback runs, because a callback that calls stop or
    // poll changes that list.
    std::vector<std::unique_ptr<OpeningRead>> finished;
    for (auto it = m_reads.begin(); it != m_reads.end();) {
        if ((*it)->isFinished()) {
            static_cast<void>((*it)->join()); // it has ended or is about to: never waits long
            finished.push_back(std::move(*it));
            it = m_reads.erase(it);
        } else {
            ++it;
        }
    }
    for (const std::unique_ptr<OpeningRead>& read : finished) {
        // A reference of its own, independent of the read that also holds the connection.
        IPtr<NetworkConnection> connection(read->getConnection());
        if (read->getOutcome() == OpeningRead::Outcome::Dropped || !m_listener) {
            connection->close();
            continue;
        }
        // Stays null when the record was unreadable, names another node or an unknown object, or
        // the object has no IStreamClient. The listener is told all the same and receives the
        // null.
        IPtr<IStreamClient> client;
        LocalNode* local = LocalNode::instance();
        // Only this node's own published objects: a pair never reaches an object of another node.
        if (read->getOutcome() == OpeningRead::Outcome::Read && local
            && read->getReference().getNodeID() == local->getNodeID()) {
            IPtr<Object> object = local->findObject(read->getReference());
            if (object)
                client = queryAs<IStreamClient>(static_cast<CmObject*>(object.get()));
        }
        m_listener->connectionOpened(connection.get(), client.get());
    }
}

bool Remote::StreamServerInternal::handleMessage(IMessage2& message)
{
    if (!message.isMessageID(kMsgOpeningRead))
        return CmObject::handleMessage(message);
    // May find nothing to do, when poll has already collected the read that posted the message.
    finishOpeningReads();
    return true;
}

IPtr<CmObject> Remote::StreamServerInternal::clone() const
{
    auto copy = makeObject<StreamServerInternal>(m_listener);
    copy->m_receiveServer = m_receiveServer;
    copy->m_sendServer = m_sendServer;
    copy->m_receivePort = m_receivePort;
    copy->m_sendPort = m_sendPort;
    copy->m_description.receiveAddress = m_description.receiveAddress;
    copy->m_description.sendAddress = m_description.sendAddress;
    copy->m_description.byteOrder = m_description.byteOrder;
    // Waiting streams are shared with the copy, but opening reads stay behind: each reports to the
    // server that started it.
    copy->m_receiveQueue = m_receiveQueue;
    copy->m_sendQueue = m_sendQueue;
    return copy;
}
