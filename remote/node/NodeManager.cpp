/*
 * Keeps the table of connected peers in step with the ports a protocol binding opens and closes,
 * and runs the calls those peers send. An opened port becomes a node that is connected, entered
 * and announced; a closed port leads to the reverse through removeNode. Incoming calls pass the
 * sender check, then the hook, and only then reach their target. The shutdown flag is set under
 * the exclusive node lock and tested again under it before a node is entered, so the table stays
 * empty once shutDown has emptied it. Binding name and time-out path live outside the manager, so
 * they must be set before it is made.
 */
#include "remote/node/NodeManager.h"

#include "core/base/Singleton.h"
#include "platform/CaughtFailures.h"
#include "remote/binary/BinaryCallRecord.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/node/LocalNode.h"
#include "remote/objects/Object.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

const MetaClass Remote::NodeManager::kMetaClass("NodeManager", nullptr, nullptr, &CmObject::kMetaClass);

namespace {

// The settings the next manager starts with.
struct ManagerSettings {
    std::mutex lock;
    std::string bindingClassName;
    std::string timeOutFile = Remote::NodeManager::kDefaultTimeOutFile;
};
std::atomic<ManagerSettings*> s_settings;

// The first whole number in the text (a '-' right before its digits makes it negative); false
// when there is none or it does not fit 32 bits.
bool scanFirstInt32(const std::string& text, std::int32_t& value)
{
    // Text before the first digit is skipped: "wait 20000 ms" gives 20000 and "-5" gives -5, but
    // "- 5" gives 5 because the sign must touch the digit.
    const std::size_t digit = text.find_first_of("0123456789");
    if (digit == std::string::npos)
        return false;
    const bool negative = digit > 0 && text[digit - 1] == '-';
    std::int64_t number = 0;
    for (std::size_t at = digit; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        number = number * 10 + (text[at] - '0');
        // Checking after each digit keeps the 64-bit number from overflowing on long input. The
        // limit is one above INT32_MAX because the sign comes later: 2147483648 passes here,
        // becomes INT32_MIN with a minus, and is refused by the range test below without one.
        if (number > std::int64_t(INT32_MAX) + 1)
            return false;
    }
    if (negative)
        number = -number;
    if (number > INT32_MAX || number < INT32_MIN)
        return false;
    value = static_cast<std::int32_t>(number);
    return true;
}

// The host part of "host:port" (the whole text when there is no colon).
std::string hostOf(const std::string& address)
{
    // Searches from the end, so only the part after the last colon is cut: "a:b:80" gives "a:b".
    const std::size_t colon = address.rfind(':');
    return colon == std::string::npos ? address : address.substr(0, colon);
}

} // namespace

Remote::NodeManager* Remote::NodeManager::instance()
{
    NodeManager* manager = singletonInstance(s_instance, true, [] { return new NodeManager(); });
    if (manager && !manager->m_started) {
        // Set before start runs, so that a call to instance() from within start returns the
        // manager instead of starting it again.
        manager->m_started = true; // the first use is on the main thread, at initialize
        manager->start();
    }
    return manager;
}

Remote::NodeManager* Remote::NodeManager::current()
{
    return s_instance.load();
}

void Remote::NodeManager::terminate()
{
    // The exchange comes first, so current() already returns null while the shutdown runs, and a
    // second terminate finds no manager to release. The local node must go last: disconnecting the
    // nodes withdraws their objects through it.
    if (NodeManager* manager = s_instance.exchange(nullptr)) {
        manager->shutDown();
        manager->release();
    }
    LocalNode::deleteInstance();
}

void Remote::NodeManager::setBindingClassName(const char* name)
{
    if (ManagerSettings* settings = processObject(s_settings)) {
        std::lock_guard locked(settings->lock);
        settings->bindingClassName = name ? name : "";
    }
}

std::string Remote::NodeManager::getBindingClassName()
{
    ManagerSettings* settings = processObject(s_settings);
    if (!settings)
        return {};
    std::lock_guard locked(settings->lock);
    return settings->bindingClassName;
}

void Remote::NodeManager::setTimeOutFilePath(const char* path)
{
    if (ManagerSettings* settings = processObject(s_settings)) {
        std::lock_guard locked(settings->lock);
        // A null path restores the default file.
        settings->timeOutFile = path ? path : kDefaultTimeOutFile;
    }
}

std::string Remote::NodeManager::getTimeOutFilePath()
{
    ManagerSettings* settings = processObject(s_settings);
    if (!settings)
        return kDefaultTimeOutFile;
    std::lock_guard locked(settings->lock);
    return settings->timeOutFile;
}

