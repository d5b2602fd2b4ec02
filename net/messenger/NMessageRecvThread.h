#pragma once

#include "core/base/IPtr.h"
#include "core/threads/FThread.h"

#include <atomic>
#include <mutex>

class NMessenger;
class NServer;
class NStream;

// The network messenger's TCP listener ("Network Message Receiver"): takes one delivery per
// connection, one connection after another, and posts each message to the receiver of its name
// through globalMessenger. A delivery that does not end within the messenger's read time-out or
// size, or does not read back whole, is dropped and its connection closed.
//
// The thread sets the messenger's status: the port it listens on, or -1 when it cannot listen.
//
// Threads: made, started, stopped and joined by the messenger; stop from another thread than
// the body's.
class NMessageRecvThread : public FThread {
public:
    static constexpr std::int32_t kListenFailed = -1;
    static constexpr std::int32_t kEnded = 4321;

    explicit NMessageRecvThread(NMessenger& messenger);
    ~NMessageRecvThread() override;

    // Closes the listening socket and the connection being read, which ends the body.
    void stop();

protected:
    std::int32_t run() override;

private:
    void receive(NStream& connection);

    NMessenger& m_messenger;
    std::atomic<bool> m_stopping = false;
    std::mutex m_mutex;
    IPtr<NServer> m_server;
    IPtr<NStream> m_connection;
};
