#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

class FStream;

namespace HTTP {

class IHeader;

// One HTTP request bound to the stream it is read from or written to. Texts are owned by the
// request and valid until they change. After read the stream stands at the first body byte; the
// body (Content-Length bytes) is read by whoever handles the request.
class IRequest : public FUnknown {
public:
    static constexpr FUID iid { 0xB15A6608, 0xC7EF49EF, 0x9A421D13, 0xC1A821A2 };

    static constexpr std::int32_t kOk = 0;
    static constexpr std::int32_t kMalformed = 1;
    static constexpr std::int32_t kShortWrite = 1;
    static constexpr std::int32_t kNoStream = 4;

    virtual std::int32_t setMethod(const char* method) = 0;
    virtual std::int32_t setVersion(const char* version) = 0;
    virtual std::int32_t setPath(const char* path) = 0;
    [[nodiscard]] virtual const char* getMethod() const = 0;
    [[nodiscard]] virtual const char* getVersion() const = 0;
    // The request target as it came, with query and escapes.
    [[nodiscard]] virtual const char* getPath() const = 0;
    [[nodiscard]] virtual IHeader& getHeader() = 0;
    // Parses the head from the stream: kOk, kMalformed, kNoStream.
    [[nodiscard]] virtual std::int32_t read() = 0;
    // Writes the head: kOk, kShortWrite, kNoStream (also when the fields could not be written).
    [[nodiscard]] virtual std::int32_t write() = 0;
    // Borrowed; null when none.
    [[nodiscard]] virtual FStream* getStream() const = 0;
    // Keeps a reference to the stream (null drops it). 0.
    virtual std::int32_t setStream(FStream* stream) = 0;

protected:
    ~IRequest() = default;
};

} // namespace HTTP
