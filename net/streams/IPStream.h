#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

// A network connection as servers, the input observer and the HTTP layer see it, without knowing
// its class. Results: 0 success, 1 failure. Threads: as the stream behind it.
class IPStream : public FUnknown {
public:
    static constexpr FUID iid { 0x6C1D27A4, 0x3E8B4F52, 0x9A07D1C3, 0x58E2B6F0 };

    // The connection state getState reports.
    static constexpr std::int32_t kStateOpen = 0;
    static constexpr std::int32_t kStateShutDown = 1;
    static constexpr std::int32_t kStateNotOpen = 2;

    [[nodiscard]] virtual std::int32_t openResult(const char* host, std::uint16_t port, std::int32_t protocol) = 0;
    virtual std::int32_t closeResult() = 0;
    // Dotted IPv4 texts owned by the stream, valid until it next opens or goes; empty when unknown.
    [[nodiscard]] virtual const char16_t* getRemoteAddress() = 0;
    [[nodiscard]] virtual const char16_t* getLocalAddress() = 0;
    // 2 for a null out-pointer, else 0 with the port in host byte order.
    virtual std::int32_t getRemotePort(std::uint16_t* port) = 0;
    virtual std::int32_t getLocalPort(std::uint16_t* port) = 0;
    [[nodiscard]] virtual std::int32_t getState() = 0;
    // Time-outs as NSocket::waitReady: 0 waits without limit, -1 does not wait.
    [[nodiscard]] virtual bool waitInput(std::int32_t timeoutMs) = 0;
    // 0 and the count of bytes waiting; nonzero when they cannot be counted.
    [[nodiscard]] virtual std::int32_t bytesAvailable(std::int32_t* count) = 0;

protected:
    ~IPStream() = default;
};
