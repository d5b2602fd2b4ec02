#include "files/archives/FResourceEntry.h"

#include "core/streaming/SeekMode.h"
#include "files/archives/FFileArchive.h"
#include "files/streams/FStream.h"

#include <limits>

const MetaClass FResourceEntry::kMetaClass(
    "FResourceEntry", &createCmObject<FResourceEntry>, nullptr, &FFileArchiveNode::kMetaClass);

FResourceEntry::FResourceEntry(const FResourceEntry& other)
    : FFileArchiveNode(other)
    , m_flags(other.m_flags)
    , m_offset(other.m_offset)
    , m_storedSize(other.m_storedSize)
    , m_uncompressedSize(other.m_uncompressedSize)
    , m_nameHash(other.m_nameHash)
    , m_name(other.m_name)
{ }

IPtr<CmObject> FResourceEntry::clone() const
{
    return adopt(new FResourceEntry(*this));
}

void FResourceEntry::setName(const char16_t* name)
{
    m_name = String(name ? name : u"");
    m_nameHash = FFileArchive::hashName(m_name.text16());
}

void FResourceEntry::setPlacement(std::int64_t offset, std::int64_t storedSize, std::int64_t uncompressedSize)
{
    m_offset = offset;
    m_storedSize = storedSize;
    m_uncompressedSize = uncompressedSize;
}

bool FResourceEntry::readSize(FStream& stream, std::int16_t version, std::int64_t& value)
{
    if (version > 2)
        return stream.readInt64(value);
    std::int32_t narrow = 0;
    const bool read = stream.readInt32(narrow);
    value = narrow;
    return read;
}

bool FResourceEntry::writeSize(FStream& stream, std::int16_t version, std::int64_t value)
{
    if (version > 2)
        return stream.writeInt64(value);
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return false;
    return stream.writeInt32(static_cast<std::int32_t>(value));
}

bool FResourceEntry::read(FStream& stream, std::int16_t version)
{
    if (!stream.readInt32(m_flags) || !readSize(stream, version, m_offset) || !readSize(stream, version, m_storedSize))
        return false;
    m_uncompressedSize = m_storedSize;
    if (isCompressed() && !readSize(stream, version, m_uncompressedSize))
        return false;
    char16_t name[kMaxNameUnits + 1] = {};
    const std::int64_t start = stream.tell();
    stream.readStringUtf8(name, kMaxNameUnits + 1);
    // The name must end in its zero byte, not in the end of the stream.
    std::uint8_t last = 1;
    if (stream.tell() <= start || stream.seek(-1, kSeekFromCurrent) < 0 || !stream.readUChar8(last) || last != 0)
        return false;
    setName(name);
    return true;
}

bool FResourceEntry::write(FStream& stream, std::int16_t version) const
{
    if (!stream.writeInt32(m_flags | kUnicodeName) || !writeSize(stream, version, m_offset)
        || !writeSize(stream, version, m_storedSize))
        return false;
    if (isCompressed() && !writeSize(stream, version, m_uncompressedSize))
        return false;
    String name(m_name);
    return stream.writeStringUtf8(name.text16());
}
