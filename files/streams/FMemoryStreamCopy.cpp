#include "files/streams/FMemoryStream.h"

#include "core/streaming/SeekMode.h"
#include "objects/IObjectArchive.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::int64_t kMaxWrite = std::numeric_limits<std::int32_t>::max();

// One write takes at most an int32 count; true when every byte was taken.
bool writeInPieces(FStreamer& destination, const std::uint8_t* bytes, std::int64_t count)
{
    while (count > 0) {
        const std::int64_t piece = std::min(count, kMaxWrite);
        if (destination.writeRaw(bytes, static_cast<std::int32_t>(piece)) != piece)
            return false;
        bytes += piece;
        count -= piece;
    }
    return true;
}

// What a stream holds; after detachData the size is still there but the bytes are not.
std::int64_t contentSize(const FMemoryStream& stream)
{
    return stream.getData() ? stream.getSize() : 0;
}

} // namespace

FMemoryStream::FMemoryStream(const FMemoryStream& other)
    : FStream(other)
{
    static_cast<void>(writeInPieces(*this, other.getData(), contentSize(other)));
}

void FMemoryStream::assign(const FMemoryStream& other)
{
    if (&other == this)
        return;
    becomeEmpty();
    setByteOrder(other.getByteOrder());
    static_cast<void>(writeInPieces(*this, other.getData(), contentSize(other)));
}

bool FMemoryStream::copyFrom(FStream& source, std::uint32_t count)
{
    std::int64_t end = 0;
    if (m_position < 0 || __builtin_add_overflow(m_position, std::int64_t(count), &end) || !setSize(end))
        return false;
    if (!source.isTypeOf(kClassName))
        return copyStream(source, *this, count);
    auto& memorySource = static_cast<FMemoryStream&>(source);
    const std::int64_t available
        = memorySource.m_position < 0 ? 0 : contentSize(memorySource) - memorySource.m_position;
    const std::int64_t copied = std::clamp<std::int64_t>(available, 0, count);
    // Read the source's memory only now: setSize may have moved it when the source is this stream.
    if (copied > 0 && !writeInPieces(*this, memorySource.m_memory + memorySource.m_position, copied))
        return false;
    memorySource.seek(copied, kSeekFromCurrent);
    return copied == count;
}

bool FMemoryStream::copyTo(FStream& destination)
{
    if (m_position != 0)
        rewind();
    return writeInPieces(destination, m_memory, contentSize(*this));
}

IPtr<CmObject> FMemoryStream::clone() const
{
    return makeObject<FMemoryStream>(*this);
}

bool FMemoryStream::writeTo(IObjectArchive& archive) const
{
    FStreamer& stream = archive.getStreamer();
    const std::int64_t size = contentSize(*this);
    if (size > kMaxWrite || !stream.writeInt32(static_cast<std::int32_t>(size)))
        return false;
    return writeInPieces(stream, m_memory, size);
}

bool FMemoryStream::readFrom(IObjectArchive& archive)
{
    FStreamer& stream = archive.getStreamer();
    std::int32_t count = 0;
    if (!stream.readInt32(count) || count < 0)
        return false;
    if (count == 0)
        return true;
    if (const std::int64_t left = archive.getBytesLeft(); left >= 0 && count > left)
        return false;
    // Gathered apart first: memory grows only with bytes that really came, and a short archive
    // leaves this stream as it was.
    FMemoryStream incoming;
    if (!copyStream(stream, incoming, static_cast<std::uint32_t>(count)) || !setSize(count))
        return false;
    rewind();
    const bool written = writeInPieces(*this, incoming.m_memory, count);
    rewind();
    return written;
}
