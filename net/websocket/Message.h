#pragma once

#include "core/base/FUnknown.h"
#include "core/base/IPtr.h"
#include "net/websocket/Client.h"

#include <cstdint>

namespace HTTP::WebSocket {

// One whole incoming message. Its size counts the payload and a terminating zero byte.
class Message : public FUnknown {
public:
    static constexpr FUID iid { 0x2F838246, 0x0BB54C01, 0xBB1AD912, 0xD7E2E03F };

    static constexpr std::int32_t kText = 1;
    static constexpr std::int32_t kBinary = 2;

    [[nodiscard]] virtual std::int32_t getType() const = 0;
    [[nodiscard]] virtual std::int64_t getSize() const = 0;
    // The zero-terminated UTF-8 text; null unless the type is kText. Owned by the message.
    [[nodiscard]] virtual const char* getText() const = 0;
    // The bytes; null unless the type is kBinary. Owned by the message.
    [[nodiscard]] virtual const void* getData() const = 0;
    [[nodiscard]] virtual IPtr<Client> getClient() const = 0;

protected:
    ~Message() = default;
};

} // namespace HTTP::WebSocket
