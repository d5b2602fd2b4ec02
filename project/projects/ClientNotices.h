#pragma once

#include "core/base/IPtr.h"
#include "remote/interfaces/HostInterfaces.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace RemoteVUX {

class IProjectImpl;

// Carries project notices to the clients' sinks from threads of its own, so that the host's thread
// never waits for a client: each sink has a queue of its own, served in order by one thread that
// runs while notices are due. A sink's call waits at most the call time-out of its node, and no
// lock is held while it waits, so a sink that never answers delays only its own notices.
//
// A round groups the notices of one host notice: its closing action runs once every notice of the
// round was delivered or dropped (at once when the round reached no sink).
//
// Threads: send from any thread; stop from any thread but a sender's.
class ClientNotices {
public:
    enum class Method { Activated, Deactivated, Added, Removed };

    // Notices a sink may have waiting; further ones are dropped (a sink that never answers cannot
    // grow the queue without bound).
    static constexpr std::size_t kMaxPendingPerSink = 1000;

    using Round = std::shared_ptr<void>;
    // A round whose closing action (may be empty) runs when the last holder lets it go.
    [[nodiscard]] static Round makeRound(std::function<void()> closing);

    ClientNotices() = default;
    ~ClientNotices();
    ClientNotices(const ClientNotices&) = delete;
    ClientNotices& operator=(const ClientNotices&) = delete;

    // Queues the notice for the sink (a reference added to both); false when stopped or the sink's
    // queue is full.
    bool send(IProjectNotification* sink, Method method, IProjectImpl* project, const Round& round);
    // Drops the queued notices and waits for the calls under way; later sends are refused.
    void stop();
    // Waits until no notice is queued or under way, at most the time; whether none is.
    [[nodiscard]] bool waitIdle(std::chrono::milliseconds timeout);
    // How many notices are dropped because a queue was full.
    [[nodiscard]] std::size_t droppedCount() const;

private:
    struct Notice {
        Method method;
        IPtr<IProjectImpl> project;
        Round round;
    };
    struct Queue {
        IPtr<IProjectNotification> sink;
        std::deque<Notice> pending;
        bool serving = false;
        std::thread server;
    };

    void serve(Queue* queue);
    static void deliver(IProjectNotification& sink, const Notice& notice);

    mutable std::mutex m_lock;
    std::condition_variable m_idle;
    bool m_stopped = false;
    std::size_t m_dropped = 0;
    std::vector<std::unique_ptr<Queue>> m_queues;
};

} // namespace RemoteVUX
