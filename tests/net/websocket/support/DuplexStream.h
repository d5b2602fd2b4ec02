#pragma once

#include "files/streams/FStream.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace WebSocketTestSupport {

// A connection in memory: reads take the peer's bytes in order, writes collect what was sent, so
// a reader that answers (a pong, a close frame) does not overwrite input still to come.
class DuplexStream : public FStream {
    DECLARE_CMOBJECT_CLASS(DuplexStream, FStream, "DuplexStream")

public:
    void addInput(const std::string& bytes) { m_input += bytes; }
    [[nodiscard]] std::size_t unreadBytes() const { return m_input.size() - m_readPosition; }
    [[nodiscard]] const std::string& written() const { return m_output; }
    void clearWritten() { m_output.clear(); }
    // Writes fail from now on, as on a connection the peer dropped.
    void failWrites() { m_writesFail = true; }

    void rewind() override { m_readPosition = 0; }
    std::int64_t readRaw(void* buffer, std::int32_t count) override
    {
        const std::size_t taken = std::min<std::size_t>(static_cast<std::size_t>(count), unreadBytes());
        std::memcpy(buffer, m_input.data() + m_readPosition, taken);
        m_readPosition += taken;
        return static_cast<std::int64_t>(taken);
    }
    std::int64_t writeRaw(const void* buffer, std::int32_t count) override
    {
        if (m_writesFail)
            return -1;
        m_output.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
        return count;
    }
    using FStream::seek;
    using FStream::tell;
    std::int64_t seek(std::int64_t, std::int32_t) override { return -1; }
    std::int64_t tell() override { return static_cast<std::int64_t>(m_readPosition); }

private:
    std::string m_input;
    std::size_t m_readPosition = 0;
    std::string m_output;
    bool m_writesFail = false;
};

inline const MetaClass DuplexStream::kMetaClass("DuplexStream", nullptr, nullptr, &FStream::kMetaClass);

} // namespace WebSocketTestSupport
