/*
 * Moves bytes over a connection through an NSocket, with two buffers between the caller and the
 * kernel. Input gathered without waiting sits in m_held and is handed out before the socket is
 * read; output put off in m_deferred leaves ahead of the next write, file or read. Transfers try
 * at once and poll only when nothing can move; a wait that runs out marks the stream timed out and
 * disconnects it. A mutex guards the socket pointer, so shutdown can come from another thread,
 * while the buffers have no lock and need one user at a time.
 */
#include "net/streams/NStream.h"

#include "core/base/OneTimeProcedure.h"
#include "core/text/String.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

const MetaClass NStream::kMetaClass("NStream", &createCmObject<NStream>, nullptr, &FStream::kMetaClass);

namespace {

FUnknown* createStreamInterface()
{
    // The cast picks the IPStream part of the object, so the FUnknown pointer returned is the one
    // that interface derives from.
    return static_cast<IPStream*>(new NStream(NStream::RecordAddresses::Yes));
}

const MetaClass kInterfaceRecord(nullptr, &createStreamInterface, IPStream::iid.bytes());

// Until this has run, open, read and write refuse to work, as each checks isNetworkReady.
const OneTimeProcedure kNetworkReady(
    OneTimeProcedure::Kind::Init,
    [] {
        NStream::setNetworkReady(true);
        return true;
    },
    "NStream", 50);

std::u16string widen(const std::string& text)
{
    // Copies one char to one char16_t, which is right for ASCII such as dotted addresses. Both
    // texts have the same length, and the address getters rely on that.
    return { text.begin(), text.end() };
}

// Whether the system knows a name for the address (the host's own address normally has one).
bool hasHostName(std::uint32_t ipNetworkOrder)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ipNetworkOrder;
    char host[NI_MAXHOST];
    // NI_NAMEREQD makes the call fail when there is no name, instead of answering the address as
    // digits. The look-up may wait for a name server.
    return ::getnameinfo(
               reinterpret_cast<const sockaddr*>(&address), sizeof address, host, sizeof host, nullptr, 0, NI_NAMEREQD)
        == 0;
}

} // namespace

NStream::NStream(RecordAddresses record)
    : m_recordAddresses(record == RecordAddresses::Yes)
{ }

// m_open tests m_socket because the parameter is empty after the move, so m_socket must be
// declared before m_open. Only the peer's address is recorded here, not the local one.
NStream::NStream(IPtr<NSocket> accepted)
    : m_socket(std::move(accepted))
    , m_open(m_socket != nullptr)
{
    if (m_open)
        recordPeerAddress();
}

// The copy shares the socket, so closing either stream ends the connection for both. Held input,
// deferred output and the shut-down and timed-out flags are not taken over.
NStream::NStream(const NStream& other)
    : FStream(other)
    , m_socket(other.getSocket())
    , m_open(other.m_open.load())
    , m_remoteAddress(other.m_remoteAddress)
    , m_remotePort(other.m_remotePort)
    , m_localAddress(other.m_localAddress)
    , m_localPort(other.m_localPort)
    , m_bytesReceived(other.m_bytesReceived)
    , m_monitor(other.m_monitor)
    , m_recordAddresses(other.m_recordAddresses)
    , m_connectTimeoutMs(other.m_connectTimeoutMs)
    , m_readTimeoutMs(other.m_readTimeoutMs)
    , m_writeTimeoutMs(other.m_writeTimeoutMs)
{ }

NStream::~NStream() = default;

bool NStream::isNetworkReady()
{
    return s_networkReady.load();
}

void NStream::setNetworkReady(bool ready)
{
    s_networkReady = ready;
}

bool NStream::isReverseLookupAllowed()
{
    return s_reverseLookupAllowed.load();
}

// When off, recordLocalAddress skips the name look-up and leaves the local address empty.
void NStream::setReverseLookupAllowed(bool allowed)
{
    s_reverseLookupAllowed = allowed;
}

ResultCode NStream::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IPStream>(this, iid, object))
        return kResultOk;
    return FStream::queryInterface(iid, object);
}

// Hands out a counted reference, so a caller's socket stays alive even if createSocket replaces
// m_socket meanwhile. The lock covers only the copying, never a socket call that may block.
IPtr<NSocket> NStream::getSocket() const
{
    std::lock_guard lock(m_socketMutex);
    return m_socket;
}

