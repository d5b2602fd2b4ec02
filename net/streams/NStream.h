#pragma once

#include "files/streams/FStream.h"
#include "net/sockets/NSocket.h"
#include "net/streams/IPStream.h"
#include "net/streams/IStreamDataMonitor.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

class String;

// A TCP connection as a byte stream: every reader and writer of the system works on it as on a
// file, and servers reach it as an IPStream. The position is the count of bytes read since
// creation or the last rewind; seeking does nothing.
//
// Until the init procedure "NStream" (priority 50) has run, every operation fails quietly with its
// failure value (false, 0 bytes, -1, no text).
//
// Every wait has a bound: connecting waits at most the connect time-out, a read or a write that
// makes no progress for the read or write time-out ends there. A time-out ends the connection
// (disconnect: the descriptor stays until close, so an observer never watches a reused number),
// and hasTimedOut() tells the caller why the operation came up short.
//
// Bytes taken from the socket ahead of their reader (gatherInput: a server collecting a request
// head without a thread) are held by the stream and handed out first by every read.
//
// Threads: one user at a time, except shutdown and close, which may come from any thread and make
// a blocked read, write or wait return. The class registry makes an unopened stream by the name
// "NStream", and by the IPStream ID as that view.
class NStream : public FStream, public IPStream {
    DECLARE_CMOBJECT_CLASS(NStream, FStream, "NStream")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    enum class RecordAddresses { No, Yes };
    static constexpr std::int32_t kDefaultConnectTimeoutMs = NSocket::kDefaultConnectTimeoutMs;
    static constexpr std::int32_t kDefaultReadTimeoutMs = 30000;
    static constexpr std::int32_t kDefaultWriteTimeoutMs = 30000;
    // gatherInput's answers beside a positive count of bytes taken.
    static constexpr std::int32_t kGatherEnded = 0;
    static constexpr std::int32_t kGatherNothing = -1;
    static constexpr std::int32_t kGatherFailed = -2;
    // The most gatherInput takes in one call.
    static constexpr std::size_t kGatherChunkBytes = 16 * 1024;

    explicit NStream(RecordAddresses record = RecordAddresses::Yes);
    // Adopts an accepted connection: open, with the peer's address and port recorded.
    explicit NStream(IPtr<NSocket> accepted);
    ~NStream() override;

    // The process-wide switches: the network is ready once the init procedure ran; the reverse
    // look-up of the local address may be switched off (while off, local address texts stay empty).
    [[nodiscard]] static bool isNetworkReady();
    static void setNetworkReady(bool ready);
    [[nodiscard]] static bool isReverseLookupAllowed();
    static void setReverseLookupAllowed(bool allowed);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    // A fresh socket connected to the host; false when it cannot be made or connected (the
    // unconnected socket stays attached, so shutdown and close stay safe) or when the stream was
    // shut down meanwhile.
    [[nodiscard]] virtual bool open(const char* host, std::uint16_t port, std::int32_t protocol);
    // Closes the socket; the stream is no longer open. True.
    virtual bool close();
    // Reads until length bytes arrived or the peer ends, fails or sends nothing for the read
    // time-out: the total (0 at once on the peer's end or an error).
    [[nodiscard]] virtual std::int32_t read(void* buffer, std::int32_t length);
    // Sends until everything is sent, a send fails or the peer takes nothing for the write
    // time-out: the total sent.
    [[nodiscard]] virtual std::int32_t write(const void* data, std::int32_t length);
    // One line, read byte by byte up to a line feed, a NUL byte or the end: its length without the
    // line feed and a carriage return before it; -1 when shut down, or when nothing was read.
    [[nodiscard]] virtual std::int32_t readLine(String& line);
    // Once: marks the stream shut down and closes its socket, waking a thread blocked on it.
    virtual void shutdown();
    // Ends the connection in both directions, waking a thread blocked on it; the socket is closed
    // later by close (see NSocket::disconnect). Any thread.
    void disconnect();
    using FStream::read;
    using FStream::readLine;
    using FStream::write;

    // The bounds of the waits, each a positive number of milliseconds (others are ignored).
    void setConnectTimeoutMs(std::int32_t timeoutMs);
    void setReadTimeoutMs(std::int32_t timeoutMs);
    void setWriteTimeoutMs(std::int32_t timeoutMs);
    [[nodiscard]] std::int32_t getConnectTimeoutMs() const { return m_connectTimeoutMs; }
    [[nodiscard]] std::int32_t getReadTimeoutMs() const { return m_readTimeoutMs; }
    [[nodiscard]] std::int32_t getWriteTimeoutMs() const { return m_writeTimeoutMs; }
    // Whether an open, read or write ran out of time (and the connection was closed for it).
    [[nodiscard]] bool hasTimedOut() const { return m_timedOut.load(); }

    // Takes what the socket holds now, without waiting, up to limit bytes in all held: the count
    // taken, kGatherEnded at the peer's end, kGatherNothing when nothing was waiting (or the limit
    // is reached), kGatherFailed on an error.
    [[nodiscard]] std::int32_t gatherInput(std::size_t limit);
    // The bytes held ahead of their reader.
    [[nodiscard]] std::string_view getHeldInput() const;
    // Takes the first count held bytes as read (a reader that parsed them where they lie); fewer
    // when fewer are held. The count taken.
    std::size_t takeHeldInput(std::size_t count);

