#pragma once

#include "files/streams/FStream.h"
#include "files/streams/IMemoryStream.h"
#include "files/streams/ISizeableStream.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

// The stream over a block of memory: the carrier of encoded messages, request bodies and
// archive members. It either grows memory of its own (from the C allocator, in steps of
// kGrowthStep bytes) or reads and writes a caller's fixed memory, which it never frees, moves or
// writes past. Made to be subclassed.
//
// Positions are 64-bit and may lie beyond the end (a following write extends the stream; the
// bytes between read as zero) or below 0 (reads and writes then move nothing). Reading at or past
// the end answers 0 and leaves the position at the end.
//
// Failures: when memory cannot be had (allocation failure, a size beyond kMaxSize, or growth of
// a caller's memory) the error flag is set and stays set for the life of the stream (only
// detachData clears it): every later write answers 0 and isOk answers false. The content is kept.
//
// The class registry creates an empty growable stream by the name "FMemoryStream" and, as its
// IMemoryStream view, by the IMemoryStream ID. Not locked: one thread at a time.
class FMemoryStream : public FStream, public IMemoryStream, public ISizeableStream {
    DECLARE_CMOBJECT_CLASS(FMemoryStream, FStream, "FMemoryStream")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    static constexpr std::int64_t kGrowthStep = 4096;
    // The largest size a stream can take: the largest multiple of the growth step.
    static constexpr std::int64_t kMaxSize = INT64_MAX / kGrowthStep * kGrowthStep;

    // Empty and growable; the first write or setSize allocates.
    FMemoryStream() = default;
    // Over the caller's memory of length bytes (size and capacity), which must outlive the stream.
    // Null memory or a negative length give an empty growable stream.
    FMemoryStream(void* memory, std::int32_t length);
    // Own memory holding a copy of the other's bytes, its byte order, positioned at its end.
    explicit FMemoryStream(const FMemoryStream& other);
    FMemoryStream& operator=(const FMemoryStream&) = delete;

    // IMemoryStream and ISizeableStream, then FStream's interfaces.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    // Nothing when the other is this stream. Otherwise lets go of its memory and becomes an
    // empty growable stream holding a copy of the other's bytes and its byte order, positioned at
    // the end (a stream whose error flag is set stays empty).
    void assign(const FMemoryStream& other);
    // Takes over the other's memory, capacity, size, position, error flag and byte order; the
    // other is left an empty growable stream.
    void take(FMemoryStream& other);

    // The memory, borrowed (may be null); valid until the stream next changes size.
    [[nodiscard]] std::uint8_t* getData() const { return m_memory; }
    [[nodiscard]] std::int64_t getSize() const { return m_size; }
    [[nodiscard]] std::int64_t getCapacity() const { return m_capacity; }

    // n <= 0 frees own memory (a caller's is only forgotten): empty, position 0. Otherwise the
    // capacity grows to n rounded up to the growth step (it never shrinks here) and the size
    // becomes n; added bytes read as zero. A caller's memory cannot grow: its size changes only
    // when the rounded capacity equals its length. False, error flag set, content kept, when the
    // memory cannot be had.
    [[nodiscard]] bool setSize(std::int64_t n);
    // Size and position 0; memory and capacity kept.
    void clear();
    // Shrinks own memory to the size (frees it at size 0); false for a caller's memory. A shrink
    // the allocator refuses keeps the larger block.
    [[nodiscard]] bool compact();
    // Cuts the stream at the position (a position outside the content cuts nothing, or to 0 when
    // negative), then compact.
    [[nodiscard]] bool truncate();
    // Hands the memory to the caller, who frees it with free() (a caller's memory is given back
    // as it is). The stream is left without memory, capacity 0, position 0, error cleared; the
    // size is kept for the caller to read.
    [[nodiscard]] void* detachData();

    // --- CmObject.
    // A new growable stream holding a copy of the content, positioned at its end.
    [[nodiscard]] IPtr<CmObject> clone() const override;
    // The content in an object archive: an int32 byte count, then the bytes. False when a byte
    // was not written, or the content is too large for the count.
    [[nodiscard]] bool writeTo(IObjectArchive& archive) const override;
    // Reads content written so and replaces this stream's content with it, positioned at 0. A
    // count of 0 changes nothing. False, this stream unchanged, when the count cannot be read, is
    // negative, is more than the archive has left, or the archive holds fewer bytes than it says.
    [[nodiscard]] bool readFrom(IObjectArchive& archive) override;

    // --- FStream.
    void rewind() override { m_position = 0; }
    [[nodiscard]] bool isOk() const override { return !m_error; }
    // Cuts or extends this stream to end just after the copied bytes (setSize of position +
    // count), then copies; from a memory stream in one piece. False when fewer than count bytes
    // were copied or this stream's position is negative.
    [[nodiscard]] bool copyFrom(FStream& source, std::uint32_t count) override;
    // Rewinds and writes the whole content in one piece (pieces of at most 2 GiB); true when the
    // destination took all of it. The position stays 0.
    [[nodiscard]] bool copyTo(FStream& destination) override;

    using FStream::seek;
    using FStream::tell;
    std::int64_t readRaw(void* buffer, std::int32_t count) override;
    std::int64_t writeRaw(const void* buffer, std::int32_t count) override;
    // Modes 0 and 1 are not bounded; mode 2 moves only backwards from the end (a positive offset
    // lands on the end); any other mode, or a position that would overflow, changes nothing.
    std::int64_t seek(std::int64_t position, std::int32_t mode) override;
    std::int64_t tell() override { return m_position; }

    // --- ISizeableStream.
    [[nodiscard]] ResultCode getStreamSize(std::int64_t* size) override;
    // setSize; kOperationFailed when the error flag is set afterwards.
    [[nodiscard]] ResultCode setStreamSize(std::int64_t size) override;

private:
    struct FreeMemory {
        void operator()(std::uint8_t* memory) const { std::free(memory); }
    };

    [[nodiscard]] bool ownsMemory() const { return m_memory == nullptr || m_owned.get() == m_memory; }
    // Capacity for n bytes (1 <= n), allocating or growing own memory; false, error flag set, when
    // it cannot be had. The size is the caller's to set.
    [[nodiscard]] bool reserve(std::int64_t n);
    // Moves own memory (or none) to a block of the capacity; false, nothing changed, when the
    // allocator refuses.
    [[nodiscard]] bool reallocate(std::int64_t capacity);
    // Own memory freed, a caller's forgotten: no memory, capacity 0.
    void freeMemory();
    // freeMemory, size and position 0.
    void becomeEmpty();
    void zeroFill(std::int64_t from, std::int64_t to);

    std::unique_ptr<std::uint8_t, FreeMemory> m_owned;
    std::uint8_t* m_memory = nullptr;
    std::int64_t m_capacity = 0;
    std::int64_t m_size = 0;
    bool m_error = false;
    std::int64_t m_position = 0;
};
