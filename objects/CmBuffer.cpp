/*
 * Gives a byte block its equality, its clone and its binary record. The archive methods pass their
 * stream to the static writeBuffer and readBuffer, which serve plain buffers too and must agree on
 * the layout. Both move the bytes in bounded pieces, and a raw call that moves fewer bytes than
 * asked ends the operation with false.
 */
#include "objects/CmBuffer.h"

#include "core/streaming/FStreamer.h"
#include "objects/IObjectArchive.h"

#include <algorithm>

namespace {

// Memory for a record grows from this size by doubling, as its bytes arrive.
constexpr std::uint64_t kFirstReadBlock = 64 * 1024;
// Bounds writes as well as reads: sizes are uint32, but the raw calls take an int32 length, which
// a whole large block could overflow.
constexpr std::uint32_t kReadPiece = 1024 * 1024;
// A record's header: the two uint32 sizes.
constexpr std::int64_t kHeaderBytes = 8;

} // namespace

const MetaClass CmBuffer::kMetaClass("CmBuffer", &createCmObject<CmBuffer>, nullptr, &CmObject::kMetaClass);

bool CmBuffer::isEqual(const CmObject* other) const
{
    const auto* buffer = other && other->isTypeOf(kClassName) ? static_cast<const CmBuffer*>(other) : nullptr;
    return buffer && equals(*buffer);
}

IPtr<CmObject> CmBuffer::clone() const
{
    return makeObject<CmBuffer>(*this);
}

bool CmBuffer::writeTo(IObjectArchive& archive) const
{
    return writeBuffer(archive.getStreamer(), *this);
}

bool CmBuffer::readFrom(IObjectArchive& archive)
{
    return readBuffer(archive.getStreamer(), *this, archive.getBytesLeft());
}

bool CmBuffer::writeBuffer(FStreamer& stream, const Buffer& buffer)
{
    const std::uint32_t filled = buffer.fillSize();
    if (!stream.writeUInt32(buffer.size()) || !stream.writeUInt32(filled))
        return false;
    for (std::uint32_t written = 0; written < filled;) {
        const std::uint32_t piece = std::min(filled - written, kReadPiece);
        if (stream.writeRaw(buffer.data() + written, std::int32_t(piece)) != piece)
            return false;
        written += piece;
    }
    // A size of 10 with 4 bytes in use writes those 4 and pads 6, so the record's length always
    // follows from its size field.
    return stream.pad(std::int64_t(buffer.size()) - filled);
}

bool CmBuffer::readBuffer(FStreamer& stream, Buffer& buffer, std::int64_t bytesLeft)
{
    std::uint32_t size = 0;
    std::uint32_t filled = 0;
    if (!stream.readUInt32(size) || !stream.readUInt32(filled))
        return false;
    // Signed arithmetic matters: with 20 bytes left a size up to 12 passes, and with fewer than 8
    // the limit is negative and even size 0 is refused.
    if (bytesLeft >= 0 && std::int64_t(size) > bytesLeft - kHeaderBytes)
        return false;
    // Filled apart from the caller's buffer, which stays untouched until every byte has arrived.
    Buffer incoming;
    for (std::uint32_t done = 0; done < size;) {
        if (done == incoming.size()) {
            // A size of 200000 grows through 65536 and 131072 to 200000. The doubling is done in
            // 64 bits, as it could overflow 32.
            const std::uint64_t grown
                = std::min<std::uint64_t>(size, std::max<std::uint64_t>(2ull * done, kFirstReadBlock));
            if (!incoming.setSize(std::uint32_t(grown)))
                return false;
        }
        const std::uint32_t piece = std::min(incoming.size() - done, kReadPiece);
        if (stream.readRaw(incoming.data() + done, std::int32_t(piece)) != piece)
            return false;
        done += piece;
    }
    static_cast<void>(incoming.setFillSize(std::min(filled, size)));
    buffer.take(incoming);
    return true;
}
