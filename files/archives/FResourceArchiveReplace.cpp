/*
 * Swaps one member's stored bytes for another file's contents by assembling a complete new archive
 * in a temporary file. The new bytes are first encoded in memory, because their size decides how
 * far the members behind them move. The open archive's tree is then corrected, the untouched byte
 * ranges are copied as they are, and the directory is written from that same tree. The old range
 * has to be noted before the tree changes, and the tree has to be final before the directory is
 * written.
 */
#include "core/streaming/SeekMode.h"
#include "files/archives/FResourceArchive.h"
#include "files/archives/detail/ReplacementFile.h"
#include "files/filesystem/FNFileSystem.h"
#include "files/streams/FMemoryStream.h"

#include <algorithm>
#include <vector>

// Replacing the stored bytes of one member of an archive file.

namespace {

// Copies the source's bytes from start up to end to the destination's position; false on a
// short read or write.
bool copyRange(FStream& source, std::int64_t start, std::int64_t end, FStream& destination)
{
    if (end <= start)
        return true;
    if (source.seek(start, kSeekFromStart) != start)
        return false;
    std::vector<char> chunk(FResourceArchive::kCopyChunkBytes);
    for (std::int64_t left = end - start; left > 0;) {
        // The raw calls take an int32 count, so the 64-bit remainder is cut to a chunk before it
        // is narrowed.
        const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(left, FResourceArchive::kCopyChunkBytes));
        if (source.readRaw(chunk.data(), count) != count || destination.writeRaw(chunk.data(), count) != count)
            return false;
        left -= count;
    }
    return true;
}

// Writes the bytes in pieces a single write can take; false on a short write.
bool writeAll(FStream& destination, const std::uint8_t* bytes, std::int64_t count)
{
    while (count > 0) {
        const auto piece = static_cast<std::int32_t>(std::min<std::int64_t>(count, FResourceArchive::kCopyChunkBytes));
        if (destination.writeRaw(bytes, piece) != piece)
            return false;
        bytes += piece;
        count -= piece;
    }
    return true;
}

} // namespace

// Moves the recorded offset of each member at or past from, folder by folder; sizes stay as they
// are. The excepted entry matters when the replaced member was empty: its old end equals its own
// offset, so it would be moved along with its followers.
void FResourceArchive::shiftOffsets(
    FFileArchiveNode& node, std::int64_t from, std::int64_t delta, const FFileArchiveNode* except)
{
    for (FFileArchiveNode* child = node.firstChild(); child; child = child->nextSibling()) {
        if (child->isFolder()) {
            shiftOffsets(*child, from, delta, except);
            continue;
        }
        auto* entry = castObject<FResourceEntry>(static_cast<FObject*>(child));
        if (entry && entry != except && entry->getOffset() >= from)
            entry->setPlacement(entry->getOffset() + delta, entry->getStoredSize(), entry->getUncompressedSize());
    }
}

// Finds the highest offset plus stored size among the members below the node, or below the root
// when node is null. Tree order need not match file order, so all of them are compared. A sum that
// overflows is passed over, and a tree without members gives 0.
std::int64_t FResourceArchive::getDataEnd(const FFileArchiveNode* node) const
{
    const FFileArchiveNode* from = node ? node : getRoot();
    std::int64_t end = 0;
    for (const FFileArchiveNode* child = from ? from->firstChild() : nullptr; child; child = child->nextSibling()) {
        if (child->isFolder()) {
            end = std::max(end, getDataEnd(child));
            continue;
        }
        std::int64_t sum = 0;
        if (!__builtin_add_overflow(child->getOffset(), child->getStoredSize(), &sum) && sum != 0)
            end = std::max(end, sum);
    }
    return end;
}

bool FResourceArchive::replaceMember(FNPath* archiveFile, FPath* memberPath, FPath* sourceFile)
{
    if (!archiveFile || !memberPath || !sourceFile || !archiveFile->isFile() || !memberPath->isFile()
        || !sourceFile->isFile())
        return false;
    auto archive = makeObject<FResourceArchive>(*archiveFile);
    if (!archive->open())
        return false;
    auto* entry = castObject<FResourceEntry>(static_cast<FObject*>(archive->findNode(*memberPath)));
    if (!entry || entry->isFolder())
        return false;
    // These three values describe the old file and are read now because writeMember overwrites the
    // entry's placement.
    const std::int64_t oldOffset = entry->getOffset();
    const std::int64_t oldEnd = oldOffset + entry->getStoredSize();
    const std::int64_t oldDataEnd = archive->getDataEnd(nullptr);

    FStream* opened = nativeFileSystem().openStream(sourceFile, kModeRead, nullptr);
    if (!opened)
        return false;
    IPtr<FStream> source = adopt(opened);
    FMemoryStream data;
    // Writing to memory rather than to the archive's stream also keeps writeMember from calling
    // the filter's willWrite.
    const bool encoded = archive->writeMember(source, &data, entry, nullptr);
    static_cast<void>(nativeFileSystem().closeStream(source.take())); // only read
    if (!encoded)
        return false;
    const std::int64_t newSize = data.getSize();
    // writeMember recorded an offset within the memory stream; the member really begins where the
    // old one did.
    entry->setPlacement(oldOffset, newSize, entry->getUncompressedSize());
    // With a member at 100 of 50 bytes replaced by 80 bytes, the old end is 150 and the delta 30,
    // so a member at 150 moves to 180 and one at 40 stays.
    shiftOffsets(*archive->getRoot(), oldEnd, newSize - (oldEnd - oldOffset), entry);

    // The new file: the bytes before the member, its new bytes, the bytes after it, the directory.
    Files::detail::ReplacementFile replacement(*archiveFile);
    auto output = makeObject<FResourceArchive>(replacement.temporary());
    FUID engineId;
    const bool compressed = archive->getEngineClassId(engineId);
    FStream& input = *archive->getStream();
    bool written = output->create(compressed ? kModeCompress : 0, compressed ? &engineId : nullptr)
        && (!compressed || output->getCompressionEngine())
        && copyRange(input, kHeaderBytes, oldOffset, *output->getStream())
        && writeAll(*output->getStream(), data.getData(), newSize)
        && copyRange(input, oldEnd, oldDataEnd, *output->getStream());
    if (written) {
        // The tree is lent to the output for its directory, which flushes and syncs the file.
        output->setRoot(IPtr<FFileArchiveNode>(archive->getRoot()));
        // getDataEnd now sees the shifted tree, so the directory starts right behind the last
        // member's new end.
        written
            = output->getStream()->seek(archive->getDataEnd(nullptr), kSeekFromStart) >= 0 && output->writeDirectory();
    }
    // Both archives are closed before the commit, and a failed write skips the commit altogether.
    static_cast<void>(output->close()); // always true
    static_cast<void>(archive->close()); // always true
    return written && replacement.commit();
}
