/*
 * Turns WebSocket clients of the HTTP server into nodes of the node manager. An upgrade passes
 * chooseProtocol and acceptClient; a message then goes from messageReceived, usually through a
 * pool work, to processMessage, which reads a hello from a client without a node and otherwise
 * hands the text to the node. Joining and leaving the node manager is posted to handleMessage,
 * except that stop removes the nodes directly. m_nodesLock guards the node and client lists and
 * the upgrade handler; m_stopped is checked again under it, so that late events add nothing to a
 * stopped binding.
 */
#include "remote/bindings/WebSocketBinding.h"

#include "attributes/FAttributes.h"
#include "net/discovery/NNetworkServiceDescription.h"
#include "net/http/MultiThreadedServer.h"
#include "net/websocket/Client.h"
#include "net/websocket/HIXIE_76.h"
#include "net/websocket/HYBI_17.h"
#include "net/websocket/Message.h"
#include "net/websocket/RequestHandlerImpl.h"
#include "objects/IMessage2.h"
#include "remote/json/JsonWriter.h"
#include "remote/node/LocalNode.h"
#include "remote/node/NodeManager.h"
#include "remote/websocket/CallMessages.h"
#include "remote/websocket/WebSocketNode.h"
#include "services/messages/FMessage.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"
#include "services/workers/FWorkClass.h"

#include <algorithm>
#include <cstring>
#include <mutex>

const MetaClass Remote::WebSocketBinding::kMetaClass(
    "WebSocketBinding", &createCmObject<Remote::WebSocketBinding>, nullptr, &Remote::HttpBinding::kMetaClass);

namespace {

// One received message processed on the server's pool.
class WebSocketMessageWork : public FWorkClass {
public:
    // Holds a reference to both the message and the binding, since the work may run after
    // messageReceived has returned.
    WebSocketMessageWork(HTTP::WebSocket::Message* message, Remote::WebSocketBinding* binding)
        : m_message(message)
        , m_binding(binding)
    { }
    void doWork(void* /*data*/) override { m_binding->processMessage(*m_message); }
    void finished() override { delete this; }

private:
    IPtr<HTTP::WebSocket::Message> m_message;
    IPtr<Remote::WebSocketBinding> m_binding;
};

// The client's attribute is the only link from a connection to its node. The result carries no
// reference of its own, so a caller that goes on using the node takes one. Null when the client
// has no node.
Remote::WebSocketNode* nodeOf(HTTP::WebSocket::Client& client)
{
    IPtr<FUnknown> held = client.getAttribute(Remote::WebSocketBinding::kNodeAttribute);
    return castObject<Remote::WebSocketNode>(held.get());
}

// Hands a node event to the target's handleMessage. The message shares ownership of the node,
// which may already have left m_nodes on delivery. Duplicates are allowed because events with the
// same ID can concern different nodes. Without a messenger the event is dropped.
void post(CmObject* target, const char* id, CmObject* node)
{
    FMessenger* messenger = globalMessenger();
    if (!messenger)
        return;
    auto message = makeObject<FMessage>(id);
    message->setObject("node", node, Ownership::Share);
    messenger->post(target, message, FMessenger::Duplicates::Allowed, 0);
}

} // namespace

void Remote::linkWebSocketBinding() { }

Remote::WebSocketBinding::WebSocketBinding() = default;

Remote::WebSocketBinding::~WebSocketBinding()
{
    // Stopping comes first; after it, messages still queued for this object are withdrawn, because
    // their target is about to vanish.
    stop();
    if (FMessenger* messenger = globalMessenger())
        messenger->cancel(this);
}

ResultCode Remote::WebSocketBinding::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<HTTP::WebSocket::Listener>(this, iid, object)
        || answerQuery<HTTP::WebSocket::ProtocolChooser>(this, iid, object))
        return kResultOk;
    return HttpBinding::queryInterface(iid, object);
}

// The copy is a fresh, unstarted binding: listener, nodes and clients stay with this one.
IPtr<CmObject> Remote::WebSocketBinding::clone() const
{
    return makeObject<WebSocketBinding>();
}

bool Remote::WebSocketBinding::start(IProtocolListener* listener)
{
    if (!HttpBinding::start(listener))
        return false;
    IPtr<HTTP::MultiThreadedServer> server = getServer();
    if (!server)
        return false;
    // A web client's first calls go to the remote factory by its fixed object ID.
    if (LocalNode* local = LocalNode::instance())
        static_cast<void>(local->getRemoteFactory()); // made and published on first use
    // Cleared before the listener is added, because acceptClient refuses every client while the
    // flag is set.
    m_stopped.store(false);
    IPtr<HTTP::WebSocket::RequestHandler> upgrade = HTTP::WebSocket::RequestHandlerImpl::instance();
    // The process's handler outlives the binding: its protocols are given once, version 13 first.
    static std::once_flag protocolsGiven;
    std::call_once(protocolsGiven, [&] {
        upgrade->addProtocolHandler(makeObject<HTTP::WebSocket::HYBI_17>().get());
        upgrade->addProtocolHandler(makeObject<HTTP::WebSocket::HIXIE_76>().get());
    });
    // Listening starts before the server gets the handler, so the first upgrade already finds this
    // binding.
    upgrade->addListener(this);
    // After the binding's own POST handler.
    server->addRequestHandler(upgrade.get());
    static_cast<void>(server->getDescription().setTextRecord(kWebSocketSupportKey, "true")); // a new record
    std::lock_guard locked(m_nodesLock);
    m_upgradeHandler = upgrade;
    return true;
}

