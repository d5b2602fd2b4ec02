#pragma once

#include "core/base/IPtr.h"
#include "core/memory/Buffer.h"
#include "files/streams/FStream.h"
#include "objects/BufferPool.h"

#include <cstdint>

class FFileStream;

// Keeps one block of an inner stream in memory: reads and writes go to the block (a read of whole
// blocks from a block start goes straight from the inner stream to the caller instead), and a changed
// block is written back, whole, when the position moves to another block, on flush and when the
// stream is destroyed. Destroying a written stream then cuts the inner stream (when it can be
// sized) back to this stream's size, since blocks go out whole.
//
// The block size is the requested one rounded up to a multiple of 4096. A read-only stream cannot
// move past its size; a writable one can, and writing there grows it (the gap reads as zeros).
// Reading past the data answers the bytes there are (possibly 0), never -1.
//
// Failures: a write-back that falls short, or a write given a negative count, sets the error
// flag for good: every later write answers -1 and isOk answers false. A stream with block size 0
// (none could be had) reads and writes nothing (-1).
//
// queryInterface is the inner stream's (so an IBStream asked of it reads the inner stream
// directly, past the block). Holds one reference to the inner stream. Not locked.
class FBufferedStream : public FStream {
    DECLARE_FOBJECT_CLASS(FBufferedStream, FStream, "FBufferedStream")

    static constexpr std::uint8_t kWritable = 0x01;
    static constexpr std::uint8_t kChanged = 0x02;
    static constexpr std::uint8_t kError = 0x04;
    // The position alone never changes the block (the double-buffered stream).
    static constexpr std::uint8_t kKeepBlockOnSeek = 0x08;

    // No inner stream, no block.
    FBufferedStream() = default;
    // flags: kWritable or 0. Positioned where the inner stream is. With a pool, the block's memory
    // comes from it (a spare block may be larger: the block size is then its size) and goes back
    // to it when the stream ends; the stream holds a reference to the pool.
    FBufferedStream(FStream* inner, std::uint32_t blockSize, std::uint8_t flags, BufferPool* pool = nullptr);
    ~FBufferedStream() override;

    // A writable stream over the file with a block size that suits it (adjustBlockSize).
    [[nodiscard]] static IPtr<FBufferedStream> create(FFileStream* file, std::uint32_t blockSize);
    // The block size to buffer the stream with: a file stream's own block size (direct mode) when
    // the requested one is smaller or not a multiple of it, else the requested one.
    [[nodiscard]] static std::uint32_t adjustBlockSize(FStream* stream, std::uint32_t blockSize);

    // Writes a changed block back to the previous inner stream, then takes this one: its byte
    // order, its position as the position, its size (found by seeking to its end and back).
    void setStream(FStream* inner);

    // Block size not 0 and no error.
    [[nodiscard]] bool isValid() const;
    // The current block starts before the end of the stream.
    [[nodiscard]] bool isBlockInStream() const;
    [[nodiscard]] std::uint32_t getBlockSize() const { return m_block.size(); }
    [[nodiscard]] std::int64_t getSize() const { return m_size; }

    // A stream on the same inner stream with a copy of the block, size, position and flags;
    // empty when the block's memory cannot be had. A changed block stays this stream's to write
    // back: the copy writes back only what is written to it.
    [[nodiscard]] IPtr<CmObject> clone() const override;

    // The inner stream's interfaces; kResultFalse without inner stream.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    void rewind() override;
    // Writes a changed block back.
    void flush() override;
    [[nodiscard]] bool isOk() const override { return (m_flags & kError) == 0; }

    using FStream::seek;
    using FStream::tell;
    std::int64_t readRaw(void* buffer, std::int32_t count) override;
    std::int64_t writeRaw(const void* buffer, std::int32_t count) override;
    // A negative position becomes 0; a read-only stream stops at its size; an unknown mode keeps
    // the position. The new position.
    std::int64_t seek(std::int64_t position, std::int32_t mode) override;
    std::int64_t tell() override { return m_position; }

protected:
    FBufferedStream(const FBufferedStream& other);

    // Called before each piece of a transfer, reading or not; nothing here.
    virtual void enterBlock(bool reading);

    // Fills a block buffer with the inner stream's bytes of the block at the index (no more than
    // the stream's size holds); its fill size becomes the count read.
    void loadBlock(Buffer& block, std::int64_t index);
    // Writes the block back when changed (error flag when short), then empties it (fill size 0,
    // memory of a writable stream zeroed) so that its next use loads it again.
    void writeBack();
    // Gives the block buffer memory for the block size, from the pool or grown to a multiple of
    // its growth step, zeroed for a writable stream (pooled memory holds an earlier stream's
    // bytes).
    void prepareBlock(Buffer& block, std::uint32_t blockSize);
    [[nodiscard]] std::int64_t blockStart(std::int64_t index) const;

    IPtr<FStream> m_inner;
    Buffer m_block;
    std::int64_t m_blockIndex = 0;
    std::int64_t m_position = 0;
    std::int64_t m_size = 0;
    std::uint8_t m_flags = 0;
    IPtr<BufferPool> m_pool;

private:
    // Cuts a sizeable inner stream back to this stream's size.
    void truncateInner();
    // Zeroes the block of a writable stream, so that gaps written around read as zeros.
    void clearForWriting(Buffer& block) const;
    // How much of a read of count bytes at the position goes straight to the caller, past the
    // block: whole blocks from a block start, up to the size, unless the block holds changes.
    [[nodiscard]] std::int64_t bytesToReadPastBlock(std::int32_t count) const;
    // Reads count bytes from the inner stream at the position into the destination and moves
    // the position past them; the count read.
    [[nodiscard]] std::int64_t readPastBlock(std::uint8_t* destination, std::int64_t count);
};
