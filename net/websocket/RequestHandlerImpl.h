#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "core/threads/FLock.h"
#include "net/observer/IPStreamInputHandler.h"
#include "net/websocket/RequestHandler.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class IPStreamInputObserver;

namespace HTTP::WebSocket {

class ClientImpl;

// Upgrades requests to WebSocket connections and feeds each connection's input to its protocol
// handler on the input observer's threads. A handshake from a page whose Origin does not name this
// server gets 403 before any listener sees it; the 101 names one sub-protocol of the client's
// offer (a listener that is also a ProtocolChooser chooses it, else the first offered). A send
// that the peer does not take within the send time-out ends that client's connection only. Lock order: the observer's
// lock, the client-list lock, a client's lock.
class RequestHandlerImpl : public FObject, public RequestHandler, public IPStreamInputHandler {
    DECLARE_FOBJECT_CLASS(RequestHandlerImpl, FObject, "RequestHandlerImpl")
    DECLARE_FOBJECT_REFCOUNT(FObject)

public:
    static constexpr const char* kServerAttribute = "HTTPServer";
    static constexpr std::int32_t kDefaultSendTimeoutMs = 5000;

    RequestHandlerImpl();
    ~RequestHandlerImpl() override;
    RequestHandlerImpl(const RequestHandlerImpl&) = delete;
    RequestHandlerImpl& operator=(const RequestHandlerImpl&) = delete;

    // The process's handler, with a reference for the caller.
    [[nodiscard]] static IPtr<RequestHandler> instance();

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    std::int32_t handleRequest(
        IRequest& request, IResponse& response, bool& takenOver, MultiThreadedServer* server) override;
    void addListener(Listener* listener) override;
    void removeListener(Listener* listener) override;
    void addProtocolHandler(ProtocolHandler* handler) override;
    void closeAllClients() override;

    void inputAvailable(IPStream* stream, std::intptr_t context) override;
    void streamFailed(IPStream* stream, std::int32_t code, std::intptr_t context) override;
    void streamRemoved(IPStream* stream, std::intptr_t context) override;

    [[nodiscard]] std::size_t getClientCount() const;
    // How long a send to one client may wait for it to take bytes; for connections upgraded
    // from now on. Positive milliseconds.
    void setSendTimeoutMs(std::int32_t timeoutMs)
    {
        if (timeoutMs > 0)
            m_sendTimeoutMs = timeoutMs;
    }

private:
    [[nodiscard]] std::vector<IPtr<Listener>> copyListeners() const;
    [[nodiscard]] std::string chooseProtocol(IRequest& request) const;
    void removeClient(ClientImpl* client);

    // Listeners and protocol handlers change rarely and are copied out before they are called.
    mutable std::mutex m_setupLock;
    std::vector<IPtr<Listener>> m_listeners;
    std::vector<IPtr<ProtocolHandler>> m_protocolHandlers;
    IPtr<IPStreamInputObserver> m_observer;
    mutable FLock m_clientListLock;
    std::vector<IPtr<ClientImpl>> m_clients;
    std::atomic<std::int32_t> m_sendTimeoutMs = kDefaultSendTimeoutMs;
};

} // namespace HTTP::WebSocket
