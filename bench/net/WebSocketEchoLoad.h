#pragma once

// A WebSocket echo load over loopback that any version-13 server can be put under: each client
// sends one masked text, waits for its echo, checks it and sends the next, for a fixed time.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace EchoLoad {

struct Figures {
    double p50Microseconds = 0;
    double p99Microseconds = 0;
    double messagesPerSecond = 0;
};

// The round-trip latencies and the echoes per second of `clients` connections to
// ws://127.0.0.1:port/ws, each exchanging texts of `bytes` bytes for the duration; nothing when
// a connection failed or an echo differed from what was sent.
[[nodiscard]] std::optional<Figures> run(
    std::uint16_t port, int clients, std::size_t bytes, std::chrono::seconds duration);

} // namespace EchoLoad
