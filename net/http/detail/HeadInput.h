#pragma once

#include "core/base/IPtr.h"
#include "net/http/detail/HeadParser.h"

#include <chrono>
#include <cstdint>
#include <string>

class FStream;
class NStream;

namespace Net::detail {

// Where a message head is read from. Bytes can be looked at before they are taken, so a head is
// read without taking a byte of the body or of the next request behind it.
class HeadInput {
public:
    virtual ~HeadInput() = default;
    // Copies up to length waiting bytes without taking them, waiting for some as the input
    // allows: the count; 0 at the end of the input; negative on failure or when the wait ran out.
    [[nodiscard]] virtual std::int32_t peek(char* buffer, std::int32_t length) = 0;
    // Takes the first count bytes that peek showed; false when that fails.
    [[nodiscard]] virtual bool take(std::int32_t count) = 0;
};

// A head from a stream that can seek back (memory and file streams).
class StreamHeadInput final : public HeadInput {
public:
    explicit StreamHeadInput(FStream& stream) : m_stream(stream) { }
    [[nodiscard]] std::int32_t peek(char* buffer, std::int32_t length) override;
    [[nodiscard]] bool take(std::int32_t count) override;

private:
    FStream& m_stream;
};

// A head from a connection; the whole head must arrive before the deadline, so that a slow or
// silent client cannot hold the reader longer than that.
class ConnectionHeadInput final : public HeadInput {
public:
    ConnectionHeadInput(NStream& stream, std::chrono::steady_clock::time_point deadline)
        : m_stream(stream)
        , m_deadline(deadline)
    {
    }
    [[nodiscard]] std::int32_t peek(char* buffer, std::int32_t length) override;
    [[nodiscard]] bool take(std::int32_t count) override;

private:
    NStream& m_stream;
    std::chrono::steady_clock::time_point m_deadline;
};

// Reads one head, up to and including its empty line, into head. None, or why it was refused;
// Incomplete when the input ended, failed or ran out of time first.
[[nodiscard]] HeadFault readHead(HeadInput& input, std::string& head);

} // namespace Net::detail
