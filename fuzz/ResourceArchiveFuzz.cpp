// Opens arbitrary bytes as a resource archive, as a file from a bundle or a download arrives, and
// reads every member of a directory that was accepted. Whatever the bytes say, opening and reading
// must end without a crash, a hang or an allocation the input does not justify.

#include "files/archives/FResourceArchive.h"
#include "files/compression/ZLibEngine.h"
#include "files/paths/FPath.h"
#include "files/streams/FMemoryStream.h"
#include "services/ServicesLibrary.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void readMembers(FResourceArchive& archive, const FFileArchiveNode& folder)
{
    std::vector<std::uint8_t> piece(4096);
    for (const FFileArchiveNode* child = folder.firstChild(); child; child = child->nextSibling()) {
        if (child->isFolder()) {
            readMembers(archive, *child);
            continue;
        }
        FPath path;
        FFileArchive::nodePath(*child, path);
        auto stream = adopt(archive.openStream(&path, FFileSystem::kModeRead, nullptr));
        // Deflate expands about a thousand times at most; a bound keeps bombs short.
        for (std::int64_t total = 0; stream && total < (std::int64_t(4) << 20);) {
            const std::int64_t read = stream->readRaw(piece.data(), std::int32_t(piece.size()));
            if (read > std::int64_t(piece.size()))
                __builtin_trap();
            if (read <= 0)
                break;
            total += read;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool engineRegistered = [] {
        Services::registerLibrary();
        return ZLib::ZLibEngine::registerEngine();
    }();
    if (!engineRegistered || size > std::size_t(INT32_MAX))
        return 0;
    FMemoryStream input(const_cast<std::uint8_t*>(data), static_cast<std::int32_t>(size));
    FResourceArchive::setShowErrors(false);
    FResourceArchive archive(&input);
    if (!archive.open())
        return 0;
    if (!archive.getRoot())
        __builtin_trap();
    readMembers(archive, *archive.getRoot());
    return 0;
}