std::int32_t Remote::NodeManager::readTimeOutFile(const char* path)
{
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return kDefaultCallTimeoutMs;
    // The first line only, and only so much of it: the number stands at its start.
    std::string line;
    // The byte is kept as an int so that EOF stays distinct from a byte of value 255. An empty
    // first line leaves no number, so the default applies, as it does for "0" or "-5".
    for (int byte = 0; line.size() < 256 && (byte = std::fgetc(file)) != EOF && byte != '\n' && byte != '\r';)
        line.push_back(static_cast<char>(byte));
    std::fclose(file);
    std::int32_t value = 0;
    if (!scanFirstInt32(line, value) || value <= 0)
        return kDefaultCallTimeoutMs;
    return value;
}

Remote::NodeManager::NodeManager()
{
    // Read once per manager; a file changed later has no effect on this one, only setCallTimeout
    // does.
    m_callTimeoutMs.store(readTimeOutFile(getTimeOutFilePath().c_str()));
}

Remote::NodeManager::~NodeManager()
{
    // Returns at once after terminate, because the flag is already set; it does the work for a
    // manager destroyed another way.
    shutDown();
}

void Remote::NodeManager::start()
{
    LocalNode* local = LocalNode::instance();
    if (!local)
        return;
    // The directory and the attributes are in place before the binding starts, since the binding
    // is handed this listener and may ask for the attributes or report ports from then on.
    installNodeDirectory(this);
    char id[33] = {};
    local->getNodeID().toString(id);
    m_attributes.set(TextAttributes::kName, local->getName());
    m_attributes.set(TextAttributes::kUniqueID, id);
    IPtr<ProtocolHandler> binding = ProtocolHandler::create(getBindingClassName().c_str());
    if (!binding || !binding->start(this))
        return; // without transport: no peer is found and no call arrives
    // Stored only after a successful start, so getBinding never returns a binding that failed to
    // start.
    std::lock_guard locked(m_settingsLock);
    m_binding = binding;
}

void Remote::NodeManager::shutDown()
{
    std::vector<IPtr<Node>> nodes;
    {
        std::unique_lock locked(m_nodeLock);
        if (m_shutDown.exchange(true))
            return;
        nodes.swap(m_nodes);
    }
    // Called after the node lock is released: a lookup takes the directory slot's lock first and
    // the node lock second, so holding the node lock here could deadlock.
    uninstallNodeDirectory(this);
    for (const IPtr<Node>& node : nodes) {
        {
            std::lock_guard told(m_listenerLock);
            for (INodeListener* listener : listeners())
                listener->nodeDisconnected(node.get());
        }
        node->setPort(nullptr);
        node->disconnect();
    }
    nodes.clear();
    IPtr<ProtocolHandler> binding;
    {
        std::lock_guard locked(m_settingsLock);
        binding = std::move(m_binding);
        m_binding = nullptr;
    }
    // Stopped without the settings lock, so threads asking for the binding or the time-out
    // callback meanwhile do not wait for the stop.
    if (binding)
        binding->stop();
}

IPtr<Remote::ProtocolHandler> Remote::NodeManager::getBinding() const
{
    std::lock_guard locked(m_settingsLock);
    return m_binding;
}

void Remote::NodeManager::setTimeOutCallback(IRemoteCallTimeOutCallback* callback)
{
    std::lock_guard locked(m_settingsLock);
    m_timeOutCallback = callback;
}

IPtr<Remote::IRemoteCallTimeOutCallback> Remote::NodeManager::getTimeOutCallback() const
{
    std::lock_guard locked(m_settingsLock);
    return m_timeOutCallback;
}

void Remote::NodeManager::addNodeListener(INodeListener* listener)
{
    if (!listener)
        return;
    std::lock_guard locked(m_listenerLock);
    m_listeners.push_back(listener);
}

void Remote::NodeManager::removeNodeListener(INodeListener* listener)
{
    std::lock_guard locked(m_listenerLock);
    // Takes out one entry only. A listener added twice is told twice and needs two removals.
    auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (found != m_listeners.end())
        m_listeners.erase(found);
}

std::vector<Remote::INodeListener*> Remote::NodeManager::listeners()
{
    std::lock_guard locked(m_listenerLock);
    // Hands out a copy, so a listener that adds or removes listeners while being told does not
    // disturb the loop that is telling it; the change counts from the next notice on.
    return m_listeners;
}

IPtr<Remote::Node> Remote::NodeManager::findNode(const FUID& nodeID)
{
    std::shared_lock locked(m_nodeLock);
    if (m_shutDown.load())
        return {};
    // Since addNode refuses only the same node object, two entries can carry one ID; the earliest
    // one not marked disconnected wins.
    for (const IPtr<Node>& node : m_nodes)
        if (node->getNodeID() == nodeID && !node->isDisconnected())
            return node;
    return {};
}

std::vector<IPtr<Remote::Node>> Remote::NodeManager::getNodes() const
{
    std::shared_lock locked(m_nodeLock);
    return m_nodes;
}

