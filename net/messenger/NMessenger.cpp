/*
 * Keeps a table of peers, sends messages to them and runs the two threads that listen for
 * deliveries and presence datagrams. Hello and bye messages arrive through the messenger's own
 * group and replies through its receiver name; both end in handleMessage, which edits the table.
 * Each send takes a snapshot of that table and starts one thread per peer. The status ties the
 * start together: 0 means undecided, and start blocks until the message receiver, or its failure
 * to start, sets another value.
 */
#include "net/messenger/NMessenger.h"

#include "core/base/OneTimeProcedure.h"
#include "net/messenger/NBroadcastRecvThread.h"
#include "net/messenger/NImportantMessageThread.h"
#include "net/messenger/NMessageRecvThread.h"
#include "net/messenger/NetMessageWork.h"
#include "net/messenger/NetNameWork.h"
#include "net/messenger/detail/PeerTable.h"
#include "net/streams/NStream.h"
#include "net/urls/FUrl.h"
#include "net/urls/HostAddresses.h"
#include "objects/CmString.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"
#include "services/workers/FWorkerThread.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>

const MetaClass NMessenger::kMetaClass("NMessenger", &createCmObject<NMessenger>, nullptr, &CmObject::kMetaClass);

namespace {

constexpr std::int32_t kNameServerPriority = 0;

std::atomic<NMessenger*> s_global = nullptr;

// The process's messenger is stopped before the module goes: its threads must not outlive the
// code they run. Its owner still releases it.
const OneTimeProcedure kStopGlobal(
    OneTimeProcedure::Kind::Term,
    [] {
        if (NMessenger* messenger = s_global.load())
            messenger->stop();
        return true;
    },
    "NMessenger", 50);

std::string textOf(FMessage& message, const char* name)
{
    const auto* text = dynamic_cast<const CmString*>(message.getObject(name));
    if (!text)
        return {};
    String copy(*text);
    const char* bytes = copy.text8();
    return bytes ? bytes : "";
}

// Reads a port and gives 0 for what cannot be one: 6991 stays 6991, while 65536 and the -1 of a
// failed listener both become 0, which handleMessage takes as no port.
std::uint16_t portOf(FMessage& message, const char* name)
{
    const std::int64_t port = message.getInt(name);
    return port > 0 && port <= 0xFFFF ? static_cast<std::uint16_t>(port) : 0;
}

std::string machineName()
{
    // The buffer is zeroed and its last byte withheld from the call, so the name ends in a null
    // even if it was cut short.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    std::string upper(name);
    // The character goes through unsigned char because toupper is undefined for negative values
    // other than EOF.
    std::transform(upper.begin(), upper.end(), upper.begin(),
        [](unsigned char character) { return static_cast<char>(std::toupper(character)); });
    return upper;
}

} // namespace

NMessenger* globalNetMessenger()
{
    return s_global.load();
}

NMessenger::NMessenger()
    : NMessenger(Endpoints {})
{ }

NMessenger::NMessenger(const Endpoints& endpoints)
    : m_endpoints(endpoints)
    , m_peers(std::make_shared<Net::detail::PeerTable>())
{
    NMessenger* none = nullptr;
    // Succeeds for a messenger made while the slot is empty; one made later leaves the slot and
    // the forwarder alone.
    const bool global = s_global.compare_exchange_strong(none, this);
    if (FMessenger* messenger = globalMessenger()) {
        m_receiverRegistered = messenger->addReceiver(kReceiverName, this);
        m_groupId = messenger->newGroup();
        // Joining its own group is what brings the presence messages to handleMessage.
        static_cast<void>(messenger->addToGroup(m_groupId, this)); // the group was just made
        if (global)
            messenger->setForwarder(this);
    }
}

