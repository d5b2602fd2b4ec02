#pragma once

#include "core/base/IPtr.h"
#include "net/websocket/Listener.h"
#include "net/websocket/ProtocolChooser.h"
#include "remote/bindings/HttpBinding.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace HTTP::WebSocket {
class Client;
class Message;
class RequestHandler;
} // namespace HTTP::WebSocket

namespace Remote {

class WebSocketNode;

// The HTTP binding that also serves web clients: WebSocket upgrades on the same server, of the
// sub-protocol "duvevi" (chosen from the client's offer, exactly and case-sensitively), become
// nodes once the client's hello was read. The DNS-SD text record "WebSocketSupport" is "true".
//
// A client's first text is its hello (node ID and name on two lines); a bad hello closes the
// connection. The node is added to the node manager on the main thread after the server hello
// ({"uid": this node's ID, "name": this node's name}) went out. A second hello with the ID of a
// connected client's node detaches the older node (its connection stays, without a node). Every
// later text runs on the server's workers; a text the node refuses closes the connection, and a
// closed connection removes its node.
//
// Threads: start, stop and the posted messages on the main thread; acceptClient on the upgrade's
// worker; messageReceived and clientClosed on the WebSocket layer's input thread.
class WebSocketBinding : public HttpBinding, public HTTP::WebSocket::Listener, public HTTP::WebSocket::ProtocolChooser {
    DECLARE_CMOBJECT_CLASS(WebSocketBinding, HttpBinding, "WebSocketBinding")
    DECLARE_FOBJECT_REFCOUNT(HttpBinding)

    static constexpr const char* kProtocol = "duvevi";
    static constexpr const char* kWebSocketSupportKey = "WebSocketSupport";
    static constexpr const char* kNodeAttribute = "WebSocketNode";
    static constexpr const char* kMsgNewConnection = "new connection";
    static constexpr const char* kMsgConnectionClosed = "connection closed";

    WebSocketBinding();
    ~WebSocketBinding() override;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

    [[nodiscard]] bool start(IProtocolListener* listener) override;
    void stop() override;

    // The client nodes in hello order, each with a reference.
    [[nodiscard]] std::vector<IPtr<WebSocketNode>> getNodes() const;

    // --- HTTP::WebSocket::Listener.
    std::int32_t acceptClient(HTTP::WebSocket::Client* client) override;
    void messageReceived(HTTP::WebSocket::Message* message) override;
    void clientClosed(HTTP::WebSocket::Client* client) override;

    // --- HTTP::WebSocket::ProtocolChooser.
    [[nodiscard]] std::int32_t chooseProtocol(
        const char* path, const char* const* offered, std::int32_t count) override;

    // A received message's work: the hello, or a text for the client's node.
    void processMessage(HTTP::WebSocket::Message& message);

    [[nodiscard]] bool handleMessage(IMessage2& message) override;

private:
    void readHello(HTTP::WebSocket::Client& client, const char* text, std::size_t size);
    // Takes the client's node out of the binding and posts its removal; a closed client is
    // forgotten as well, a replaced one stays open and is closed by stop.
    void detachNode(HTTP::WebSocket::Client& client, bool closed);

    mutable std::mutex m_nodesLock;
    IPtr<HTTP::WebSocket::RequestHandler> m_upgradeHandler;
    std::vector<IPtr<WebSocketNode>> m_nodes;
    // Every client this binding took, so that stop closes those still without a node as well.
    std::vector<IPtr<HTTP::WebSocket::Client>> m_clients;
    std::atomic<bool> m_stopped { true };
};

// Names the binding's object file, so that a program linking it statically keeps the class.
void linkWebSocketBinding();

} // namespace Remote