void Remote::WebSocketBinding::stop()
{
    // Set before the lock is taken: acceptClient, readHello and detachNode look at the flag again
    // under m_nodesLock, so each has either finished its change before the lists are read below or
    // sees the stop and changes nothing. The destructor may run all this a second time; the
    // handler is then null and the client list empty.
    m_stopped.store(true);
    IPtr<HTTP::WebSocket::RequestHandler> upgrade;
    std::vector<IPtr<WebSocketNode>> nodes;
    std::vector<IPtr<HTTP::WebSocket::Client>> clients;
    {
        std::lock_guard locked(m_nodesLock);
        upgrade = std::move(m_upgradeHandler);
        m_upgradeHandler = nullptr;
        nodes = m_nodes; // the list itself is kept
        clients.swap(m_clients);
    }
    // New upgrades are cut off before the existing clients are closed. The listener must go too,
    // as the handler serves the whole process and would keep reporting to this binding.
    if (upgrade) {
        if (IPtr<HTTP::MultiThreadedServer> server = getServer())
            server->removeRequestHandler(upgrade.get());
        upgrade->removeListener(this);
    }
    // The client is fetched before detachClient parts it from the node. It is often in m_clients
    // as well and then gets closed twice below, which is why those results are ignored.
    for (const IPtr<WebSocketNode>& node : nodes) {
        if (IPtr<HTTP::WebSocket::Client> client = node->getClient())
            clients.push_back(client);
        node->detachClient();
    }
    // Only this binding's clients: the upgrade handler serves the whole process. A client keeps
    // the server that accepted it; let go of it here, so that the server ends on this thread and
    // never on the input thread that removes the client later.
    for (const IPtr<HTTP::WebSocket::Client>& client : clients) {
        static_cast<void>(client->close()); // 0 either way
        static_cast<void>(client->setAttribute(kNodeAttribute, nullptr)); // 1: it had no node
        static_cast<void>(client->setAttribute(HTTP::WebSocket::RequestHandlerImpl::kServerAttribute, nullptr));
    }
    // Closing the clients posts no removals, because detachNode returns at once when stopped. The
    // nodes are therefore taken out of the manager here.
    NodeManager* manager = NodeManager::current();
    for (const IPtr<WebSocketNode>& node : nodes)
        if (manager)
            static_cast<void>(manager->removeNode(node.get())); // false: removed already
    // The base goes last, since getServer above still needs its server.
    HttpBinding::stop();
}

std::vector<IPtr<Remote::WebSocketNode>> Remote::WebSocketBinding::getNodes() const
{
    std::lock_guard locked(m_nodesLock);
    return m_nodes;
}

// Takes the first exact match in the client's order and skips null entries. An offer of "chat",
// "duvevi" gives 1; "Duvevi" alone gives kNoChoice.
std::int32_t Remote::WebSocketBinding::chooseProtocol(
    const char* /*path*/, const char* const* offered, std::int32_t count)
{
    for (std::int32_t index = 0; index < count; ++index)
        if (offered[index] && std::strcmp(offered[index], kProtocol) == 0)
            return index;
    return kNoChoice;
}

std::int32_t Remote::WebSocketBinding::acceptClient(HTTP::WebSocket::Client* client)
{
    // The offer was split into trimmed pieces and "duvevi" chosen when one of them named it.
    if (!client || m_stopped.load() || std::strcmp(client->getProtocol(), kProtocol) != 0)
        return 1;
    std::lock_guard locked(m_nodesLock);
    // stop may have emptied m_clients between the first test and the lock; a client added now
    // would never be closed by it.
    if (m_stopped.load())
        return 1;
    m_clients.emplace_back(client);
    return kAccept;
}

void Remote::WebSocketBinding::messageReceived(HTTP::WebSocket::Message* message)
{
    if (!message || m_stopped.load())
        return;
    // The server that accepted the client runs its work.
    IPtr<HTTP::WebSocket::Client> client = message->getClient();
    IPtr<FUnknown> accepted
        = client ? client->getAttribute(HTTP::WebSocket::RequestHandlerImpl::kServerAttribute) : nullptr;
    if (IPtr<HTTP::MultiThreadedServer> server(castObject<HTTP::MultiThreadedServer>(accepted.get())); server) {
        auto* work = new WebSocketMessageWork(message, this);
        if (server->addWork(work))
            return;
        // A refused work never reaches finished, so it is deleted here.
        delete work;
    }
    // Without an accepting server, or when its pool refuses the work, the message is processed on
    // the calling thread instead of being lost.
    processMessage(*message);
}