NMessenger::~NMessenger()
{
    // Comes first because both threads hold a reference to this object and must be joined before
    // its members go.
    stop();
    setTickSource({});
    FMessenger* messenger = globalMessenger();
    NMessenger* self = this;
    // Clears the slot if this object holds it, so that a second messenger going away does not
    // unseat the process's one.
    if (s_global.compare_exchange_strong(self, nullptr) && messenger)
        messenger->setForwarder(nullptr);
    m_peers->clear();
    if (messenger && m_groupId != 0)
        messenger->deleteGroup(m_groupId);
    if (m_nameServer)
        m_nameServer->terminate();
}

bool NMessenger::start(bool resolveName)
{
    // The receiver object doubles as the sign of being started; endThreads resets it, which lets a
    // stopped messenger start again.
    if (m_messageReceiver)
        return getStatus() > 0;
    // Clears the status of an earlier run, or the wait below could return its old port at once.
    setStatus(0);
    if (resolveName) {
        std::string address;
        std::string name;
        if (resolveHostAddress(getName(), address) && !reverseLookup(address, name))
            NStream::setReverseLookupAllowed(false);
    }
    // The constructor registers the name already; this serves a start after stop, which gave it
    // up, or a registration that failed then.
    if (!m_receiverRegistered)
        if (FMessenger* messenger = globalMessenger())
            m_receiverRegistered = messenger->addReceiver(kReceiverName, this);
    m_messageReceiver = std::make_unique<NMessageRecvThread>(*this);
    m_broadcastReceiver = std::make_unique<NBroadcastRecvThread>(*this);
    // With no thread to report a status, it is set here; otherwise waitForStatus would block for
    // ever.
    if (m_messageReceiver->start() != 0)
        setStatus(NMessageRecvThread::kListenFailed);
    // Presence is optional: without this thread the messenger still receives and sends, so the
    // result rests on the message receiver alone.
    if (m_broadcastReceiver->start() != 0)
        m_broadcastReceiver.reset();
    return waitForStatus() > 0;
}

void NMessenger::stop()
{
    endThreads();
    if (m_receiverRegistered)
        if (FMessenger* messenger = globalMessenger())
            messenger->removeReceiver(kReceiverName);
    m_receiverRegistered = false;
}

void NMessenger::endThreads()
{
    // The broadcast receiver waits for the status; the message receiver sets it.
    if (m_broadcastReceiver) {
        m_broadcastReceiver->stop();
        static_cast<void>(m_broadcastReceiver->join()); // joined from the owner's thread: true
        m_broadcastReceiver.reset();
    }
    if (m_messageReceiver) {
        m_messageReceiver->stop();
        static_cast<void>(m_messageReceiver->join()); // joined from the owner's thread: true
        m_messageReceiver.reset();
    }
}

std::int32_t NMessenger::getStatus() const
{
    std::lock_guard lock(m_statusMutex);
    return m_status;
}

void NMessenger::setStatus(std::int32_t status)
{
    std::lock_guard lock(m_statusMutex);
    m_status = status;
    m_statusKnown.notify_all();
}

std::int32_t NMessenger::waitForStatus() const
{
    std::unique_lock lock(m_statusMutex);
    // The predicate covers a status set before the wait began as well as spurious wake-ups.
    m_statusKnown.wait(lock, [this] { return m_status != 0; });
    return m_status;
}

std::string NMessenger::getName()
{
    std::lock_guard lock(m_nameMutex);
    // Looked up on first use and kept; a failed look-up leaves the name empty, so the next call
    // tries again.
    if (m_name.empty())
        m_name = machineName();
    return m_name;
}

bool NMessenger::addListener(CmObject* listener)
{
    FMessenger* messenger = globalMessenger();
    return messenger && messenger->addToGroup(m_groupId, listener);
}

bool NMessenger::removeListener(CmObject* listener)
{
    FMessenger* messenger = globalMessenger();
    return messenger && messenger->removeFromGroup(m_groupId, listener);
}

void NMessenger::setTickSource(IPtr<NTickSource> tickSource)
{
    // The one replaced is released after the lock.
    std::lock_guard lock(m_tickSourceMutex);
    std::swap(m_tickSource, tickSource);
}

