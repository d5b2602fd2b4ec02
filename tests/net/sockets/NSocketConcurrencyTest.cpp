#include "net/sockets/NSocket.h"

#include "../support/Loopback.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Runs the blocking call on a thread of its own, closes the socket from this thread once the call
// had time to block, and ends the run when the call does not come back within the bound.
template <typename Call> bool closeReleases(NSocket& socket, Call call)
{
    std::atomic<bool> returned = false;
    std::thread blocked([&] {
        call();
        returned = true;
    });
    std::this_thread::sleep_for(100ms);
    socket.close();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!returned && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    if (!returned) {
        // The thread cannot be stopped any other way, and joining it would hang the run.
        std::fprintf(stderr, "the blocked call did not return after close\n");
        std::abort();
    }
    blocked.join();
    return true;
}

} // namespace

TEST(NSocketConcurrency, CloseReleasesABlockingAccept)
{
    auto [listener, port] = NetTestSupport::listenOnFreePort();
    ASSERT_TRUE(listener);
    IPtr<NSocket> accepted;
    EXPECT_TRUE(closeReleases(*listener,
        [&, &listener = listener] { accepted = listener->accept(nullptr, nullptr, NSocket::AcceptRetry::No); }));
    EXPECT_FALSE(accepted);
}

TEST(NSocketConcurrency, CloseEndsANonBlockingAcceptWithRetry)
{
    NSocket listener;
    ASSERT_EQ(listener.setNonBlocking(true, NSocket::WithoutSocket::RememberForCreate), 0);
    ASSERT_EQ(listener.create(AF_INET, SOCK_STREAM, 0), 0);
    ASSERT_EQ(listener.bind(0), 0);
    ASSERT_EQ(listener.listen(1), 0);
    IPtr<NSocket> accepted;
    EXPECT_TRUE(
        closeReleases(listener, [&] { accepted = listener.accept(nullptr, nullptr, NSocket::AcceptRetry::Yes); }));
    EXPECT_FALSE(accepted);
}

TEST(NSocketConcurrency, CloseReleasesAWaitAndAReceive)
{
    auto [client, server] = NetTestSupport::connectedPair();
    ASSERT_TRUE(client && server);
    EXPECT_TRUE(closeReleases(*server, [&, &server = server] {
        static_cast<void>(server->waitReady(NSocket::WaitKind::Readable, NSocket::kWaitForever)); // returning is all
    }));

    auto [otherClient, otherServer] = NetTestSupport::connectedPair();
    ASSERT_TRUE(otherClient && otherServer);
    std::int64_t received = 1;
    EXPECT_TRUE(closeReleases(*otherServer, [&, &otherServer = otherServer] {
        char byte;
        received = otherServer->receive(&byte, 1);
    }));
    EXPECT_LE(received, 0);
}
