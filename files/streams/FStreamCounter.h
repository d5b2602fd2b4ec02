#pragma once

#include "files/streams/FStream.h"

#include <cstdint>

// A stream that stores nothing and only counts: it tells how many bytes a writer would produce
// (the compression ratio test writes into one). Every write is taken whole; nothing can be read
// back. Not locked.
class FStreamCounter : public FStream {
    DECLARE_FOBJECT_CLASS(FStreamCounter, FStream, "FStreamCounter")

    FStreamCounter() = default;

    // The position: the bytes counted so far when the writer never moved back.
    [[nodiscard]] std::int64_t getCount() const { return m_position; }
    // The highest position reached, as 32 bits (saturated).
    [[nodiscard]] std::int32_t getSize() const;

    // A counter with the same size and position.
    [[nodiscard]] IPtr<CmObject> clone() const override;

    // Position and size 0: the counter starts over.
    void rewind() override;

    using FStream::seek;
    using FStream::tell;
    // 0: nothing is stored.
    std::int64_t readRaw(void* buffer, std::int32_t count) override;
    // Moves the position by count and answers count; -1 for a negative count.
    std::int64_t writeRaw(const void* buffer, std::int32_t count) override;
    // Mode 0 to the offset, 1 by the offset, 2 to the size minus the offset; a negative result
    // becomes 0 and the size follows a position beyond it. -1, nothing changed, for another mode.
    std::int64_t seek(std::int64_t position, std::int32_t mode) override;
    std::int64_t tell() override { return m_position; }

private:
    FStreamCounter(const FStreamCounter& other) = default;

    std::int64_t m_size = 0;
    std::int64_t m_position = 0;
};
