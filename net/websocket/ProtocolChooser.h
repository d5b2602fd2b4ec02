#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

namespace HTTP::WebSocket {

// A listener may also choose the sub-protocol a handshake answers: the request handler asks each
// listener that has this interface, in order, before the 101 goes out. Without one, the first
// protocol the client offered is answered.
class ProtocolChooser : public FUnknown {
public:
    static constexpr FUID iid { 0x6B0E3C54, 0x1F7A4D2E, 0x9C5B8A31, 0x0D4E7F62 };
    static constexpr std::int32_t kNoChoice = -1;

    // The index of the protocol to answer among those offered for the path (in the client's
    // order, at least one), or kNoChoice to leave the choice to the next listener.
    [[nodiscard]] virtual std::int32_t chooseProtocol(const char* path, const char* const* offered, std::int32_t count)
        = 0;

protected:
    ~ProtocolChooser() = default;
};

} // namespace HTTP::WebSocket
