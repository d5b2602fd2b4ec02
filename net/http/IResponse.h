#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

class FStream;

namespace HTTP {

class IHeader;

// One HTTP response bound to the stream it is sent to or read from. Once send succeeded the head
// cannot change; a body is written by the handler straight to the stream.
class IResponse : public FUnknown {
public:
    static constexpr FUID iid { 0x4517AE47, 0x11C74188, 0x8B150935, 0x1536D19A };

    static constexpr std::int32_t kOk = 0;
    static constexpr std::int32_t kRefused = 1;
    static constexpr std::int32_t kNoStream = 4;
    static constexpr std::int32_t kFieldsNotWritten = 4;

    virtual std::int32_t setVersion(const char* version) = 0;
    virtual std::int32_t setReason(const char* reason) = 0;
    virtual std::int32_t setStatus(std::int32_t status) = 0;
    // Connection: close, unless the field is set or the head was sent.
    virtual void setConnectionClose() = 0;
    [[nodiscard]] virtual const char* getVersion() const = 0;
    [[nodiscard]] virtual const char* getReason() const = 0;
    [[nodiscard]] virtual std::int32_t getStatus() const = 0;
    // True when the field Connection is exactly "close".
    [[nodiscard]] virtual bool isConnectionClose() const = 0;
    [[nodiscard]] virtual IHeader& getHeader() = 0;
    // Reads a response head (client side): kOk; kRefused when the head is unreadable; kNoStream
    // without stream.
    [[nodiscard]] virtual std::int32_t read() = 0;
    // Sends the head, with Date: kOk; kRefused when sent already, without stream, version or
    // reason, or when a write came short.
    [[nodiscard]] virtual std::int32_t send() = 0;
    [[nodiscard]] virtual bool isSent() const = 0;
    // Borrowed; null when none.
    [[nodiscard]] virtual FStream* getStream() const = 0;
    // Keeps a reference to the stream (null drops it). 0.
    virtual std::int32_t setStream(FStream* stream) = 0;

protected:
    ~IResponse() = default;
};

} // namespace HTTP
