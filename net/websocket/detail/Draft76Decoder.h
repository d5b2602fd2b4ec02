#pragma once

#include "core/memory/Buffer.h"

#include <cstddef>
#include <cstdint>

namespace Net::detail {

class FrameSink;

// Decodes the old-style frames of one connection (text between 0x00 and 0xFF, length-prefixed
// frames) as their bytes arrive.
class Draft76Decoder {
public:
    enum class Result { More, End };

    // A length-prefixed frame may carry at most this much.
    static constexpr std::int64_t kMaxFrameBytes = 0x7FFFFFFE;
    // A text frame is cut off here: its end marker may never come.
    static constexpr std::uint32_t kMaxTextBytes = 16u * 1024 * 1024;

    // End on a framing error, on the closing bytes and once closed.
    [[nodiscard]] Result feed(const std::uint8_t* bytes, std::size_t count, FrameSink& sink);
    void close() { m_stage = Stage::Closed; }
    [[nodiscard]] bool isClosed() const { return m_stage == Stage::Closed; }

private:
    enum class Stage { Between, Text, AfterFF, Length, Closed };

    void deliver(FrameSink& sink);

    Stage m_stage = Stage::Between;
    std::int64_t m_length = 0;
    Buffer m_payload;
};

} // namespace Net::detail