IPtr<NTickSource> NMessenger::getTickSource() const
{
    std::lock_guard lock(m_tickSourceMutex);
    return m_tickSource;
}

void NMessenger::addPeer(const std::string& address, std::uint16_t port)
{
    static_cast<void>(m_peers->add(address, port)); // listed already: nothing to do
}

void NMessenger::removePeer(const std::string& address, std::uint16_t port)
{
    static_cast<void>(m_peers->remove(address, port)); // not listed: nothing to do
}

std::vector<std::string> NMessenger::getPeers() const
{
    std::vector<std::string> texts;
    // Works on a snapshot, since delivery threads may remove unreachable peers from the shared
    // table meanwhile.
    for (const IPtr<FUrl>& peer : m_peers->snapshot())
        texts.push_back(peer->toText());
    return texts;
}

void NMessenger::sendImportantMessage(const std::string& receiverName, FMessage& message)
{
    for (const IPtr<FUrl>& peer : m_peers->snapshot())
        static_cast<void>(sendMessageTo(*peer, receiverName, message)); // fire and forget
}

bool NMessenger::sendMessageTo(const FUrl& url, const std::string& receiverName, FMessage& message)
{
    // The caller's URL is const, so the handler is sought on a copy. This rejects an unusable
    // scheme before a thread is made; the delivery looks up a handler again on its own copy.
    FUrl peer(url);
    if (!peer.findHandler())
        return false;
    // The work belongs to launch from here on, even when it returns false, so it must not be
    // deleted here.
    return NImportantMessageThread::launch(
        new NetMessageWork(peer, IPtr<FMessage>(&message), receiverName, m_peers, getTickSource()));
}

void NMessenger::lookupHostName(const std::string& address, CmObject* requester)
{
    if (!requester)
        return;
    // The worker thread is made at the first look-up and serves the later ones too.
    if (!m_nameServer)
        m_nameServer = new FWorkerThread("Name Server", kNameServerPriority);
    auto* work = new NetNameWork(address, requester);
    // A refused job is still owned here.
    if (!m_nameServer->addJob(work, nullptr))
        delete work;
}

// Returns false for messages of other kinds. A presence message without a usable address or port
// is still answered with true, but changes nothing.
bool NMessenger::handleMessage(IMessage2& received)
{
    auto* message = dynamic_cast<FMessage*>(&received);
    if (!message)
        return false;
    const bool available = message->isMessageID("kNetAvailableMessage");
    const bool bye = message->isMessageID("kNetByeByeMessage");
    const bool hallo = message->isMessageID("kSendHalloMsg");
    if (!available && !bye && !hallo)
        return false;
    const std::string address = textOf(*message, "kMsgRemoteIPAddr");
    if (address.empty())
        return true;
    if (hallo) {
        // The listening port travels inside the message because "kMsgRemotePort" holds the sending
        // end of the TCP connection, not the port the peer listens on.
        if (const std::uint16_t port = portOf(*message, "msgPort"))
            addPeer(address, port);
        return true;
    }
    const std::uint16_t port = portOf(*message, "kMsgRemotePort");
    if (port == 0)
        return true;
    if (bye) {
        removePeer(address, port);
        return true;
    }
    addPeer(address, port);
    auto reply = makeObject<FMessage>("kSendHalloMsg");
    // Tells the peer where to reach this machine: with status 6991 it lists this address at 6991,
    // while -1 is turned into 0 by its portOf and not listed.
    reply->setInt("msgPort", getStatus());
    static_cast<void>(
        sendMessageTo(FUrl("duomp", address, port, std::string()), kReceiverName, *reply)); // fire and forget
    return true;
}

void NMessenger::forward(const char* receiverName, FMessage& message)
{
    // Posts handed over by the process's messenger go to every listed peer, by the same path as a
    // direct send.
    sendImportantMessage(receiverName, message);
}
