#pragma once

#include <cstdint>

class FStream;

namespace HTTP {

// The header fields of a request or response. Names are kept upper-cased and go out in byte
// order of those names; the first value set for a name stays.
class IHeader {
public:
    // 0; 1 when refused: a name that is not a token, a value with a control character, or a
    // response whose head was sent. An empty name or value is not stored.
    virtual std::int32_t setField(const char* name, const char* value) = 0;
    // The value (owned by the header, valid until it changes), or null when absent. Any case.
    [[nodiscard]] virtual const char* getField(const char* name) const = 0;
    // 0 and the length; 1 when Content-Length is absent or not an unsigned decimal number.
    [[nodiscard]] virtual std::int32_t getContentLength(std::uint64_t& length) const = 0;
    virtual void setContentLength(std::uint64_t length) = 0;
    // Every field as NAME ": " value CR LF. 0; 4 when the stream took fewer bytes.
    virtual std::int32_t write(FStream& stream) const = 0;

protected:
    ~IHeader() = default;
};

} // namespace HTTP
