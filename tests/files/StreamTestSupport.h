#pragma once

#include "files/streams/FMemoryStream.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace TestSupport {

// Writes the bytes into the stream and goes back to position 0.
inline void fillStream(FMemoryStream& stream, std::string_view bytes)
{
    stream.writeRaw(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    stream.rewind();
}

// What the stream holds, whatever its position.
inline std::string contentOf(const FMemoryStream& stream)
{
    const auto* data = reinterpret_cast<const char*>(stream.getData());
    return data ? std::string(data, std::size_t(stream.getSize())) : std::string();
}

// Up to count bytes read from the stream's position on; empty when the read fails.
inline std::string readBytes(FStream& stream, std::int32_t count)
{
    std::string bytes(std::size_t(count), '\0');
    const std::int64_t got = stream.readRaw(bytes.data(), count);
    bytes.resize(std::size_t(std::max<std::int64_t>(got, 0)));
    return bytes;
}

// Everything the stream gives from its position on.
inline std::string readAll(FStream& stream)
{
    std::string all;
    for (std::string piece; !(piece = readBytes(stream, 4096)).empty();)
        all += piece;
    return all;
}

// A memory stream that answers reads in pieces of at most a given size and takes at most a
// given number of bytes in all, as network streams and full media do. Lives on the test's stack.
class LimitedStream : public FMemoryStream {
    DECLARE_FOBJECT_CLASS(LimitedStream, FMemoryStream, "LimitedStream")

    void limitReadsTo(std::int32_t count) { m_readLimit = count; }
    void limitSizeTo(std::int64_t size) { m_sizeLimit = size; }

    std::int64_t readRaw(void* buffer, std::int32_t count) override
    {
        return FMemoryStream::readRaw(buffer, std::min(count, m_readLimit));
    }
    std::int64_t writeRaw(const void* buffer, std::int32_t count) override
    {
        const std::int64_t room = std::max<std::int64_t>(m_sizeLimit - tell(), 0);
        return FMemoryStream::writeRaw(buffer, static_cast<std::int32_t>(std::min<std::int64_t>(count, room)));
    }

private:
    std::int32_t m_readLimit = std::numeric_limits<std::int32_t>::max();
    std::int64_t m_sizeLimit = std::numeric_limits<std::int64_t>::max();
};

} // namespace TestSupport