    // Keeps the bytes to go out in front of the next write, in the same system call (a reply's
    // head before its body). They are sent by that write, by flushOutput, or before the next read
    // or sendFile; a stream that closes first drops them.
    void deferOutput(const void* data, std::int32_t length);
    // Sends what deferOutput kept: true when it all went (or nothing was kept).
    [[nodiscard]] bool flushOutput();
    [[nodiscard]] bool hasDeferredOutput() const { return !m_deferred.empty(); }
    // Sends count bytes of the open file from the offset without copying them through the
    // process, bounded by the write time-out like write: the bytes sent.
    [[nodiscard]] std::int64_t sendFile(int fileDescriptor, std::int64_t offset, std::int64_t count);
    // Copies up to length bytes without taking them: held bytes first, else what the socket has
    // once it is readable within timeoutMs. The count; 0 at the peer's end; negative on failure or
    // when the wait ran out.
    [[nodiscard]] std::int32_t peekInput(char* buffer, std::int32_t length, std::int32_t timeoutMs);

    // The socket; empty before the first open.
    [[nodiscard]] IPtr<NSocket> getSocket() const;
    [[nodiscard]] std::uint64_t getBytesReceived() const { return m_bytesReceived; }

    // Keeps a reference to the monitor (null drops it); told of every block read or written. It
    // hides the progress monitor of file streams on purpose: a connection has no use for that one,
    // and with both in scope a monitor that is also an FObject would be an ambiguous argument.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
    void setMonitor(IStreamDataMonitor* monitor)
    {
        m_monitor = monitor;
    }
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
    void clearMonitor()
    {
        m_monitor = nullptr;
    }

    // --- IPStream.
    [[nodiscard]] std::int32_t openResult(const char* host, std::uint16_t port, std::int32_t protocol) override;
    std::int32_t closeResult() override;
    [[nodiscard]] const char16_t* getRemoteAddress() override;
    [[nodiscard]] const char16_t* getLocalAddress() override;
    std::int32_t getRemotePort(std::uint16_t* port) override;
    std::int32_t getLocalPort(std::uint16_t* port) override;
    [[nodiscard]] std::int32_t getState() override;
    [[nodiscard]] bool waitInput(std::int32_t timeoutMs) override;
    [[nodiscard]] std::int32_t bytesAvailable(std::int32_t* count) override;

    // --- FStream.
    std::int64_t readRaw(void* buffer, std::int32_t count) override;
    std::int64_t writeRaw(const void* buffer, std::int32_t count) override;
    std::int64_t seek(std::int64_t position, std::int32_t mode) override;
    std::int64_t tell() override;
    using FStream::seek;
    using FStream::tell;
    void rewind() override
    {
        m_bytesReceived = 0;
    }

    // A stream sharing the socket, with the addresses, ports, count and monitor.
    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    NStream(const NStream& other);

    // Replaces the socket by a new one of the type (kept even when socket() fails, so that
    // shutdown finds it); the new socket, or empty when socket() failed.
    [[nodiscard]] IPtr<NSocket> createSocket(std::int32_t type, std::int32_t protocol);
    // Fills the local address text (and port) as the reverse look-up allows.
    void recordLocalAddress();
    void recordPeerAddress();
    void setRemote(std::uint32_t ipNetworkOrder, std::uint16_t port);
    void setOpen(bool open)
    {
        m_open = open;
    }
    [[nodiscard]] bool isShutDown() const
    {
        return m_shutDown;
    }
    [[nodiscard]] bool getRecordAddresses() const
    {
        return m_recordAddresses;
    }
    void tellMonitor(const void* data, std::int32_t count, IStreamDataMonitor::Direction direction);
    void countReceived(std::int32_t count)
    {
        m_bytesReceived += static_cast<std::uint64_t>(count);
    }
    // Ends the connection after a wait that ran out, so that the caller learns why.
    void timeOut();
    // Sends the kept bytes, then length bytes of data (none when null), bounded as write: the
    // bytes of data sent; keptAll tells whether every kept byte went.
    // moreFollows: the caller sends more at once, so the kernel may hold a partial packet for it.
    std::int32_t transmit(const void* data, std::int32_t length, bool& keptAll, bool moreFollows = false);

private:
    // Guards the socket pointer against a shutdown or close from another thread.
    mutable std::mutex m_socketMutex;
    IPtr<NSocket> m_socket;
    std::atomic<bool> m_shutDown = false;
    // Closed by the worker that served a request and by the input observer that dropped the
    // connection, perhaps at once.
    std::atomic<bool> m_open = false;
    std::string m_remoteAddress;
    std::uint16_t m_remotePort = 0;
    std::string m_localAddress;
    std::uint16_t m_localPort = 0;
    std::u16string m_remoteAddressWide;
    std::u16string m_localAddressWide;
    std::uint64_t m_bytesReceived = 0;
    IPtr<IStreamDataMonitor> m_monitor;
    bool m_recordAddresses = true;
    std::int32_t m_connectTimeoutMs = kDefaultConnectTimeoutMs;
    std::int32_t m_readTimeoutMs = kDefaultReadTimeoutMs;
    std::int32_t m_writeTimeoutMs = kDefaultWriteTimeoutMs;
    std::atomic<bool> m_timedOut = false;
    // Bytes taken from the socket that no reader has had yet, from m_heldOffset on.
    std::string m_held;
    std::size_t m_heldOffset = 0;
    // Bytes kept by deferOutput for the next write.
    std::string m_deferred;

    static inline std::atomic<bool> s_networkReady = false;
    static inline std::atomic<bool> s_reverseLookupAllowed = true;
};
