/*
 * Passes a ping's answer from the input thread to the next sender under a lock; a newer one
 * replaces one still unsent.
 */
#include "net/websocket/HYBI_ConnectionState.h"

#include <utility>

namespace HTTP::WebSocket {

void HYBI_ConnectionState::setPendingPong(const std::uint8_t* payload, std::size_t size)
{
    std::lock_guard lock(m_pongLock);
    m_pendingPong.emplace(payload, payload + size);
}

std::optional<std::vector<std::uint8_t>> HYBI_ConnectionState::takePendingPong()
{
    std::lock_guard lock(m_pongLock);
    return std::exchange(m_pendingPong, std::nullopt);
}

} // namespace HTTP::WebSocket
