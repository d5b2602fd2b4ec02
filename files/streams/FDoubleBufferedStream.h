#pragma once

#include "files/streams/FBufferedStream.h"

#include <cstdint>

// A buffered stream with a second block for reading, so that reads elsewhere do not disturb the
// block being written: reads come from the second block, loaded from the inner stream on demand,
// except reads of the block being written, which come from the first. Only writes move the first
// block; seeking alone never does. The block a write leaves stays readable, changes included, in
// the second block. Not locked.
class FDoubleBufferedStream : public FBufferedStream {
public:
    // As FBufferedStream, with the second block of the same size (from the pool too, when given).
    FDoubleBufferedStream(FStream* inner, std::uint32_t blockSize, std::uint8_t flags, BufferPool* pool = nullptr);
    // Gives the second block back to the pool, when there is one.
    ~FDoubleBufferedStream() override;

    // As FBufferedStream's, with a copy of the second block too.
    [[nodiscard]] IPtr<CmObject> clone() const override;

    std::int64_t readRaw(void* buffer, std::int32_t count) override;

protected:
    // A write that enters another block keeps the block it leaves as the second block, writes it
    // back and moves the first block there.
    void enterBlock(bool reading) override;

private:
    FDoubleBufferedStream(const FDoubleBufferedStream& other) = default;

    // Copies from the second block; the count copied, 0 at the end of its bytes.
    std::int64_t readSecondBlock(std::uint8_t* destination, std::int32_t count);

    Buffer m_secondBlock;
    std::int64_t m_secondBlockIndex = -1;
    std::int64_t m_writeBlockIndex = 0;
};
