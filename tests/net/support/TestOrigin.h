#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace NetTestSupport {

// A scripted HTTP origin (or proxy) on a loopback port: it accepts connections one at a time,
// reads each request head (up to the empty line, at most 64 KiB), records it, sends the answer the
// script gives for it and closes the connection. It stops after maxConnections, after its time
// limit, or when destroyed.
class TestOrigin {
public:
    // Request number (0 for the first) and request head → the bytes to send back.
    using Script = std::function<std::string(std::size_t index, const std::string& request)>;

    explicit TestOrigin(Script script, std::size_t maxConnections = 16, int timeLimitMs = 10000);
    ~TestOrigin();
    TestOrigin(const TestOrigin&) = delete;
    TestOrigin& operator=(const TestOrigin&) = delete;

    // 0 when the listening socket could not be made.
    [[nodiscard]] std::uint16_t getPort() const { return m_port; }
    // The request heads received so far.
    [[nodiscard]] std::vector<std::string> getRequests() const;
    // How many connections were accepted.
    [[nodiscard]] std::size_t getConnectionCount() const { return m_connections; }

private:
    void serve(Script script, std::size_t maxConnections, int timeLimitMs);

    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop = false;
    std::atomic<std::size_t> m_connections = 0;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

} // namespace NetTestSupport
