#pragma once

#include "files/streams/FStream.h"

#include <cstdint>

class Buffer;

// A stream over a caller's Buffer: the Buffer's fill size is the stream position, and its
// allocated size (not the fill size) is the end for reading. Writing puts the bytes at the fill
// size, growing the Buffer. Positions and counts are 32-bit.
//
// The Buffer is borrowed (never freed) and must outlive the stream. Not locked.
class FBufferStream : public FStream {
    DECLARE_FOBJECT_CLASS(FBufferStream, FStream, "FBufferStream")

    explicit FBufferStream(Buffer& buffer)
        : m_buffer(buffer)
    { }

    // A stream on the same Buffer, and so at the same position.
    [[nodiscard]] IPtr<CmObject> clone() const override;

    // Fill size 0.
    void rewind() override;

    using FStream::seek;
    using FStream::tell;
    // Up to count bytes from the fill size on. At the end (fill size = size) the fill size goes
    // back to 0 and the answer is 0.
    std::int64_t readRaw(void* buffer, std::int32_t count) override;
    // count, or 0 when the Buffer cannot grow to take the bytes.
    std::int64_t writeRaw(const void* buffer, std::int32_t count) override;
    // Mode 0 and 1 grow the Buffer to hold the new position; mode 2 counts back from the
    // Buffer's size. A position below 0 or beyond what a Buffer can hold, or any other mode,
    // changes nothing. The fill size.
    std::int64_t seek(std::int64_t position, std::int32_t mode) override;
    std::int64_t tell() override;

private:
    FBufferStream(const FBufferStream& other) = default;

    Buffer& m_buffer;
};
