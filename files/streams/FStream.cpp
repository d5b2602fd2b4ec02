/*
 * Answers the IBStream calls by passing each to a raw operation of the concrete stream class and
 * turning the byte count or position it gives into a result code. Arguments are checked before the
 * raw call. Copying defaults to the chunked helpers copyStream and copyWhole, which a subclass
 * replaces by overriding copyFrom and copyTo.
 */
#include "files/streams/FStream.h"

#include "core/streaming/SeekMode.h"

#include <limits>
#include <string>

const MetaClass FStream::kMetaClass("FStream", nullptr, nullptr, &CmObject::kMetaClass);

// CmObject is default-constructed, not copied, so the copy starts with its own reference count.
FStream::FStream(const FStream& other)
    : CmObject()
    , FStreamer(other.getByteOrder())
    , m_fileType(other.m_fileType)
{ }

ResultCode FStream::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IBStream>(this, iid, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

IPtr<CmObject> FStream::clone() const
{
    return {};
}

bool FStream::copyFrom(FStream& source, std::uint32_t count)
{
    return copyStream(source, *this, count);
}

bool FStream::copyTo(FStream& destination)
{
    return copyWhole(destination, *this);
}

ResultCode FStream::read(void* buffer, std::int32_t count, std::int32_t* countRead)
{
    if (count < 0 || (buffer == nullptr && count > 0))
        return kInvalidArgument;
    const std::int64_t read = readRaw(buffer, count);
    // A short read, say 10 of 100 bytes, is still kResultOk, so the caller has to look at
    // *countRead.
    if (read < 1)
        return kResultFalse;
    if (countRead)
        *countRead = static_cast<std::int32_t>(read);
    return kResultOk;
}

ResultCode FStream::write(const void* buffer, std::int32_t count, std::int32_t* countWritten)
{
    if (count < 0 || (buffer == nullptr && count > 0))
        return kInvalidArgument;
    const std::int64_t written = writeRaw(buffer, count);
    // Unlike in read, a partial transfer is a failure: 10 of 100 bytes gives kResultFalse.
    if (written < count)
        return kResultFalse;
    if (countWritten)
        *countWritten = static_cast<std::int32_t>(written);
    return written == count ? kResultOk : kResultFalse;
}

ResultCode FStream::seek(std::int64_t position, std::int32_t mode, std::int64_t* newPosition)
{
    if (mode != kSeekFromCurrent && mode != kSeekFromEnd)
        mode = kSeekFromStart;
    // Two arguments pick the raw seek of the stream class, not this three-argument form.
    const std::int64_t reached = seek(position, mode);
    if (newPosition)
        *newPosition = reached;
    return reached < 0 ? kResultFalse : kResultOk;
}

ResultCode FStream::tell(std::int64_t* position)
{
    if (position == nullptr)
        return kInvalidArgument;
    *position = tell();
    return kResultOk;
}

std::int32_t FStream::writeString16(const char16_t* text, bool withTerminator)
{
    if (text == nullptr)
        return 0;
    const std::size_t units = std::char_traits<char16_t>::length(text) + (withTerminator ? 1 : 0);
    // The byte count must fit an int32: at two bytes a unit the limit is 1073741823 units,
    // terminator included.
    if (units > std::size_t(std::numeric_limits<std::int32_t>::max()) / sizeof(char16_t))
        return 0;
    return static_cast<std::int32_t>(writeRaw(text, static_cast<std::int32_t>(units * sizeof(char16_t))));
}
