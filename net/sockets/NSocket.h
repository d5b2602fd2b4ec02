#pragma once

#include "objects/CmObject.h"

#include <cstdint>
#include <mutex>
#include <string>

struct sockaddr_in;

// One IPv4 socket: the one place where the system makes socket calls. Failures are result codes,
// never exceptions: 0 success, kNoSocket, kBindFailed, kConnectFailed, kAddressUnreadable,
// kListenFailed.
//
// Writes never raise SIGPIPE (every send passes MSG_NOSIGNAL); a write to a vanished peer answers
// an error. Waits use poll(), so descriptors of any number work.
//
// Threads: one user at a time, except close, which may come from any thread: it shuts the socket
// down at once, waking a thread blocked in accept, receive or waitReady, and the descriptor itself
// is closed only when its last user has left (so a blocked thread never acts on a reused number).
// The class registry makes one without a socket by the name "NSocket".
class NSocket : public CmObject {
    DECLARE_CMOBJECT_CLASS(NSocket, CmObject, "NSocket")

    static constexpr std::int32_t kNoSocket = -3001;
    static constexpr std::int32_t kBindFailed = -3002;
    static constexpr std::int32_t kConnectFailed = -3003;
    static constexpr std::int32_t kAddressUnreadable = -3004;
    static constexpr std::int32_t kListenFailed = -3007;
    static constexpr std::int32_t kTimedOut = -3008;
    // receiveNow and sendNow: no byte could move without waiting.
    static constexpr std::int64_t kWouldWait = -2;
    // How long connect waits for the peer unless told otherwise.
    static constexpr std::int32_t kDefaultConnectTimeoutMs = 10000;

    enum class WaitKind : std::int32_t { Readable = 0, Writable = 1, Exceptional = 2 };
    // waitReady's time-outs beside a positive number of milliseconds.
    static constexpr std::int32_t kWaitForever = 0;
    static constexpr std::int32_t kDoNotWait = -1;
    // How setNonBlocking treats an object that has no socket yet.
    enum class WithoutSocket { Fail, RememberForCreate };
    enum class AcceptRetry { No, Yes };

    // No socket.
    NSocket() = default;
    // Adopts a descriptor (one accept() gave); -1 keeps no socket.
    explicit NSocket(std::int64_t descriptor);
    ~NSocket() override;

    [[nodiscard]] std::int64_t getDescriptor() const { return m_descriptor; }
    [[nodiscard]] bool isValid() const { return m_descriptor != -1; }
    [[nodiscard]] bool isClosed() const;
    [[nodiscard]] bool isNonBlocking() const { return m_nonBlocking; }

    // socket(); 0, or kNoSocket when it fails or this object has had a socket already (a socket
    // is made once; a new connection gets a new object). The protocol is kept as the look-up hint
    // of connect.
    [[nodiscard]] std::int32_t create(std::int32_t family, std::int32_t type, std::int32_t protocol);
    // A dotted IPv4 address is used as it is (no resolver); any other text is looked up with
    // getaddrinfo and the first IPv4 answer used. kConnectFailed when the name does not resolve or
    // the connection is refused; kTimedOut when the peer did not answer within timeoutMs (a
    // positive number of milliseconds). The socket stays open either way.
    [[nodiscard]] std::int32_t connect(
        const char* host, std::uint16_t port, std::int32_t timeoutMs = kDefaultConnectTimeoutMs);
    // SO_REUSEADDR, then bind to every interface; port 0 lets the system choose.
    [[nodiscard]] std::int32_t bind(std::uint16_t port);
    [[nodiscard]] std::int32_t listen(std::int32_t backlog);
    // A new socket for the next connection, or empty. Blocking: one accept(), which close() from
    // another thread ends. Non-blocking with retry: tries every 20 ms until a connection arrives or
    // the socket is closed. The peer's address goes to address (may be null) and its length to
    // *addressLength (in: the room; may be null).
    [[nodiscard]] IPtr<NSocket> accept(void* address, std::uint32_t* addressLength, AcceptRetry retry);
    // Only the first call acts: shutdown() at once, close() once the last user has left. The
    // descriptor value stays as it was.
    void close();

    // Ends the connection in both directions at once, keeping the descriptor until close: a
    // thread blocked on it returns, a poll on it sees the end, and the number is never reused
    // under an observer that still watches it.
    void disconnect();