void Remote::WebSocketBinding::processMessage(HTTP::WebSocket::Message& message)
{
    if (message.getType() != HTTP::WebSocket::Message::kText || !message.getText())
        return;
    IPtr<HTTP::WebSocket::Client> client = message.getClient();
    if (!client)
        return;
    // The size counts the terminating zero.
    const std::int64_t size = message.getSize();
    // A five-character text has size 6 and so length 5. Size 0 gives length 0 rather than wrapping
    // round to a huge unsigned value.
    const std::size_t length = size > 0 ? static_cast<std::size_t>(size - 1) : 0;
    // Having a node decides how a text is read. A client whose node was replaced has none, so its
    // next text is taken as a hello again.
    if (IPtr<WebSocketNode> node(nodeOf(*client)); node) {
        if (!node->receive(message.getText(), length))
            static_cast<void>(client->close()); // 0 either way
        return;
    }
    readHello(*client, message.getText(), length);
}

void Remote::WebSocketBinding::readHello(HTTP::WebSocket::Client& client, const char* text, std::size_t size)
{
    ClientHello hello;
    if (!readClientHello(text, size, hello)) {
        static_cast<void>(client.close());
        return;
    }
    NodeManager* manager = NodeManager::current();
    if (manager) {
        // A newer connection of the same node: the older one keeps its socket but loses its node.
        IPtr<Node> existing = manager->findNode(hello.nodeID);
        // Done before m_nodesLock is taken below, because detachNode locks the same non-recursive
        // mutex. The older node's removal is thus posted ahead of the new node's arrival. An
        // existing node of another class is left alone.
        if (auto* older = castObject<WebSocketNode>(static_cast<FObject*>(existing.get())))
            if (IPtr<HTTP::WebSocket::Client> olderClient = older->getClient())
                detachNode(*olderClient, false);
    }
    const char* peer = client.getPeerAddress();
    IPtr<WebSocketNode> node;
    {
        std::lock_guard locked(m_nodesLock);
        // Two texts of one client can be processed at the same time, both finding no node. The one
        // that gets the lock second sees the node here and is dropped, so a client never gets two
        // nodes.
        if (m_stopped.load() || nodeOf(client))
            return;
        node = makeObject<WebSocketNode>(&client, hello.nodeID, hello.name, peer ? std::string(peer) : std::string());
        m_nodes.push_back(node);
        static_cast<void>(client.setAttribute(kNodeAttribute, static_cast<FObject*>(node.get()))); // 0: new
    }
    post(this, kMsgNewConnection, node.get());
}

void Remote::WebSocketBinding::clientClosed(HTTP::WebSocket::Client* client)
{
    if (client)
        detachNode(*client, true);
}

void Remote::WebSocketBinding::detachNode(HTTP::WebSocket::Client& client, bool closed)
{
    if (m_stopped.load())
        return;
    IPtr<WebSocketNode> node;
    {
        std::lock_guard locked(m_nodesLock);
        if (m_stopped.load())
            return;
        // Comes before the node test, so that a client that closes without ever having sent a
        // hello is forgotten too.
        if (closed)
            m_clients.erase(std::remove_if(m_clients.begin(), m_clients.end(),
                                [&](const IPtr<HTTP::WebSocket::Client>& kept) { return kept.get() == &client; }),
                m_clients.end());
        node = nodeOf(client);
        if (!node)
            return;
        m_nodes.erase(std::remove(m_nodes.begin(), m_nodes.end(), node), m_nodes.end());
        static_cast<void>(client.setAttribute(kNodeAttribute, nullptr)); // 0: removed
    }
    // Parted from its client before the removal is handled, so a "new connection" message still
    // waiting finds no client and does not add the node.
    node->detachClient();
    post(this, kMsgConnectionClosed, node.get());
}

// Answers true for both of its own messages even when the node or manager is missing, as there is
// nothing left for the base to do; other IDs go to HttpBinding.
bool Remote::WebSocketBinding::handleMessage(IMessage2& message)
{
    const bool opened = message.isMessageID(kMsgNewConnection);
    if (!opened && !message.isMessageID(kMsgConnectionClosed))
        return HttpBinding::handleMessage(message);
    auto* node = castObject<WebSocketNode>(message.getUnknown("node"));
    NodeManager* manager = NodeManager::current();
    if (!node || !manager)
        return true;
    if (!opened) {
        static_cast<void>(manager->removeNode(node)); // false: never added or removed already
        return true;
    }
    // A connection lost before this message arrived leaves the node without a client. It is not
    // added, and the later removal then finds nothing.
    IPtr<HTTP::WebSocket::Client> client = node->getClient();
    if (!client)
        return true;
    auto hello = makeObject<FAttributes>();
    if (!makeHello(*hello)) {
        static_cast<void>(client->close()); // a client that got no hello never becomes a node
        return true;
    }
    // Added whether or not the hello could be sent: a closed connection removes it again.
    static_cast<void>(JSON::sendObject(*hello, *client));
    static_cast<void>(manager->addNode(node));
    return true;
}
