#pragma once

#include "core/base/FObject.h"
#include "net/websocket/detail/FrameDecoder.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace HTTP::WebSocket {

// The reader state of one version-13 connection, kept as the client's attribute kAttributeName.
class HYBI_ConnectionState : public FObject {
    DECLARE_FOBJECT_CLASS(HYBI_ConnectionState, FObject, "HYBI_ConnectionState")

public:
    static constexpr const char* kAttributeName = "HYBI_ConnectionState";
    static constexpr std::uint16_t kNormalClosure = 1000;

    Net::detail::FrameDecoder decoder; // the input thread's alone
    // What this connection's close frames carry.
    std::atomic<std::uint16_t> closeCode = kNormalClosure;

    // A ping's answer that could not be written at once; the next sender writes it first.
    void setPendingPong(const std::uint8_t* payload, std::size_t size);
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> takePendingPong();

private:
    std::mutex m_pongLock;
    std::optional<std::vector<std::uint8_t>> m_pendingPong;
};

} // namespace HTTP::WebSocket
