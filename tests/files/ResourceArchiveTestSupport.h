/*
 * Builds resource archives for tests in two ways and wraps the archive calls so that tests can
 * name members by plain text. ArchiveBytes chains fields into a raw byte image, which writeFile
 * can put on disk for openArchive; writeArchive instead drives FResourceArchive itself from create
 * to writeDirectory. The member helpers turn a text into an FPath and make one call through
 * FFileSystem, so they share the rule that a trailing slash means a folder.
 */
#pragma once

#include "files/archives/FResourceArchive.h"
#include "files/compression/ZLibEngine.h"
#include "files/paths/FNPath.h"

#include "tests/files/StreamTestSupport.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// Little-endian bytes of an archive, put together field by field.
class ArchiveBytes {
public:
    // The length comes from the view, so zero bytes inside it are appended too; returning *this
    // lets calls chain in the order the fields have in the file.
    ArchiveBytes& raw(std::string_view bytes)
    {
        m_bytes.append(bytes);
        return *this;
    }
    ArchiveBytes& header() { return raw("Tressvale Resource File\r\n"); }
    // Keeps the low four bytes: -1 becomes FF FF FF FF.
    ArchiveBytes& int32(std::int64_t value) { return little(static_cast<std::uint64_t>(value), 4); }
    ArchiveBytes& int64(std::int64_t value) { return little(static_cast<std::uint64_t>(value), 8); }
    // A directory record; sizes are 64-bit from version 3 on.
    ArchiveBytes& record(int version, std::int32_t flags, std::int64_t offset, std::int64_t stored,
        std::string_view name, std::int64_t uncompressed = -1)
    {
        // An uncompressed record named "a.txt" takes 4 + 4 + 4 + 6 = 18 bytes in version 2 and 4 +
        // 8 + 8 + 6 = 26 in version 3. The uncompressed size is present only when the flags hold
        // kCompressed.
        int32(flags);
        const auto size
            = [&](std::int64_t value) -> ArchiveBytes& { return version > 2 ? int64(value) : int32(value); };
        size(offset);
        size(stored);
        if (flags & FResourceEntry::kCompressed)
            size(uncompressed);
        raw(name);
        // The explicit length 1 matters: a view made from the bare literal would be empty, and the
        // name would lose its closing zero.
        return raw(std::string_view("\0", 1));
    }
    // A version-1 trailer.
    ArchiveBytes& trailer1(std::int32_t directorySize, std::int32_t entryCount)
    {
        return int32(directorySize).int32(entryCount).int32(16).raw("ZPKF");
    }
    // A 48-byte trailer with the engine ID text (32 characters, or zero bytes when empty).
    ArchiveBytes& trailer48(
        std::string_view engineId, std::int32_t directorySize, std::int32_t entryCount, std::string_view type)
    {
        // The total is 32 + 3 * 4 + 4 = 48 only when a given ID has 32 characters and the type has
        // four, so callers must pass those lengths.
        raw(engineId.empty() ? std::string(32, '\0') : std::string(engineId));
        return int32(directorySize).int32(entryCount).int32(48).raw(type);
    }
    [[nodiscard]] std::size_t size() const { return m_bytes.size(); }
    [[nodiscard]] const std::string& bytes() const { return m_bytes; }

private:
    ArchiveBytes& little(std::uint64_t value, int count)
    {
        // Lowest byte first: 0x0102 with count 4 gives 02 01 00 00. The count must not exceed 8,
        // the width of the value in bytes.
        for (int index = 0; index < count; ++index)
            m_bytes.push_back(static_cast<char>(value >> (8 * index)));
        return *this;
    }

    std::string m_bytes;
};

inline constexpr const char* kZlibEngineIdText = "443752F15680439CAC5CB48A13A8D6DE";

inline std::string readFile(const std::filesystem::path& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// A path inside an archive: a folder when the text ends in "/".
inline FPath member(const char16_t* text)
{
    // Calling back() on an empty view is undefined, hence the test before it; empty text counts as
    // a file.
    const std::u16string_view view(text);
    return FPath(text, !view.empty() && view.back() == u'/' ? FPath::kFolder : FPath::kFile);
}

inline FNPath nativePath(const std::filesystem::path& path, std::int16_t kind = FPath::kFile)
{
    FNPath native(kind);
    native.setPosixPath(path.string().c_str());
    return native;
}

inline IPtr<FResourceArchive> openArchive(const std::filesystem::path& path)
{
    const FNPath native = nativePath(path);
    return FResourceArchive::openPath(&native);
}

// The member opened for reading through the file-system interface.
inline IPtr<FStream> openMember(FFileSystem& archive, const char16_t* text, std::int32_t mode = FFileSystem::kModeRead)
{
    FPath path = member(text);
    return adopt(archive.openStream(&path, mode, nullptr));
}

inline std::int64_t sizeOf(FFileSystem& archive, const char16_t* text)
{
    FPath path = member(text);
    return archive.getFileSize(&path);
}

inline bool exists(FFileSystem& archive, const char16_t* text)
{
    FPath path = member(text);
    return archive.fileExists(&path);
}

inline bool removeMember(FFileSystem& archive, const char16_t* text)
{
    FPath path = member(text);
    return archive.deleteFile(&path);
}

inline bool renameMember(FFileSystem& archive, const char16_t* text, const char16_t* newName)
{
    FPath path = member(text);
    return archive.renameFile(&path, newName);
}

// The full text of the node's path.
inline String pathText(const FFileArchiveNode& node)
{
    FPath path;
    FFileArchive::nodePath(node, path);
    String text;
    path.getFullPath(text);
    return text;
}

// Writes an archive at the path with the members (path inside, content), compressed when an
// engine is asked for. False when any step fails.
inline bool writeArchive(const std::filesystem::path& path, bool withEngine,
    const std::vector<std::pair<std::u16string, std::string>>& members)
{
    if (withEngine && !ZLib::ZLibEngine::registerEngine())
        return false;
    FResourceArchive archive(nativePath(path));
    const FUID engineId = ZLib::ZLibEngine::kClassId;
    if (!archive.create(withEngine ? FResourceArchive::kModeCompress : 0, &engineId))
        return false;
    for (const auto& [memberPath, content] : members) {
        FMemoryStream source;
        // fillStream rewinds, so addStream starts at the first byte of the content.
        fillStream(source, content);
        auto* entry = static_cast<FResourceEntry*>(archive.makeNode(member(memberPath.c_str())));
        if (!entry || !archive.addStream(&source, entry, nullptr))
            return false;
    }
    // Reached only after every member was added; an earlier failure returns without writing a
    // directory.
    return archive.writeDirectory();
}

} // namespace TestSupport
