#pragma once

#include "core/base/IPtr.h"
#include "core/threads/ITimerCallback.h"
#include "remote/bindings/ProtocolHandler.h"
#include "remote/streams/StreamServer.h"

#include <cstdint>
#include <vector>

class Timer;

namespace Remote {

// The base of the network bindings: TCP stream pairs. A stream server (two listening sockets,
// receive and send, on the first free ports from 50000) accepts the two streams of a pair from one
// peer address and hands them to its listener as a NetworkConnection; openConnection opens such a
// pair to another node's stream server. The stream servers are polled once a second by a main-loop
// timer that exists while at least one runs.
//
// Threads: stream servers are started, stopped and polled on the main thread (the poll timer, and
// the binding's last release, belong there too); openConnection runs on the caller's thread and
// touches no state of the binding.
class NetworkProtocolHandler : public ProtocolHandler, public ITimerCallback {
    DECLARE_CMOBJECT_CLASS(NetworkProtocolHandler, ProtocolHandler, "NetworkProtocolHandler")

    static constexpr std::uint32_t kPollPeriodMs = 1000;

    NetworkProtocolHandler();
    ~NetworkProtocolHandler() override;

    // Starts a stream server that reports to the listener (borrowed; it outlives the server, or
    // stops it first): 0, StreamServerInternal::kNoPort when no port could be opened, or
    // kInvalidArgument for a null listener.
    [[nodiscard]] std::int32_t startStreamServer(IStreamServerListener* listener) override;
    // Stops and releases the first stream server of the listener; the poll timer goes with the last.
    void stopStreamServer(IStreamServerListener* listener) override;
    // Connects both streams of a pair to the stream server the description names (the nodes of its
    // two addresses must be connected nodes; their hosts are the nodes' addresses) and sends the
    // opening record naming the object. Null, with nothing left open, when an address is malformed,
    // a node is unknown, either connect fails or the record cannot be sent.
    [[nodiscard]] IPtr<Connection> openConnection(Object* object, ConnectionDescription* description) override;

    // One accept-and-pair round over every stream server.
    void pollStreamServers();
    void onTimer(Timer* timer) override;

    // Borrowed; null while no stream server runs.
    [[nodiscard]] Timer* getPollTimer() const { return m_pollTimer.get(); }
    // The stream servers, each with a reference.
    [[nodiscard]] std::vector<IPtr<StreamServerInternal>> getStreamServers() const { return m_streamServers; }

    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    std::vector<IPtr<StreamServerInternal>> m_streamServers;
    IPtr<Timer> m_pollTimer;
};

} // namespace Remote
