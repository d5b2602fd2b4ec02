// Writes arbitrary bytes to a file and opens it as a resource archive by its path, as the web-app
// host opens the archives of its resources folder: the archive then reads through its own file
// handle, per member when it asks for one. Every member of an accepted directory is read whole,
// also through the native file system once the archive is mounted. Whatever the file holds,
// nothing may crash, hang or allocate what the file does not justify.

#include "files/archives/FArchiveManager.h"
#include "files/archives/FResourceArchive.h"
#include "files/compression/ZLibEngine.h"
#include "files/filesystem/FNFileSystem.h"
#include "files/paths/FNPath.h"
#include "files/streams/FStream.h"
#include "services/ServicesLibrary.h"

#include "core/text/String.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ScratchFile {
public:
    ScratchFile()
    {
        std::string pattern = (fs::temp_directory_path() / "archive-path-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_folder = pattern;
    }
    ~ScratchFile()
    {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    [[nodiscard]] fs::path file() const { return m_folder.empty() ? fs::path() : m_folder / "app.zpk"; }

private:
    fs::path m_folder;
};

// Reads the stream to its end, within a bound that keeps decompression bombs short.
void drain(FStream* stream)
{
    std::vector<std::uint8_t> piece(4096);
    for (std::int64_t total = 0; stream && total < (std::int64_t(4) << 20);) {
        const std::int64_t read = stream->readRaw(piece.data(), std::int32_t(piece.size()));
        if (read > std::int64_t(piece.size()))
            __builtin_trap();
        if (read <= 0)
            break;
        total += read;
    }
}

void readMembers(FResourceArchive& archive, const FFileArchiveNode& folder)
{
    for (const FFileArchiveNode* child = folder.firstChild(); child; child = child->nextSibling()) {
        if (child->isFolder()) {
            readMembers(archive, *child);
            continue;
        }
        FPath path;
        FFileArchive::nodePath(*child, path);
        auto direct = adopt(archive.openStream(&path, FFileSystem::kModeRead, nullptr));
        drain(direct.get());
        // The same member as a client names it: an archive URL through the native file system.
        String url(u"zpk://fuzzapp");
        String inner;
        path.getFullPath(inner);
        url.append(inner);
        FPath urlPath(url.text16(), FPath::kFile);
        if (FStream* routed = nativeFileSystem().openStream(&urlPath, FFileSystem::kModeRead, nullptr)) {
            drain(routed);
            static_cast<void>(nativeFileSystem().closeStream(routed)); // only read
        }
        static_cast<void>(nativeFileSystem().getFileSize(&urlPath));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool engineRegistered = [] {
        Services::registerLibrary();
        return ZLib::ZLibEngine::registerEngine();
    }();
    static const ScratchFile scratch;
    if (!engineRegistered || scratch.file().empty())
        return 0;
    {
        std::ofstream file(scratch.file(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!file)
            return 0;
    }
    FResourceArchive::setShowErrors(false);
    const FNPath path(scratch.file().u16string().c_str(), FPath::kFile);
    IPtr<FResourceArchive> archive = FResourceArchive::openPath(&path);
    if (!archive)
        return 0;
    if (!archive->getRoot())
        __builtin_trap();
    IPtr<FArchiveManager> manager = FArchiveManager::instance();
    if (!manager->mount(archive.get(), String(u"zpk"), String(u"fuzzapp")))
        __builtin_trap();
    readMembers(*archive, *archive->getRoot());
    static_cast<void>(manager->unmountFileSystem(archive.get()));
    return 0;
}
