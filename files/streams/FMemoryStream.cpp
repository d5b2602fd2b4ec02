/*
 * Serves reads and writes from one block of memory through m_memory, while m_owned holds the same
 * pointer only when the stream must free it. Growth runs from writeRaw or setSize through reserve,
 * which rounds and checks ownership, to reallocate, which moves the block. Size and capacity are
 * kept apart, so bytes between them may be stale and are zeroed when the size grows over them. The
 * error flag, once set by reserve, blocks later writes.
 */
#include "files/streams/FMemoryStream.h"

#include "core/streaming/SeekMode.h"

#include <algorithm>
#include <cstring>

const MetaClass FMemoryStream::kMetaClass(
    "FMemoryStream", &createCmObject<FMemoryStream>, nullptr, &FStream::kMetaClass);

namespace {

// Components create a memory stream by the interface ID and get that view.
FUnknown* createStreamInterface()
{
    return static_cast<IMemoryStream*>(new FMemoryStream);
}

// Carries an ID and no name, the reverse of the record above, so each finds the class by one key.
const MetaClass kInterfaceRecord(nullptr, &createStreamInterface, IMemoryStream::iid.bytes());

std::int64_t roundUpToGrowthStep(std::int64_t size)
{
    // 1 gives 4096, 4096 stays, 4097 gives 8192. The sum cannot overflow for sizes up to kMaxSize.
    return (size + FMemoryStream::kGrowthStep - 1) / FMemoryStream::kGrowthStep * FMemoryStream::kGrowthStep;
}

} // namespace

FMemoryStream::FMemoryStream(void* memory, std::int32_t length)
{
    if (memory == nullptr || length < 0)
        return;
    // m_owned stays empty, which is what marks the memory as the caller's.
    m_memory = static_cast<std::uint8_t*>(memory);
    m_capacity = length;
    m_size = length;
}

ResultCode FMemoryStream::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IMemoryStream>(this, iid, object) || answerQuery<ISizeableStream>(this, iid, object))
        return kResultOk;
    return FStream::queryInterface(iid, object);
}

void FMemoryStream::take(FMemoryStream& other)
{
    // Without this test, emptying the other at the end would discard this stream's own content.
    if (&other == this)
        return;
    // Frees this stream's old block. If the other only borrowed its memory, m_owned becomes null
    // and the memory stays borrowed here too.
    m_owned = std::move(other.m_owned);
    m_memory = other.m_memory;
    m_capacity = other.m_capacity;
    m_size = other.m_size;
    m_position = other.m_position;
    m_error = other.m_error;
    setByteOrder(other.getByteOrder());
    other.becomeEmpty();
    other.m_error = false;
}

bool FMemoryStream::setSize(std::int64_t n)
{
    if (n <= 0) {
        becomeEmpty();
        return true;
    }
    if (!reserve(n))
        return false;
    // Shrinking from 100 to 10 fills nothing; growing back to 100 clears bytes 10 to 99, which
    // still held old content.
    zeroFill(m_size, n);
    m_size = n;
    return true;
}

void FMemoryStream::clear()
{
    m_size = 0;
    m_position = 0;
}

bool FMemoryStream::compact()
{
    if (!ownsMemory())
        return false;
    if (m_memory == nullptr)
        return true;
    if (m_size == 0) {
        freeMemory();
        return true;
    }
    // The capacity may now be off the growth step, such as 5000; the next growth rounds it up to
    // 8192.
    if (!reallocate(m_size))
        m_capacity = m_size; // the larger block stays; only the size counts
    return true;
}

bool FMemoryStream::truncate()
{
    m_size = std::clamp<std::int64_t>(m_position, 0, m_size);
    return compact();
}

void* FMemoryStream::detachData()
{
    void* memory = m_memory;
    static_cast<void>(m_owned.release()); // the caller frees it now
    m_memory = nullptr;
    m_capacity = 0;
    m_position = 0;
    m_error = false;
    return memory;
}

