/*
 * Creates an archive file, appends member data to it and closes it off with a directory. create
 * writes the header line, writeMember stores each member at the stream's current position and
 * records the placement in its entry, and writeDirectory turns the finished tree into entries
 * followed by a trailer. The directory must come after the last member, as it repeats the
 * placements recorded until then. Whether an engine is set decides both compression and the
 * directory's version.
 */
#include "files/archives/FResourceArchive.h"
#include "files/archives/ResourceArchiveFilter.h"
#include "files/archives/ResourceTrailer.h"
#include "files/archives/detail/MemberName.h"
#include "files/compression/FCompressionStream.h"
#include "files/detail/ProgressCount.h"
#include "files/filesystem/FNFileSystem.h"
#include "files/progress/ProgressHook.h"
#include "files/streams/FMemoryStream.h"

#include <limits>
#include <utility>
#include <vector>

bool FResourceArchive::create(std::int32_t mode, const FUID* engineClassId)
{
    static_cast<void>(close()); // the container is created anew, whatever the old one held
    if (mode & kModeCompress)
        static_cast<void>(setCompressionEngine(engineClassId)); // none registered: members are stored plain
    if (!getContainerPath())
        return false;
    FStream* created = nativeFileSystem().createStream(getContainerPath(), kModeCreateArchive, nullptr);
    if (!created)
        return false;
    IPtr<FStream> file = adopt(created);
    file->setByteOrder(FStreamer::kLittleEndian);
    if (file->writeString8(kHeaderLine, false) != kHeaderBytes)
        return false;
    // Stream and root are set only once the header is written in full, so a file with a short
    // header is not taken on as the container.
    setStream(std::move(file));
    setRoot(createNode(true));
    return true;
}

bool FResourceArchive::addStream(FStream* source, FResourceEntry* entry, ProgressHook* hook)
{
    return writeMember(source, getStream(), entry, hook);
}

bool FResourceArchive::writeMember(FStream* source, FStream* destination, FResourceEntry* entry, ProgressHook* hook)
{
    if (!source || !destination || !entry)
        return false;
    // The filter hears only of members going into this archive's own file, not of those encoded
    // into a memory stream.
    if (m_filter && destination == getStream())
        m_filter->willWrite(*this, *entry);
    // An estimate of 0.8 selects compression, while 1.0 or more stores the member plain, since
    // nothing would be gained.
    const bool compress = m_engine && FCompressionStream::estimateRatio(source, m_engine, kCompressionLevel) < 1.0f;
    // Estimating may have moved the source, and the copy has to start at its first byte.
    source->rewind();
    const std::int64_t offset = destination->tell();
    if (!compress)
        return copyPlain(*source, *destination, *entry, hook);
    const bool copied = FCompressionStream::compressCopy(source, destination, m_engine, hook, kCompressionLevel);
    entry->setFlags(entry->getFlags() | FResourceEntry::kCompressed);
    // The sizes come from how far both streams moved: from offset 1000 to 1400 with the source at
    // 900 gives 400 stored and 900 uncompressed. This is set even on failure, so callers must heed
    // the result before using the entry.
    entry->setPlacement(offset, destination->tell() - offset, source->tell());
    return copied;
}

bool FResourceArchive::copyPlain(FStream& source, FStream& destination, FResourceEntry& entry, ProgressHook* hook)
{
    // A reused or cloned entry may still carry the flag, which would make the directory list a
    // second size for plain bytes.
    entry.setFlags(entry.getFlags() & ~FResourceEntry::kCompressed);
    const std::int64_t offset = destination.tell();
    std::vector<char> chunk(kCopyChunkBytes);
    std::int64_t total = 0;
    Files::detail::ProgressCount progress(hook);
    bool complete = true;
    for (;;) {
        const std::int64_t read = source.readRaw(chunk.data(), kCopyChunkBytes);
        if (read <= 0) {
            // Zero is the normal end of the source, a negative count a read error. A short read is
            // fine and just leads to another round.
            complete = read == 0;
            break;
        }
        const std::int64_t written = destination.writeRaw(chunk.data(), static_cast<std::int32_t>(read));
        total += written > 0 ? written : 0;
        if (written != read) {
            complete = false;
            break;
        }
        if (!progress.add(written)) {
            complete = false;
            break;
        }
    }
    entry.setPlacement(offset, total, total);
    return complete;
}

bool FResourceArchive::writeDirectory()
{
    FStream* stream = getStream();
    if (!stream || !getRoot())
        return false;
    // Collecting the directory in memory means a refused entry leaves the archive file untouched,
    // and gives the size that the trailer has to state.
    FMemoryStream directory;
    directory.setByteOrder(FStreamer::kLittleEndian);
    // Version 3 stores offsets and sizes as int64. Version 1 uses int32, so writeSize refuses a
    // plain archive whose placements do not fit.
    const std::int16_t version = m_engine ? 3 : 1;
    const std::int32_t entryCount = writeEntries(*getRoot(), directory, version, 0);
    const std::int64_t directorySize = directory.getSize();
    // Room for the largest trailer is kept back, so that the full length still fits the int32
    // count of the single write below.
    if (entryCount < 0 || directorySize > std::numeric_limits<std::int32_t>::max() - ResourceTrailer::kSizeWithEngine)
        return false;
    ResourceTrailer trailer;
    trailer.init(version, entryCount, static_cast<std::int32_t>(directorySize));
    if (m_engine) {
        FUID engineId;
        m_engine->getClassID(engineId);
        trailer.setEngineID(engineId);
    }
    if (!trailer.write(directory) || !directory.isOk())
        return false;
    const auto bytes = static_cast<std::int32_t>(directory.getSize());
    if (stream->writeRaw(directory.getData(), bytes) != bytes)
        return false;
    stream->flush();
    return stream->isOk();
}

// Writes the tree depth first and returns the number of entries written, or -1 if one is refused;
// the root itself gets no entry.
std::int32_t FResourceArchive::writeEntries(
    const FFileArchiveNode& folder, FStream& stream, std::int16_t version, std::int32_t depth)
{
    std::int32_t count = 0;
    for (const FFileArchiveNode* child = folder.firstChild(); child; child = child->nextSibling()) {
        if (!child->isTypeOf(FResourceEntry::kClassName) || !Files::detail::isValidMemberName(child->getNameText()))
            return -1;
        if (!static_cast<const FResourceEntry*>(child)->write(stream, version))
            return -1;
        if (!child->isFolder()) {
            ++count;
            continue;
        }
        const std::int32_t children = depth >= kMaxDepth ? -1 : writeEntries(*child, stream, version, depth + 1);
        FResourceEntry folderEnd(FResourceEntry::kFolder);
        folderEnd.setName(FResourceEntry::kFolderEnd);
        if (children < 0 || !folderEnd.write(stream, version))
            return -1;
        // A folder costs two entries, its own and its end mark: one holding two files adds 4, an
        // empty one 2.
        count += children + 2;
    }
    return count;
}
