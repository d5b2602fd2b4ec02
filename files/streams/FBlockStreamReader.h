#pragma once

#include "core/base/IPtr.h"
#include "core/memory/Buffer.h"
#include "files/streams/FStream.h"

#include <cstdint>

// A forward reader that fetches its inner stream in blocks of a fixed size: small reads are
// served from the block held, reads of a whole block or more pass straight through, and the
// position can move back or forward within the block held without touching the inner stream.
// Writing is refused. Holds one reference to the inner stream. Not locked.
class FBlockStreamReader : public FStream {
    DECLARE_FOBJECT_CLASS(FBlockStreamReader, FStream, "FBlockStreamReader")

    // No inner stream: every read and seek answers -1.
    FBlockStreamReader() = default;
    // Positioned where the inner stream is. A block size below 1 passes every read through.
    FBlockStreamReader(FStream* inner, std::int32_t blockSize);

    // A reader on the same inner stream with a copy of the block held and the position; empty
    // when the block's memory cannot be had.
    [[nodiscard]] IPtr<CmObject> clone() const override;

    void rewind() override;
    // Flushes the inner stream and drops the bytes held; the position becomes the inner one.
    void flush() override;

    using FStream::seek;
    using FStream::tell;
    // The bytes delivered: fewer than asked at the end of the inner stream.
    std::int64_t readRaw(void* buffer, std::int32_t count) override;
    // 0: refused.
    std::int64_t writeRaw(const void* buffer, std::int32_t count) override;
    // Modes 0 and 1. A move within the block held changes only the position; any other seeks the
    // inner stream and drops the block. -1, nothing changed, for mode 2, another mode or a
    // negative target.
    std::int64_t seek(std::int64_t position, std::int32_t mode) override;
    std::int64_t tell() override { return m_position; }

private:
    FBlockStreamReader(const FBlockStreamReader& other) = default;

    // Copies up to count bytes held from the read index on; the count copied.
    std::int32_t takeHeld(std::uint8_t* destination, std::int32_t count);

    IPtr<FStream> m_inner;
    Buffer m_block;
    std::int64_t m_position = 0;
    std::uint32_t m_readIndex = 0;
    std::int32_t m_bytesLeft = 0;
};
