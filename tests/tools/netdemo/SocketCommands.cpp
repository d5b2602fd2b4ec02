/*
 * Tries plain TCP streams from either side: one command connects and sends a text, one accepts a
 * single connection, and one measures how long input takes to arrive. The first two then share a
 * loop that copies received bytes to standard output. Wrong usage returns -1 and a failed
 * connection or listener 1.
 */
#include "Commands.h"

#include "net/streams/NStream.h"

#include <sys/socket.h>

#include <chrono>
#include <cstdio>

namespace NetDemo {

namespace {

constexpr int kDefaultWaitMs = 2000;

// Prints what the stream receives until the peer ends or nothing comes for waitMs.
void printReceived(NStream& stream, int waitMs)
{
    char buffer[4096];
    // The wait starts anew for each round, so waitMs limits the silence between pieces and not the
    // total time. Zero is passed on as -1 instead of as a wait of no length.
    while (stream.waitInput(waitMs == 0 ? -1 : waitMs)) {
        std::int32_t waiting = 0;
        if (stream.bytesAvailable(&waiting) != 0)
            return;
        // A count of 1 to 4095 is read in one go, so 300 waiting bytes take one read of 300. Any
        // other count asks for a single byte. With 0 waiting although the stream is ready, that
        // read shows whether the peer has ended.
        const std::int32_t count
            = stream.read(buffer, waiting > 0 && waiting < std::int32_t(sizeof buffer) ? waiting : 1);
        if (count <= 0)
            return;
        std::fwrite(buffer, 1, static_cast<std::size_t>(count), stdout);
        std::fflush(stdout);
    }
}

} // namespace

int send(const Arguments& arguments)
{
    unsigned short port = 0;
    int waitMs = kDefaultWaitMs;
    if (arguments.size() < 3 || !parsePort(arguments[1], port)
        || (arguments.size() > 3 && !parseCount(arguments[3], waitMs)))
        return -1;
    auto stream = makeObject<NStream>();
    if (!stream->open(arguments[0].c_str(), port, 0)) {
        std::fprintf(stderr, "netdemo: cannot connect to %s port %u\n", arguments[0].c_str(), port);
        return 1;
    }
    const auto& text = arguments[2];
    if (stream->write(text.data(), static_cast<std::int32_t>(text.size())) != std::int32_t(text.size())) {
        std::fprintf(stderr, "netdemo: the peer took only part of the text\n");
        return 1;
    }
    printReceived(*stream, waitMs);
    return 0;
}

int bind(const Arguments& arguments)
{
    unsigned short port = 0;
    int waitMs = 0;
    if (arguments.empty() || !parsePort(arguments[0], port)
        || (arguments.size() > 1 && !parseCount(arguments[1], waitMs)))
        return -1;
    auto listener = makeObject<NSocket>();
    // The three steps depend on each other, and the first failure skips the rest.
    if (listener->create(AF_INET, SOCK_STREAM, 0) != 0 || listener->bind(port) != 0 || listener->listen(1) != 0) {
        std::fprintf(stderr, "netdemo: cannot listen on port %u\n", port);
        return 1;
    }
    // Asked for after binding, because with port 0 the system picks a free port and the caller can
    // learn it only from this output.
    std::uint16_t bound = 0;
    static_cast<void>(listener->getLocalAddress(nullptr, &bound)); // 0 when unreadable
    std::printf("listening on port %u\n", bound);
    std::fflush(stdout);
    // With a limit the wait comes first, so accept() is called once a client is there. With waitMs
    // 0 the wait is skipped and accept() itself does the waiting.
    if (waitMs > 0 && !listener->waitReady(NSocket::WaitKind::Readable, waitMs)) {
        std::fprintf(stderr, "netdemo: nobody connected\n");
        return 1;
    }
    auto connection = listener->accept(nullptr, nullptr, NSocket::AcceptRetry::No);
    if (!connection)
        return 1;
    auto stream = makeObject<NStream>(connection);
    std::uint16_t peerPort = 0;
    static_cast<void>(stream->getRemotePort(&peerPort)); // the pointer is given
    std::printf("connection from port %u\n", peerPort);
    printReceived(*stream, waitMs);
    return 0;
}

int waitRead(const Arguments& arguments)
{
    unsigned short port = 0;
    int timeoutMs = 0;
    if (arguments.size() != 3 || !parsePort(arguments[1], port) || !parseCount(arguments[2], timeoutMs))
        return -1;
    auto stream = makeObject<NStream>();
    if (!stream->open(arguments[0].c_str(), port, 0)) {
        std::fprintf(stderr, "netdemo: cannot connect to %s port %u\n", arguments[0].c_str(), port);
        return 1;
    }
    // Taken after the connection is open, so the printed time covers the wait alone. The steady
    // clock is not affected by changes of the system time.
    const auto start = std::chrono::steady_clock::now();
    const bool ready = stream->waitInput(timeoutMs);
    const auto elapsed
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s after %lld ms\n", ready ? "ready" : "timeout", static_cast<long long>(elapsed));
    // A timeout has its own code, so a script can tell it from a failed connection.
    return ready ? 0 : 3;
}

} // namespace NetDemo
