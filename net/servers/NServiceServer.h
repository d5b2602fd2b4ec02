#pragma once

#include "core/base/IPtr.h"
#include "net/discovery/NNetworkServiceDescription.h"
#include "objects/CmObject.h"

#include <cstdint>
#include <memory>

class INetworkFindServiceManager;
class NServiceConnectorThread;
class NStream;

// The base of every published TCP service: it owns the service's description, runs a connector
// thread that listens on the first free port of [firstPort, lastPort) and accepts, publishes the
// service through the DNS-SD find-service manager once it listens and withdraws it on stop. A
// subclass decides what happens with each connection.
//
// Threads: construction, start, stop, destruction and the "Server Up"/"Server Failed" handling on
// the main thread; connectionEstablished on the connector thread.
class NServiceServer : public CmObject {
    DECLARE_CMOBJECT_CLASS(NServiceServer, CmObject, "NServiceServer")

    NServiceServer(const char* serviceName, const char* serviceType, const char* protocol, const char* domain,
        std::uint16_t firstPort, std::uint16_t lastPort);
    ~NServiceServer() override;

    // Makes the find-service manager and starts the connector thread: 0; 1 when there is no
    // manager (nothing started). Whether a port was found arrives later as a message.
    [[nodiscard]] virtual std::int32_t start(std::int32_t backlog);
    // Withdraws the service, drops the manager and ends the connector thread. 0.
    virtual std::int32_t stop();
    // Each accepted connection, on the connector thread (borrowed for the call; a subclass that
    // keeps it holds a reference of its own). It must not block for long.
    virtual void connectionEstablished(NStream& stream) = 0;
    virtual void serverUp(std::uint16_t port) { static_cast<void>(port); }
    virtual void serverFailed() { }

    [[nodiscard]] NNetworkServiceDescription& getDescription() { return *m_description; }
    // The manager while started; null otherwise.
    [[nodiscard]] INetworkFindServiceManager* getFindServiceManager() const { return m_manager.get(); }

    // Republishes the service when its description changes while it is up.
    void update(FUnknown* changed, std::int32_t message) override;
    [[nodiscard]] bool handleMessage(IMessage2& message) override;

private:
    IPtr<NNetworkServiceDescription> m_description;
    std::unique_ptr<NServiceConnectorThread> m_connectorThread;
    IPtr<INetworkFindServiceManager> m_manager;
    std::uint16_t m_firstPort;
    std::uint16_t m_lastPort;
};