IPtr<NSocket> NStream::createSocket(std::int32_t type, std::int32_t protocol)
{
    auto socket = makeObject<NSocket>();
    const bool created = socket->create(AF_INET, type, protocol) == 0;
    {
        // The socket is stored before m_shutDown is read, while shutdown sets the flag before it
        // fetches the socket. Whichever thread runs first, at least one of them closes the new
        // socket; a second close does nothing.
        std::lock_guard lock(m_socketMutex);
        m_socket = socket;
    }
    // A shutdown that came while the socket was being made must reach the new one too.
    if (m_shutDown)
        socket->close();
    return created ? socket : IPtr<NSocket>();
}

bool NStream::open(const char* host, std::uint16_t port, std::int32_t protocol)
{
    if (!isNetworkReady())
        return false;
    m_deferred.clear(); // kept for the connection before
    auto socket = createSocket(SOCK_STREAM, protocol);
    if (!socket)
        return false;
    const std::int32_t connected = socket->connect(host, port, m_connectTimeoutMs);
    if (connected == NSocket::kTimedOut)
        timeOut();
    // A shutdown may arrive just after the connection succeeds, so success alone is not enough.
    // open does not clear m_shutDown, so on a stream already shut down createSocket closes each
    // new socket and open fails.
    if (connected != 0 || socket->isClosed())
        return false;
    if (m_recordAddresses) {
        recordLocalAddress();
        recordPeerAddress();
    }
    m_open = true;
    return true;
}

void NStream::recordLocalAddress()
{
    m_localAddress.clear();
    m_localAddressWide.clear();
    auto socket = getSocket();
    if (!socket || !isReverseLookupAllowed() || !isNetworkReady())
        return;
    std::uint32_t ip = 0;
    // The port is stored even when the host has no name, because getLocalAddress runs before
    // hasHostName; only the text then stays empty.
    if (socket->getLocalAddress(&ip, &m_localPort) == 0 && hasHostName(ip))
        m_localAddress = NSocket::formatAddress(ip);
}

void NStream::recordPeerAddress()
{
    // A single space stands for a peer whose address cannot be read.
    m_remoteAddress = " ";
    m_remoteAddressWide.clear();
    auto socket = getSocket();
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    if (socket && socket->getPeerAddress(&ip, &port) == 0)
        setRemote(ip, port);
}

void NStream::setRemote(std::uint32_t ipNetworkOrder, std::uint16_t port)
{
    m_remoteAddress = NSocket::formatAddress(ipNetworkOrder);
    m_remoteAddressWide.clear();
    m_remotePort = port;
}

// Does not send deferred output; call flushOutput first if it matters. m_shutDown stays as it is,
// so getState then reports not open rather than shut down.
bool NStream::close()
{
    if (!isNetworkReady())
        return false;
    if (auto socket = getSocket())
        socket->close();
    m_open = false;
    return true;
}

void NStream::shutdown()
{
    // The exchange lets only the first call through. While the network is not ready the flag is
    // not set, so a later call can still act.
    if (!isNetworkReady() || m_shutDown.exchange(true))
        return;
    if (auto socket = getSocket())
        socket->close();
}

void NStream::tellMonitor(const void* data, std::int32_t count, IStreamDataMonitor::Direction direction)
{
    if (m_monitor && count > 0)
        m_monitor->onStreamData(data, count, direction);
}

void NStream::setConnectTimeoutMs(std::int32_t timeoutMs)
{
    if (timeoutMs > 0)
        m_connectTimeoutMs = timeoutMs;
}

void NStream::setReadTimeoutMs(std::int32_t timeoutMs)
{
    // Zero and -1 are refused because waitReady reads them as waiting forever and not waiting at
    // all.
    if (timeoutMs > 0)
        m_readTimeoutMs = timeoutMs;
}

void NStream::setWriteTimeoutMs(std::int32_t timeoutMs)
{
    if (timeoutMs > 0)
        m_writeTimeoutMs = timeoutMs;
}

// Disconnects rather than closes, so the descriptor number stays taken for whoever still watches
// it. The stream cannot carry on afterwards, since a transfer may have stopped halfway.
void NStream::timeOut()
{
    m_timedOut = true;
    disconnect();
}

void NStream::disconnect()
{
    if (auto socket = getSocket())
        socket->disconnect();
}

