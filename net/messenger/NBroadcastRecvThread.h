#pragma once

#include "core/base/IPtr.h"
#include "core/threads/FThread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

class NBroadcastStream;
class NMessenger;

// The network messenger's presence listener ("Network Broadcast Receiver"): announces the machine
// by a hello datagram once the messenger's status is known, turns every hello and bye it hears
// from another machine into presence messages for the messenger's group, and sends the bye when
// it stops.
//
// Threads: made, started, stopped and joined by the messenger; stop from another thread than
// the body's.
class NBroadcastRecvThread : public FThread {
public:
    explicit NBroadcastRecvThread(NMessenger& messenger);
    ~NBroadcastRecvThread() override;

    // Ends the wait for the next datagram; the body sends the bye and ends.
    void stop();

protected:
    std::int32_t run() override;

private:
    void announce(const std::string& prefix, std::uint16_t port);
    void parse(const char* bytes, std::int32_t length, const std::string& sender);

    NMessenger& m_messenger;
    std::atomic<bool> m_stopping = false;
    std::mutex m_mutex;
    std::condition_variable m_stopRequested;
    IPtr<NBroadcastStream> m_stream;
};