bool Remote::NodeManager::addNode(Node* node)
{
    if (!node)
        return false;
    IPtr<Node> kept(node);
    {
        std::shared_lock locked(m_nodeLock);
        if (m_shutDown.load()
            || std::any_of(m_nodes.begin(), m_nodes.end(), [&](const IPtr<Node>& entered) { return entered == kept; }))
            return false;
    }
    // A node whose factory cannot be had is still entered: its disconnect then does nothing.
    static_cast<void>(node->connect());
    {
        std::unique_lock locked(m_nodeLock);
        if (!m_shutDown.load() && std::none_of(m_nodes.begin(), m_nodes.end(), [&](const IPtr<Node>& entered) {
                return entered == kept;
            })) {
            m_nodes.push_back(kept);
            // The table holds its own reference by now; the emptied pointer marks the node as
            // entered for the test below.
            kept = nullptr;
        }
    }
    if (kept) {
        kept->disconnect(); // shut down meanwhile
        return false;
    }
    // Told after the entry and without the node lock, so a listener can already find the node, or
    // remove it.
    std::lock_guard told(m_listenerLock);
    for (INodeListener* listener : listeners())
        listener->nodeConnected(node);
    return true;
}

bool Remote::NodeManager::removeNode(Node* node)
{
    if (!node || node->isDisconnected())
        return false;
    IPtr<Node> kept;
    {
        std::unique_lock locked(m_nodeLock);
        if (m_shutDown.load())
            return false;
        auto found = std::find_if(
            m_nodes.begin(), m_nodes.end(), [&](const IPtr<Node>& entered) { return entered.get() == node; });
        if (found == m_nodes.end())
            return false;
        // Whoever takes the entry out under the exclusive lock does the rest; a second caller no
        // longer finds it. The moved reference keeps the node alive until the method ends.
        kept = std::move(*found);
        m_nodes.erase(found);
    }
    {
        std::lock_guard told(m_listenerLock);
        for (INodeListener* listener : listeners())
            listener->nodeDisconnected(node);
    }
    // Listeners have heard by now, while the port was still there. Dropping it before disconnect
    // means that Node::send finds no port during the withdrawal and nothing more goes out.
    kept->setPort(nullptr);
    kept->disconnect();
    return true;
}

void Remote::NodeManager::portOpened(ProtocolPort* port)
{
    if (!port || m_shutDown.load())
        return;
    // Only a real ID of another node: never empty, all zero, malformed or this node's own.
    FUID id;
    if (!id.fromString(port->getAttributes().get(TextAttributes::kUniqueID).c_str()) || !id.isValid())
        return;
    if (LocalNode* local = LocalNode::instance(); !local || id == FUID(local->getNodeID()))
        return;
    // The table's reference keeps the node after this one ends; a refused node is let go here.
    auto node = makeObject<Node>(port);
    static_cast<void>(addNode(node.get())); // refused once shut down
}

void Remote::NodeManager::portClosed(ProtocolPort* port)
{
    if (!port)
        return;
    IPtr<Node> found;
    {
        std::shared_lock locked(m_nodeLock);
        if (m_shutDown.load())
            return;
        for (const IPtr<Node>& node : m_nodes)
            if (node->getPort().get() == port) {
                found = node;
                break;
            }
    }
    // Called after the shared lock is released, because removeNode takes the same lock exclusively
    // and a thread cannot do that while it still holds it shared.
    if (found)
        static_cast<void>(removeNode(found.get()));
}

bool Remote::NodeManager::isConnectedSender(const CmUID& sender, const char* peerHost)
{
    if (!sender.isValid() || !peerHost)
        return false;
    IPtr<Node> node = findNode(sender);
    // The ID alone is not enough. The host is compared as exact text without its port: a node at
    // "host:80" matches the peer "host", but not "HOST" or "host:80".
    return node && hostOf(node->getAddress()) == peerHost;
}

Remote::DispatchResult Remote::NodeManager::handleCall(FStream& request, FStream& reply, const char* peerHost)
{
    BinaryCallRecord::IncomingCall call;
    const DispatchResult read = BinaryCallRecord::readCall(
        request, call, [&](const CmUID& sender) { return isConnectedSender(sender, peerHost); });
    if (read != kDispatchOk)
        return read;
    // Loaded once, so the test and the call use the same hook even if it is replaced meanwhile.
    if (ISendReceiveHook* hook = m_hook.load();
        hook && !hook->acceptCall(call.target.get(), *call.message, call.sender))
        return kDispatchNotHandled;
    DispatchResult result = kDispatchFailed;
    {
        const DispatchMessage::CurrentScope current(*call.message);
        result = call.target->invoke(*call.message);
    }
    // A reply is written only after success, which matches Node::send: it reads one only for
    // kDispatchOk and a wanted reply. If the writing fails, the caller gets kDispatchFailed
    // although the target has already run.
    if (result == kDispatchOk && call.message->isReplyWanted() && !BinaryCallRecord::writeReply(reply, *call.message))
        return kDispatchFailed;
    return result;
}