    // Waits until the socket is ready for the kind: timeoutMs kWaitForever, kDoNotWait or a
    // positive number of milliseconds. A peer's end or an error counts as ready to read.
    [[nodiscard]] bool waitReady(WaitKind kind, std::int32_t timeoutMs);
    // The bytes waiting to be read; true when they cannot be counted.
    [[nodiscard]] bool bytesAvailable(std::int32_t& count);
    // Zero-fills length bytes of the buffer, then one recv(): bytes, 0 at the peer's end,
    // negative on error.
    [[nodiscard]] std::int64_t receive(void* buffer, std::int32_t length);
    // One recv() that leaves the bytes waiting (MSG_PEEK): as receive, without the zero-fill.
    [[nodiscard]] std::int64_t peek(void* buffer, std::int32_t length);
    // One send(): bytes sent, negative on error.
    [[nodiscard]] std::int64_t send(const void* data, std::int32_t length);
    // One recv() and one send() that never wait: bytes moved, kWouldWait when none could move at
    // once; receiveNow answers 0 at the peer's end. Other negative answers are errors.
    [[nodiscard]] std::int64_t receiveNow(void* buffer, std::int32_t length);
    [[nodiscard]] std::int64_t sendNow(const void* data, std::int32_t length);
    // One sendmsg() of two pieces in order, as sendNow: bytes sent, kWouldWait, or an error. With
    // moreFollows the kernel holds a partial packet for the caller's next send (a head before a
    // file sent with sendFileNow goes out in the file's first packet).
    [[nodiscard]] std::int64_t sendPairNow(const void* first, std::size_t firstLength, const void* second,
        std::size_t secondLength, bool moreFollows = false);
    // One sendfile() of up to count bytes of the open file from its offset (advanced by what was
    // sent): bytes sent, kWouldWait (on a non-blocking socket), or an error. On a blocking socket
    // it waits until all are sent, so callers make the socket non-blocking around it.
    [[nodiscard]] std::int64_t sendFileNow(int fileDescriptor, std::int64_t& offset, std::size_t count);
    // Datagrams: one recvfrom() (the sender's IPv4 address and port, both in network byte order,
    // when asked for) and one sendto().
    [[nodiscard]] std::int64_t receiveFrom(
        void* buffer, std::int32_t length, std::uint32_t* ipNetworkOrder, std::uint16_t* portNetworkOrder);
    [[nodiscard]] std::int64_t sendTo(
        const void* data, std::int32_t length, std::uint32_t ipNetworkOrder, std::uint16_t port);

    // The IPv4 address in network byte order and the port in host order; kAddressUnreadable (the
    // port set to 0) when they cannot be read. Either out-pointer may be null.
    [[nodiscard]] std::int32_t getLocalAddress(std::uint32_t* ip, std::uint16_t* port);
    [[nodiscard]] std::int32_t getPeerAddress(std::uint32_t* ip, std::uint16_t* port);

    // The setters answer true when setsockopt failed; the getters 0 when the value is unreadable.
    [[nodiscard]] bool setReceiveBufferSize(std::int32_t bytes);
    [[nodiscard]] bool setSendBufferSize(std::int32_t bytes);
    [[nodiscard]] std::int32_t getReceiveBufferSize();
    [[nodiscard]] std::int32_t getSendBufferSize();
    [[nodiscard]] bool setNoDelay(bool on);
    [[nodiscard]] bool setBroadcast(bool on);
    // -1 when FIONBIO fails, or when there is no socket and withoutSocket is Fail; 0 otherwise.
    // The flag is recorded only when it could take effect (or is remembered for create).
    [[nodiscard]] std::int32_t setNonBlocking(bool on, WithoutSocket withoutSocket);

    [[nodiscard]] IPtr<CmObject> clone() const override;

    // "%u.%u.%u.%u" of an IPv4 address in network byte order.
    [[nodiscard]] static std::string formatAddress(std::uint32_t ipNetworkOrder);

private:
    // A use of the descriptor: -1 when the socket is gone or closed; every answer other than -1
    // is paired with leave().
    [[nodiscard]] int enter();
    void leave();
    // One recv()/send() through transfer (given the descriptor), repeated when a signal interrupted
    // it; with Waiting::Never a call that would have waited answers kWouldWait.
    enum class Waiting { AsTheSocketDoes, Never };
    template <typename Transfer> [[nodiscard]] std::int64_t transferOnce(Transfer transfer, Waiting waiting);
    [[nodiscard]] bool setOption(int level, int name, int value);
    [[nodiscard]] std::int32_t getOption(int name);
    [[nodiscard]] bool applyNonBlocking(int descriptor, bool on);
    [[nodiscard]] std::int32_t connectWithin(int descriptor, const sockaddr_in& address, std::int32_t timeoutMs);
    enum class AddressSide { Local, Peer };
    [[nodiscard]] std::int32_t readAddress(AddressSide side, std::uint32_t* ip, std::uint16_t* port);

    mutable std::mutex m_mutex;
    std::int64_t m_descriptor = -1;
    bool m_nonBlocking = false;
    bool m_closed = false;
    bool m_released = false; // close() of the descriptor has happened
    std::int32_t m_users = 0;
    std::int32_t m_protocol = 0;
};
