#include "files/archives/FResourceEntry.h"

#include "files/archives/FFileArchive.h"
#include "files/streams/FStream.h"

#include <algorithm>
#include <array>
#include <bit>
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

bool FResourceEntry::writeSize(FStream& stream, std::int16_t version, std::int64_t value)
{
    if (version > 2)
        return stream.writeInt64(value);
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return false;
    return stream.writeInt32(static_cast<std::int32_t>(value));
}

namespace {

// A number in the directory's byte order; 0 and false when its bytes run out.
template <typename T> bool readNumber(FResourceEntry::DirectoryBytes& directory, T& value)
{
    value = T {};
    if (directory.end - directory.at < std::ptrdiff_t(sizeof(T)))
        return false;
    std::array<std::uint8_t, sizeof(T)> bytes {};
    std::memcpy(bytes.data(), directory.at, sizeof(T));
    const bool bigEndian = directory.byteOrder != FStreamer::kLittleEndian;
    if (bigEndian != (std::endian::native == std::endian::big))
        std::reverse(bytes.begin(), bytes.end());
    value = std::bit_cast<T>(bytes);
    directory.at += sizeof(T);
    return true;
}

// An offset or size: int32 up to version 2, int64 from version 3.
bool readSize(FResourceEntry::DirectoryBytes& directory, std::int16_t version, std::int64_t& value)
{
    if (version > 2)
        return readNumber(directory, value);
    std::int32_t narrow = 0;
    const bool read = readNumber(directory, narrow);
    value = narrow;
    return read;
}

} // namespace

bool FResourceEntry::read(DirectoryBytes& directory, std::int16_t version)
{
    if (!readNumber(directory, m_flags) || !readSize(directory, version, m_offset)
        || !readSize(directory, version, m_storedSize))
        return false;
    m_uncompressedSize = m_storedSize;
    if (isCompressed() && !readSize(directory, version, m_uncompressedSize))
        return false;
    return readName(directory);
}

bool FResourceEntry::readName(DirectoryBytes& directory)
{
    // The name must end in its zero byte, not in the end of the directory.
    if (directory.at == directory.end)
        return false;
    const char* text = reinterpret_cast<const char*>(directory.at);
    const auto* end = static_cast<const char*>(std::memchr(text, 0, std::size_t(directory.end - directory.at)));
    if (end == nullptr)
        return false;
    const auto size = std::size_t(end - text) + 1;
    directory.at += size;
    // As FStreamer::readStringUtf8 reads it: a text too long to keep reads as empty.
    if (size > std::size_t(FStreamer::kMaxStringBytes)) {
        setName(u"");
        return true;
    }
    if (!takeAsciiName(text, size - 1)) {
        char16_t name[kMaxNameUnits + 1];
        FStreamer::storeStringUtf8(text, size, name, kMaxNameUnits + 1);
        setName(name);
    }
    return true;
}

// Most names are ASCII, which every code page a name may be read in (and the UTF-8 mark, which
// starts with a byte above it) leaves as it is: such a name is widened in place, cut as the
// conversion cuts it.
bool FResourceEntry::takeAsciiName(const char* text, std::size_t length)
{
    if (std::any_of(text, text + length, [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; }))
        return false;
    const auto kept = static_cast<std::int32_t>(std::min(length, std::size_t(kMaxNameUnits)));
    char16_t name[kMaxNameUnits];
    std::copy_n(reinterpret_cast<const unsigned char*>(text), kept, name);
    m_name.assign(name, kept, false);
    m_nameHash = FFileArchive::hashName(std::u16string_view(name, std::size_t(kept)));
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