// Adds what the socket has ready to m_held with a single receive that never waits. The monitor and
// the byte count hear of these bytes only when read or takeHeldInput hands them out.
std::int32_t NStream::gatherInput(std::size_t limit)
{
    auto socket = getSocket();
    if (!isNetworkReady() || !socket)
        return kGatherFailed;
    // Dropping the consumed front moves the rest, so views from getHeldInput end here. It also
    // frees room: with limit 1000 and 300 bytes stored, 100 of them taken, 200 remain and up to
    // 800 more may come, subject to kGatherChunkBytes.
    if (m_heldOffset > 0) {
        m_held.erase(0, m_heldOffset);
        m_heldOffset = 0;
    }
    // A full buffer answers as if nothing had arrived, so the peer's end is not noticed until some
    // input is taken.
    if (m_held.size() >= limit)
        return kGatherNothing;
    const std::size_t room = std::min<std::size_t>(limit - m_held.size(), kGatherChunkBytes);
    const std::size_t before = m_held.size();
    m_held.resize(before + room);
    const std::int64_t received = socket->receiveNow(m_held.data() + before, static_cast<std::int32_t>(room));
    // Trims the buffer to what arrived; a negative answer counts as 0 and restores the old size.
    m_held.resize(before + static_cast<std::size_t>(std::max<std::int64_t>(received, 0)));
    // kWouldWait is negative too, so it must be tested before the general error case.
    if (received == NSocket::kWouldWait)
        return kGatherNothing;
    if (received == 0)
        return kGatherEnded;
    if (received < 0)
        return kGatherFailed;
    return static_cast<std::int32_t>(received);
}

std::string_view NStream::getHeldInput() const
{
    return std::string_view(m_held).substr(m_heldOffset);
}

// Consumes by moving m_heldOffset instead of erasing. With 10 bytes held, taking 4 leaves 6;
// asking for 20 then takes those 6 and empties the buffer.
std::size_t NStream::takeHeldInput(std::size_t count)
{
    const std::string_view held = getHeldInput();
    count = std::min(count, held.size());
    if (count == 0)
        return 0;
    // The monitor comes first because the view points into m_held, which may be cleared below.
    tellMonitor(held.data(), static_cast<std::int32_t>(count), IStreamDataMonitor::Direction::Received);
    countReceived(static_cast<std::int32_t>(count));
    m_heldOffset += count;
    if (m_heldOffset == m_held.size()) {
        m_held.clear();
        m_heldOffset = 0;
    }
    return count;
}

void NStream::deferOutput(const void* data, std::int32_t length)
{
    if (data != nullptr && length > 0)
        m_deferred.append(static_cast<const char*>(data), static_cast<std::size_t>(length));
}

bool NStream::flushOutput()
{
    if (m_deferred.empty())
        return true;
    bool keptAll = false;
    // With a length of 0 the loop in transmit runs for the kept bytes alone.
    static_cast<void>(transmit(nullptr, 0, keptAll)); // nothing of its own to send
    return keptAll;
}

// Answers the file bytes sent, without the kept head. The monitor hears of the head through
// transmit, but not of the file's bytes.
std::int64_t NStream::sendFile(int fileDescriptor, std::int64_t offset, std::int64_t count)
{
    auto socket = getSocket();
    if (!isNetworkReady() || !socket || fileDescriptor < 0 || offset < 0 || count <= 0)
        return 0;
    // A kept head goes first, held by the kernel to leave in the file's first packet.
    if (!m_deferred.empty()) {
        bool keptAll = false;
        static_cast<void>(transmit(nullptr, 0, keptAll, true)); // nothing of its own to send
        if (!keptAll)
            return 0;
    }
    // A blocking sendfile would wait for a client that stopped reading without any bound.
    const bool wasBlocking = !socket->isNonBlocking();
    if (wasBlocking && socket->setNonBlocking(true, NSocket::WithoutSocket::Fail) != 0)
        return 0;
    std::int64_t total = 0;
    while (total < count) {
        // Worked out afresh from total each time, so the advance sendFileNow makes to it is not
        // added twice: offset 100 with 4096 sent gives 4196.
        std::int64_t position = offset + total;
        const std::int64_t sent
            = socket->sendFileNow(fileDescriptor, position, static_cast<std::size_t>(count - total));
        if (sent == NSocket::kWouldWait) {
            if (!socket->waitReady(NSocket::WaitKind::Writable, m_writeTimeoutMs)) {
                // The wait also fails when another thread closes the socket, and that is no
                // time-out. The loop is left with break, not return, so that blocking mode is
                // restored below.
                if (!socket->isClosed())
                    timeOut();
                break;
            }
            continue;
        }
        if (sent <= 0)
            break; // an error, or the file ended early
        total += sent;
    }
    if (wasBlocking)
        static_cast<void>(socket->setNonBlocking(false, NSocket::WithoutSocket::Fail)); // closed meanwhile: no matter
    return total;
}