std::int64_t FMemoryStream::readRaw(void* buffer, std::int32_t count)
{
    if (m_memory == nullptr || m_position < 0)
        return 0;
    // Subtracting avoids the overflow that position plus count could cause. With size 100 and
    // position 90, a count of 20 becomes 10.
    if (count > m_size - m_position) {
        if (m_position >= m_size) {
            m_position = m_size;
            return 0;
        }
        count = static_cast<std::int32_t>(m_size - m_position);
    }
    if (count <= 0 || buffer == nullptr)
        return 0;
    std::memcpy(buffer, m_memory + m_position, std::size_t(count));
    m_position += count;
    return count;
}

std::int64_t FMemoryStream::writeRaw(const void* buffer, std::int32_t count)
{
    std::int64_t end = 0;
    if (m_error || __builtin_add_overflow(m_position, std::int64_t(count), &end))
        return 0;
    // A null buffer with a positive count still extends the stream with zeros where needed, but
    // answers 0 and leaves the position.
    const bool copying = count > 0 && buffer != nullptr && m_position >= 0;
    if (end > m_size) {
        // Reserve is skipped when the bytes fit: for a caller's 100-byte block it would round up
        // to 4096 and refuse.
        if (end > m_capacity && !reserve(end))
            return 0;
        // Bytes never written read as zero, never as what the allocator left there.
        zeroFill(m_size, copying ? m_position : end);
        m_size = end;
    }
    if (!copying || m_memory == nullptr)
        return 0;
    // With size 4, position 10 and count 3, bytes 4 to 9 were zeroed above, these go to 10 to 12,
    // and the size is 13.
    std::memmove(m_memory + m_position, buffer, std::size_t(count));
    m_position = end;
    return count;
}

std::int64_t FMemoryStream::seek(std::int64_t position, std::int32_t mode)
{
    switch (mode) {
    case kSeekFromStart:
        m_position = position;
        break;
    case kSeekFromCurrent:
        if (std::int64_t moved = 0; !__builtin_add_overflow(m_position, position, &moved))
            m_position = moved;
        break;
    case kSeekFromEnd:
        // At size 100, -30 gives 70, 30 gives 100 and -130 gives -30.
        m_position = position >= 0 ? m_size : m_size + position;
        break;
    default:
        break;
    }
    return m_position;
}

ResultCode FMemoryStream::getStreamSize(std::int64_t* size)
{
    if (size == nullptr)
        return kInvalidArgument;
    *size = m_size;
    return kResultOk;
}

ResultCode FMemoryStream::setStreamSize(std::int64_t size)
{
    // The flag is tested instead of the answer, so an earlier failure is reported even when this
    // change succeeds.
    static_cast<void>(setSize(size));
    return m_error ? kOperationFailed : kResultOk;
}

bool FMemoryStream::reserve(std::int64_t n)
{
    // Checked before rounding, which could overflow on a larger value.
    if (n > kMaxSize) {
        m_error = true;
        return false;
    }
    const std::int64_t capacity = roundUpToGrowthStep(std::max(m_capacity, n));
    // Comes before the ownership test, so a caller's 8192-byte block accepts 5000 bytes, which
    // round to exactly its capacity.
    if (capacity == m_capacity)
        return true;
    if (!ownsMemory()) {
        m_error = true;
        return false;
    }
    if (!reallocate(capacity)) {
        m_error = true;
        return false;
    }
    return true;
}

bool FMemoryStream::reallocate(std::int64_t capacity)
{
    // With no block yet, realloc allocates a new one. On failure the old block remains valid and
    // owned.
    auto* moved = static_cast<std::uint8_t*>(std::realloc(m_owned.get(), std::size_t(capacity)));
    if (moved == nullptr)
        return false;
    static_cast<void>(m_owned.release()); // realloc has taken the old block over
    m_owned.reset(moved);
    m_memory = moved;
    m_capacity = capacity;
    return true;
}

void FMemoryStream::becomeEmpty()
{
    freeMemory();
    m_size = 0;
    m_position = 0;
}

void FMemoryStream::freeMemory()
{
    // Does nothing for a caller's memory, as m_owned is then empty.
    m_owned.reset();
    m_memory = nullptr;
    m_capacity = 0;
}

void FMemoryStream::zeroFill(std::int64_t from, std::int64_t to)
{
    // The range is reversed when shrinking or writing inside the content; its negative length
    // would turn into a huge unsigned one.
    if (to > from)
        std::memset(m_memory + from, 0, std::size_t(to - from));
}
