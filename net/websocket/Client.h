#pragma once

#include "core/base/FUnknown.h"
#include "core/base/IPtr.h"

#include <cstdint>

namespace HTTP::WebSocket {

// One WebSocket connection as the application sees it. Any thread may call; the frames of one
// connection never interleave.
class Client : public FUnknown {
public:
    static constexpr FUID iid { 0x272D2102, 0x408447B8, 0x826E9616, 0x42E55978 };

    // The peer's dotted address; null when the connection has none.
    [[nodiscard]] virtual const char* getPeerAddress() const = 0;
    // 0 when unknown.
    [[nodiscard]] virtual std::uint16_t getPeerPort() const = 0;
    // Never null.
    [[nodiscard]] virtual const char* getPath() const = 0;
    [[nodiscard]] virtual const char* getProtocol() const = 0;
    [[nodiscard]] virtual const char* getExtensions() const = 0;
    // 0 when sent; 1 after close, nothing sent; otherwise the protocol's result.
    virtual std::int32_t sendText(const char* text) = 0;
    virtual std::int32_t sendData(const void* data, std::int32_t length) = 0;
    // Sends the close frame once; 0 when closed already. The client goes when its input ends.
    virtual std::int32_t close() = 0;
    // Empty for an unknown name.
    [[nodiscard]] virtual IPtr<FUnknown> getAttribute(const char* name) const = 0;
    // A null object removes the entry: 0 removed, 1 none there. Otherwise 0 new, 1 replaced.
    virtual std::int32_t setAttribute(const char* name, FUnknown* object) = 0;

protected:
    ~Client() = default;
};

} // namespace HTTP::WebSocket