std::int32_t NStream::peekInput(char* buffer, std::int32_t length, std::int32_t timeoutMs)
{
    if (buffer == nullptr || length <= 0)
        return -1;
    const std::string_view held = getHeldInput();
    // Held bytes are answered alone and at once, even if the buffer has room for more or the
    // time-out is not positive.
    if (!held.empty()) {
        const std::size_t count = std::min<std::size_t>(held.size(), static_cast<std::size_t>(length));
        std::memcpy(buffer, held.data(), count);
        return static_cast<std::int32_t>(count);
    }
    auto socket = getSocket();
    // A time-out of 0 would mean waiting forever, so it is refused. Unlike read, a wait that runs
    // out here leaves the connection up.
    if (!isNetworkReady() || !socket || timeoutMs <= 0 || !socket->waitReady(NSocket::WaitKind::Readable, timeoutMs))
        return -1;
    return static_cast<std::int32_t>(socket->peek(buffer, length));
}

// Reads until length bytes are in, so a shorter answer means the peer's end, an error, a time-out
// or a close. The time-out applies to each wait, not to the whole call.
std::int32_t NStream::read(void* buffer, std::int32_t length)
{
    auto socket = getSocket();
    if (!isNetworkReady() || !socket || buffer == nullptr || length <= 0)
        return 0;
    // A reply kept for the next write goes out before this end waits for an answer to it.
    if (!m_deferred.empty() && !flushOutput())
        return 0;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::int32_t total = 0;
    if (const std::string_view held = getHeldInput(); !held.empty()) {
        const std::size_t count = std::min<std::size_t>(held.size(), static_cast<std::size_t>(length));
        std::memcpy(bytes, held.data(), count);
        // Consumed here rather than through takeHeldInput, which would tell the monitor and count
        // the bytes a second time. If 4 of 10 bytes were held, the loop asks the socket for the
        // other 6.
        m_heldOffset += count;
        if (m_heldOffset == m_held.size()) {
            m_held.clear();
            m_heldOffset = 0;
        }
        total = static_cast<std::int32_t>(count);
    }
    while (total < length) {
        // Bytes already waiting are taken without a wait; only an empty socket is waited for.
        std::int64_t received = socket->receiveNow(bytes + total, length - total);
        if (received == NSocket::kWouldWait) {
            if (!socket->waitReady(NSocket::WaitKind::Readable, m_readTimeoutMs)) {
                if (!socket->isClosed())
                    timeOut();
                break;
            }
            received = socket->receive(bytes + total, length - total);
        }
        if (received <= 0)
            break;
        total += static_cast<std::int32_t>(received);
    }
    countReceived(total);
    tellMonitor(buffer, total, IStreamDataMonitor::Direction::Received);
    return total;
}

std::int32_t NStream::write(const void* data, std::int32_t length)
{
    if (data == nullptr || length <= 0)
        return 0;
    bool keptAll = false;
    const std::int32_t total = transmit(data, length, keptAll);
    return keptAll ? total : 0;
}

// Sends the deferred bytes and then the data, waiting at most m_writeTimeoutMs each time the
// socket is full. keptAll tells whether the deferred part left completely; it starts false when
// there is one, so the early return reports failure.
std::int32_t NStream::transmit(const void* data, std::int32_t length, bool& keptAll, bool moreFollows)
{
    auto socket = getSocket();
    const bool flushing = !m_deferred.empty();
    keptAll = !flushing;
    if (!isNetworkReady() || !socket)
        return 0;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The kept bytes go first, in the same sendmsg as the data; they count for the monitor as
    // sent, but not in the answer.
    std::size_t keptSent = 0;
    std::int32_t total = 0;
    while (keptSent < m_deferred.size() || total < length) {
        const std::size_t keptLeft = m_deferred.size() - keptSent;
        const std::int64_t sent = keptLeft > 0 ? socket->sendPairNow(m_deferred.data() + keptSent, keptLeft,
                                      bytes + total, static_cast<std::size_t>(length - total), moreFollows)
                                               : socket->sendNow(bytes + total, length - total);
        if (sent == NSocket::kWouldWait) {
            if (!socket->waitReady(NSocket::WaitKind::Writable, m_writeTimeoutMs)) {
                if (!socket->isClosed())
                    timeOut();
                break;
            }
            continue;
        }
        if (sent <= 0)
            break;
        // Splits the count between the two pieces, kept bytes first. With 5 kept and 10 of data, a
        // send of 8 finishes the kept 5 and 3 of the data; the next round sends the remaining 7
        // with sendNow.
        const auto fromKept = std::min<std::size_t>(keptLeft, static_cast<std::size_t>(sent));
        keptSent += fromKept;
        total += static_cast<std::int32_t>(static_cast<std::size_t>(sent) - fromKept);
    }
    if (flushing) {
        // Told before the data, to match the order of sending, and before m_deferred is cleared,
        // as the pointer leads into it.
        tellMonitor(m_deferred.data(), static_cast<std::int32_t>(keptSent), IStreamDataMonitor::Direction::Sent);
        // Whatever did not go is dropped: the connection failed, and the caller sees a short write.
        keptAll = keptSent == m_deferred.size();
        m_deferred.clear();
    }
    tellMonitor(data, total, IStreamDataMonitor::Direction::Sent);
    return total;
}

