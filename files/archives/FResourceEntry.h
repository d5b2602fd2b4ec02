#pragma once

#include "core/streaming/FStreamer.h"
#include "core/text/String.h"
#include "files/archives/FFileArchiveNode.h"

#include <cstddef>
#include <cstdint>

class FStream;

// One member of a resource archive: a folder or a file with the position and sizes of its stored
// bytes, as one directory record holds them.
//
// Record: int32 flags; offset, stored size and (only when kCompressed is set) uncompressed size,
// int32 up to version 2 and int64 from version 3; the name as zero-terminated text (ASCII as it
// is, any other text as EF BB BF and UTF-8). The writer always adds kUnicodeName.
class FResourceEntry : public FFileArchiveNode {
    DECLARE_CMOBJECT_CLASS(FResourceEntry, FFileArchiveNode, "FResourceEntry")

    // Record flags.
    static constexpr std::int32_t kFolder = 0x01;
    static constexpr std::int32_t kFile = 0x02;
    static constexpr std::int32_t kCompressed = 0x04;
    static constexpr std::int32_t kUnicodeName = 0x08;
    // The longest name kept on reading, in UTF-16 units.
    static constexpr std::int32_t kMaxNameUnits = 255;
    // The name of the record that ends a folder.
    static constexpr const char16_t* kFolderEnd = u"..";

    // A file entry, offset and sizes 0, empty name.
    FResourceEntry()
        : FResourceEntry(kFile)
    { }
    explicit FResourceEntry(std::int32_t flags)
        : m_flags(flags)
    { }

    [[nodiscard]] IPtr<CmObject> clone() const override;

    [[nodiscard]] bool isFolder() const override { return (m_flags & kFolder) != 0; }
    void getName(String& name) const override { name = m_name; }
    void getTitle(String& title) const override { title = m_name; }
    [[nodiscard]] const String& getNameText() const override { return m_name; }
    [[nodiscard]] std::int64_t getNameHash() const override { return m_nameHash; }
    void setName(const char16_t* name) override;
    [[nodiscard]] std::int64_t getOffset() const override { return m_offset; }
    [[nodiscard]] std::int64_t getStoredSize() const override { return m_storedSize; }
    [[nodiscard]] std::int64_t getUncompressedSize() const override { return m_uncompressedSize; }

    [[nodiscard]] std::int32_t getFlags() const { return m_flags; }
    void setFlags(std::int32_t flags) { m_flags = flags; }
    [[nodiscard]] bool isCompressed() const { return (m_flags & kCompressed) != 0; }
    // Where the stored bytes lie and how many there are; the uncompressed size of a member that
    // is not compressed is its stored size.
    void setPlacement(std::int64_t offset, std::int64_t storedSize, std::int64_t uncompressedSize);

    // The part of a directory held in memory that is still to be read, in its byte order.
    struct DirectoryBytes {
        const std::uint8_t* at = nullptr;
        const std::uint8_t* end = nullptr;
        std::int16_t byteOrder = FStreamer::kLittleEndian;
    };
    // One record in the format of the version, read in place; the directory moves past it. False
    // on a short read or an unterminated name; then the entry holds what was read so far.
    [[nodiscard]] bool read(DirectoryBytes& directory, std::int16_t version);
    // False when a byte was not written or an offset or size does not fit the version's fields.
    [[nodiscard]] bool write(FStream& stream, std::int16_t version) const;

private:
    FResourceEntry(const FResourceEntry& other);

    [[nodiscard]] static bool writeSize(FStream& stream, std::int16_t version, std::int64_t value);
    // Takes the name, which must end in its zero byte, in one piece.
    [[nodiscard]] bool readName(DirectoryBytes& directory);
    // Takes a name of ASCII bytes as it is; false, nothing changed, for any other text.
    [[nodiscard]] bool takeAsciiName(const char* text, std::size_t length);

    std::int32_t m_flags;
    std::int64_t m_offset = 0;
    std::int64_t m_storedSize = 0;
    std::int64_t m_uncompressedSize = 0;
    std::int64_t m_nameHash = 0;
    String m_name;
};
