#pragma once

#include "core/base/IPtr.h"
#include "objects/CmObject.h"
#include "remote/factory/SystemInfo.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class NServer;
class NStream;

namespace Remote {

class Connection;
class IStreamClient;
class NetworkConnection;

// Told by a stream server what becomes of it; supplied by whoever starts the server.
class IStreamServerListener {
public:
    // Both listening sockets are up; the description (borrowed) holds their addresses.
    virtual void streamServerStarted(ConnectionDescription& description) = 0;
    // A pair was accepted and its opening record read. The connection is borrowed: a listener that
    // wants it keeps its own reference (otherwise it closes when the call returns). The stream
    // client (borrowed, may be null) is the one of the published object the record named.
    virtual void connectionOpened(Connection* connection, IStreamClient* streamClient) = 0;

protected:
    ~IStreamServerListener() = default;
};

// The address text of a stream server's listener: "qadrtp://" + node ID (32 upper-case
// hexadecimal digits) + ":" + port.
[[nodiscard]] std::string streamAddressOf(const FUID& nodeID, std::uint16_t port);
// Parses an address text of that form; false for anything else (another scheme, a malformed ID,
// a port outside 1-65535, a path).
[[nodiscard]] bool parseStreamAddress(const char* text, FUID& nodeID, std::uint16_t& port);

namespace detail {
class OpeningRead;
}

// Two listening sockets (receive and send) for TCP stream pairs, the accepted streams that wait
// for their partner, and the pairs whose opening record is being read.
//
// An accepted stream waits in its queue until a stream of the other listener arrives from the same
// peer address; each queue holds at most kMaxWaitingStreams (the one that waited longest is closed
// to make room). A pair's opening record is read on a thread of its own, bounded by
// openingRecordTimeoutMs: a peer that sends nothing never holds the main thread, and its pair is
// closed when the bound passes. At most kMaxOpeningReads records are read at once; a pair beyond
// that is closed. Once read, the listener hears connectionOpened in the next main-thread pass (or
// poll).
//
// Threads: everything on the main thread, except the record reads.
class StreamServerInternal : public CmObject {
    DECLARE_CMOBJECT_CLASS(StreamServerInternal, CmObject, "StreamServerInternal")

    static constexpr std::uint16_t kFirstPort = 50000;
    static constexpr std::uint16_t kLastPort = 60000;
    static constexpr std::int32_t kListenBacklog = 1;
    // start's answer when no port of the range could be opened.
    static constexpr std::int32_t kNoPort = -667;
    static constexpr std::size_t kMaxWaitingStreams = 32;
    static constexpr std::size_t kMaxOpeningReads = 16;
    static constexpr const char* kMsgOpeningRead = "openingRead";

    // The bound of one opening record's read, read when a pair forms.
    static inline std::atomic<std::int32_t> openingRecordTimeoutMs { 5000 };

    // The listener is borrowed; it outlives the server.
    explicit StreamServerInternal(IStreamServerListener* listener);
    ~StreamServerInternal() override;

    // Opens the receive and then the send listener on the first free ports of the range, fills the
    // description and tells the listener. 0, or kNoPort (then nothing stays open).
    [[nodiscard]] std::int32_t start();
    // Closes both listeners, every waiting stream and every pair still being read; the listener
    // hears nothing more.
    void stop();
    // One accept-and-pair round: at most one connection per listener; then the pairs whose record
    // was read go to the listener, and those past their bound are closed.
    void poll();

    [[nodiscard]] IStreamServerListener* getListener() const { return m_listener; }
    [[nodiscard]] const ConnectionDescription& getDescription() const { return m_description; }
    [[nodiscard]] std::uint16_t getReceivePort() const { return m_receivePort; }
    [[nodiscard]] std::uint16_t getSendPort() const { return m_sendPort; }
    [[nodiscard]] std::size_t getReceiveQueueSize() const { return m_receiveQueue.size(); }
    [[nodiscard]] std::size_t getSendQueueSize() const { return m_sendQueue.size(); }
    [[nodiscard]] std::size_t getOpeningReadCount() const { return m_reads.size(); }

    // Hands the pairs whose record was read to the listener (kMsgOpeningRead).
    [[nodiscard]] bool handleMessage(IMessage2& message) override;

    // Shares the listener, both listening sockets, the description's texts and the waiting streams
    // (each with a reference of its own); the pairs being read stay with this server.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    // The first listener of the range that listens; its port goes to port.
    [[nodiscard]] static IPtr<NServer> openListener(std::uint16_t& port);
    // Accepts the connection waiting on the server (if any) into the queue.
    static void acceptInto(NServer* server, std::vector<IPtr<NStream>>& queue);
    void pair();
    void startOpeningRead(IPtr<NStream> receiveStream, IPtr<NStream> sendStream);
    // Ends the reads whose bound passed; hands over the finished ones.
    void finishOpeningReads();
    void closeQueues();

    IStreamServerListener* m_listener;
    IPtr<NServer> m_receiveServer;
    IPtr<NServer> m_sendServer;
    std::uint16_t m_receivePort = 0;
    std::uint16_t m_sendPort = 0;
    ConnectionDescription m_description;
    std::vector<IPtr<NStream>> m_receiveQueue;
    std::vector<IPtr<NStream>> m_sendQueue;
    std::vector<std::unique_ptr<detail::OpeningRead>> m_reads;
};

} // namespace Remote