std::int32_t NStream::readLine(String& line)
{
    line.assign("");
    std::string text;
    bool lastReadFailed = false;
    while (!m_shutDown) {
        char byte = 0;
        // One byte at a time, so nothing beyond the line's end is consumed and the next read
        // starts right after it.
        if (read(&byte, 1) != 1) {
            lastReadFailed = true;
            break;
        }
        if (byte == '\0' || byte == '\n')
            break;
        text.push_back(byte);
    }
    // A last line without an ending is still returned if it has text. An empty line gives 0, which
    // sets it apart from the -1 of a lost connection.
    if (m_shutDown || (lastReadFailed && text.empty()))
        return -1;
    // Only one carriage return at the end goes: "OK\r\n" gives "OK" and 2.
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    line.assign(text.data(), static_cast<std::int32_t>(text.size()), false);
    return static_cast<std::int32_t>(text.size());
}

std::int32_t NStream::openResult(const char* host, std::uint16_t port, std::int32_t protocol)
{
    return open(host, port, protocol) ? 0 : 1;
}

std::int32_t NStream::closeResult()
{
    return close() ? 0 : 1;
}

const char16_t* NStream::getRemoteAddress()
{
    // Widened on first use and kept, so the pointer stays good until the address is recorded
    // again.
    if (m_remoteAddressWide.size() != m_remoteAddress.size())
        m_remoteAddressWide = widen(m_remoteAddress);
    return m_remoteAddressWide.c_str();
}

const char16_t* NStream::getLocalAddress()
{
    if (m_localAddressWide.size() != m_localAddress.size())
        m_localAddressWide = widen(m_localAddress);
    return m_localAddressWide.c_str();
}

std::int32_t NStream::getRemotePort(std::uint16_t* port)
{
    if (port == nullptr)
        return 2;
    *port = m_remotePort;
    return 0;
}

std::int32_t NStream::getLocalPort(std::uint16_t* port)
{
    if (port == nullptr)
        return 2;
    *port = m_localPort;
    return 0;
}

std::int32_t NStream::getState()
{
    // Tested first because shutdown leaves m_open as it was.
    if (m_shutDown)
        return kStateShutDown;
    return m_open ? kStateOpen : kStateNotOpen;
}

bool NStream::waitInput(std::int32_t timeoutMs)
{
    // A poll on the socket cannot see bytes already moved to m_held, so without this check the
    // wait could last although input is there.
    if (!getHeldInput().empty())
        return isNetworkReady();
    auto socket = getSocket();
    return isNetworkReady() && socket && socket->waitReady(NSocket::WaitKind::Readable, timeoutMs);
}

std::int32_t NStream::bytesAvailable(std::int32_t* count)
{
    auto socket = getSocket();
    if (!isNetworkReady() || !socket || count == nullptr)
        return 1;
    // The socket writes its own count first, then the held bytes are added: 100 waiting and 20
    // held give 120.
    if (socket->bytesAvailable(*count))
        return 1;
    *count += static_cast<std::int32_t>(getHeldInput().size());
    return 0;
}

std::int64_t NStream::readRaw(void* buffer, std::int32_t count)
{
    return read(buffer, count);
}

std::int64_t NStream::writeRaw(const void* buffer, std::int32_t count)
{
    return write(buffer, count);
}

// A connection has no position to move to, so the arguments are ignored.
std::int64_t NStream::seek(std::int64_t, std::int32_t)
{
    return 0;
}

std::int64_t NStream::tell()
{
    // Input that gatherInput holds is not included until it is taken.
    return static_cast<std::int64_t>(m_bytesReceived);
}

IPtr<CmObject> NStream::clone() const
{
    return adopt(new NStream(*this));
}
