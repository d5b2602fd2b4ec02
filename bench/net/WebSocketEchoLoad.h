#pragma once

// A WebSocket echo load over loopback that any version-13 server can be put under: each client
// sends one masked text, waits for its echo, checks it and sends the next, for a fixed time. The
// same load runs any fixed request and reply (a remote call and its answer) as well.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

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

// A request and reply load of another kind: the upgrade to the path (offering the sub-protocol,
// if any), then the client's opening text once (its one answer read and not checked), then the
// request again and again, each answered by exactly the reply. Texts up to 65535 bytes.
struct Exchange {
    std::string path = "/ws";
    std::string protocol;
    // The opening text of the client with the index (0, 1, ...); none when empty.
    std::function<std::string(int client)> opening;
    std::string request;
    std::string reply;
};

// As run above, each round trip the exchange's request and reply.
[[nodiscard]] std::optional<Figures> run(
    std::uint16_t port, int clients, const Exchange& exchange, std::chrono::seconds duration);

// The text a server answers to the exchange's request on one connection, after the opening;
// nothing when the connection failed.
[[nodiscard]] std::optional<std::string> replyTo(std::uint16_t port, const Exchange& exchange);

} // namespace EchoLoad
