#pragma once

#include "core/base/IPtr.h"
#include "net/discovery/INetworkServiceListener.h"
#include "net/http/IRequestHandler.h"
#include "remote/bindings/NetworkProtocolHandler.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class INetworkServiceDescription;
class NStream;
class FMemoryStream;

namespace HTTP {
class MultiThreadedServer;
}

namespace Remote {

// A peer found by DNS-SD, reached by HTTP POST "RemoteCall" over one kept TCP connection. Every
// wait of an exchange (connect, write, the reply's head and body) is bounded by the call's time-out
// (or the port's own when none is given); a connection that failed in any way, or whose reply
// ends keep-alive (HTTP/1.0, "Connection: close"), is dropped, and the next send connects again.
//
// Threads: send from any thread, one exchange at a time; close from any thread, also while a send
// waits (the send then returns -667).
class HttpPort : public ProtocolPort {
    DECLARE_CMOBJECT_CLASS(HttpPort, ProtocolPort, "HttpPort")

    static constexpr std::int32_t kDefaultTimeoutMs = 15000;
    // A reply body beyond this is refused before anything is allocated.
    static constexpr std::uint64_t kMaxReplyBytes = 16 * 1024 * 1024;

    // Takes the service's name, text record "UID" and port, and resolves its host once.
    explicit HttpPort(INetworkServiceDescription* service);
    ~HttpPort() override;

    [[nodiscard]] INetworkServiceDescription* getService() const { return m_service.get(); }
    [[nodiscard]] const std::string& getPeerAddress() const { return m_peerAddress; }

    [[nodiscard]] DispatchResult send(
        FStream& request, FStream& reply, bool replyWanted, std::int32_t timeoutMs) override;
    void close() override;

private:
    // The kept connection, or a new one; empty when it cannot be made.
    [[nodiscard]] IPtr<NStream> connection(std::int32_t timeoutMs);
    void dropConnection();
    [[nodiscard]] DispatchResult exchange(
        NStream& stream, FStream& request, FStream& reply, bool replyWanted, bool& keep);

    IPtr<INetworkServiceDescription> m_service;
    std::string m_host;
    std::uint16_t m_servicePort = 0;
    std::string m_peerAddress;
    std::mutex m_sendLock;
    std::mutex m_connectionLock;
    IPtr<NStream> m_connection;
    bool m_closed = false;
    IPtr<FMemoryStream> m_requestBuffer;
};

// Carries call records over HTTP: serves POST "RemoteCall" on an HTTP server published by DNS-SD
// as "qadrot" (text records "Protocol Version" = "1.0" and "UID" = this node's ID), and browses for
// other "qadrot" services, making one HttpPort for each peer of protocol version 1.0 with a valid
// node ID other than this node's.
//
// An incoming call: POST with the target "RemoteCall" and a Content-Length of 1 byte or more (the
// server refuses more than its body cap); the body is read within the server's read time-out. 200
// with the reply record (Content-Length 0 when there is none), or 500 and the connection closed
// when the node manager refused or failed the call. Anything else passes to the next handler (and
// ends as 400 when none takes it).
//
// Threads: start, stop, server messages and discovery on the main thread; requests on the
// server's workers.
class HttpBinding : public NetworkProtocolHandler, public INetworkServiceListener, public HTTP::IRequestHandler {
    DECLARE_CMOBJECT_CLASS(HttpBinding, NetworkProtocolHandler, "HttpBinding")
    DECLARE_FOBJECT_REFCOUNT(NetworkProtocolHandler)

    static constexpr const char* kServiceType = "qadrot";
    static constexpr const char* kProtocolVersion = "1.0";
    static constexpr const char* kProtocolVersionKey = "Protocol Version";
    static constexpr const char* kUniqueIDKey = "UID";
    static constexpr const char* kCallTarget = "RemoteCall";
    static constexpr std::uint16_t kFirstPort = 45000;
    static constexpr std::uint16_t kEndPort = 45010;

    // Read when a binding starts.
    static inline std::atomic<std::int32_t> workerThreadCount { 2 };
    static inline std::atomic<std::int32_t> listenBacklog { 200 };

    HttpBinding();
    ~HttpBinding() override;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    [[nodiscard]] bool start(IProtocolListener* listener) override;
    void stop() override;

    // The server, with a reference; empty when none runs.
    [[nodiscard]] IPtr<HTTP::MultiThreadedServer> getServer() const;
    // The ports now, each with a reference.
    [[nodiscard]] std::vector<IPtr<HttpPort>> getPorts() const;
    // Whether the last start's server could open none of its ports (known once the server told
    // so on the main thread); false again when the binding starts anew.
    [[nodiscard]] bool didServerFail() const { return m_serverFailed.load(); }

    // --- INetworkServiceListener (main thread).
    void serviceFound(INetworkServiceDescription* service) override;
    void serviceLost(INetworkServiceDescription* service) override;

    // --- HTTP::IRequestHandler (worker threads).
    std::int32_t handleRequest(HTTP::IRequest& request, HTTP::IResponse& response, bool& takenOver,
        HTTP::MultiThreadedServer* server) override;

    [[nodiscard]] bool handleMessage(IMessage2& message) override;

private:
    void dropServer();

    mutable std::mutex m_lock;
    IPtr<HTTP::MultiThreadedServer> m_server;
    std::vector<IPtr<HttpPort>> m_ports;
    std::string m_localID;
    std::atomic<bool> m_serverFailed { false };
};

} // namespace Remote
