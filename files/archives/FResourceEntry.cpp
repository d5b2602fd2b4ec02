#include "files/archives/FResourceEntry.h"

#include "core/streaming/SeekMode.h"
#include "files/archives/FFileArchive.h"
#include "files/streams/FMemoryStream.h"
#include "files/streams/FStream.h"

#include <algorithm>
#include <cstring>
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

bool FResourceEntry::read(FMemoryStream& directory, std::int16_t version)
{
    if (!directory.readInt32(m_flags) || !readSize(directory, version, m_offset)
        || !readSize(directory, version, m_storedSize))
        return false;
    m_uncompressedSize = m_storedSize;
    if (isCompressed() && !readSize(directory, version, m_uncompressedSize))
        return false;
    char16_t name[kMaxNameUnits + 1];
    if (!readName(directory, name))
        return false;
    setName(name);
    return true;
}

namespace {

// Most names are ASCII, which every code page a name may be read in (and the UTF-8 mark, which
// starts with a byte above it) leaves as it is: such a name is widened in place, cut as the
// conversion cuts it. False for any other text.
bool widenAscii(const char* text, std::size_t length, char16_t* name)
{
    if (std::any_of(text, text + length, [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; }))
        return false;
    const std::size_t kept = std::min(length, std::size_t(FResourceEntry::kMaxNameUnits));
    std::copy_n(reinterpret_cast<const unsigned char*>(text), kept, name);
    name[kept] = 0;
    return true;
}

} // namespace

bool FResourceEntry::readName(FMemoryStream& directory, char16_t* name)
{
    name[0] = 0;
    const std::int64_t start = directory.tell();
    if (start < 0 || start >= directory.getSize())
        return false;
    const char* text = reinterpret_cast<const char*>(directory.getData()) + start;
    const auto* end = static_cast<const char*>(std::memchr(text, 0, std::size_t(directory.getSize() - start)));
    // The name must end in its zero byte, not in the end of the directory.
    if (end == nullptr)
        return false;
    const auto size = std::size_t(end - text) + 1;
    // As FStreamer::readStringUtf8 reads it: a text too long to keep reads as empty.
    if (size <= std::size_t(FStreamer::kMaxStringBytes) && !widenAscii(text, size - 1, name))
        FStreamer::storeStringUtf8(text, size, name, kMaxNameUnits + 1);
    const std::int64_t next = start + std::int64_t(size);
    return directory.seek(next, kSeekFromStart) == next;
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
