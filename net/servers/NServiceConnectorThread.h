#pragma once

#include "core/base/IPtr.h"
#include "core/threads/FThread.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class NServer;
class NServiceServer;

// Finds the first port of [firstPort, lastPort) that can be listened on, tells the server "Server
// Up" (with the port and address) or "Server Failed" through the messenger, then accepts
// connections and hands each to the server on this thread until it is destroyed. Runs at the
// lowest priority, 0.
//
// Destroying it closes the listening socket (a blocked accept returns) and joins the thread; a
// destruction that wins the race against a successful listen suppresses "Server Up".
class NServiceConnectorThread : public FThread {
public:
    static constexpr const char* kThreadName = "Service Connector Thread";
    static constexpr const char* kMsgServerUp = "NServiceConnectorThread Server Up";
    static constexpr const char* kMsgServerFailed = "NServiceConnectorThread Server Failed";
    static constexpr const char* kMsgConnectionEstablished = "NServiceConnectorThread Connection Established";

    // The server is borrowed: it outlives this thread.
    NServiceConnectorThread(NServiceServer& server, std::uint16_t firstPort, std::uint16_t lastPort,
        std::int32_t protocol, std::int32_t backlog);
    ~NServiceConnectorThread() override;

protected:
    std::int32_t run() override;

private:
    [[nodiscard]] bool listenOnRange();
    void acceptLoop(IPtr<NServer> server);

    NServiceServer& m_server;
    std::uint16_t m_firstPort;
    std::uint16_t m_lastPort;
    std::int32_t m_protocol;
    std::int32_t m_backlog;
    std::atomic<bool> m_stopping = false;
    // Guards m_current against teardown.
    std::mutex m_lock;
    IPtr<NServer> m_current;
};
