/*
 * Opens resource archives and reads their members. open checks the header line, finds the trailer
 * and from it the directory, takes the compression engine the trailer names, and then builds the
 * node tree with DirectoryReader. openStream handles the reading of compressed members and leaves
 * other requests to FFileArchive. Small members are kept inflated in m_inflated under their offset
 * and stored size, so that store is emptied whenever the container is opened or closed.
 */
#include "files/archives/FResourceArchive.h"

#include "core/base/OneTimeProcedure.h"
#include "core/streaming/SeekMode.h"
#include "core/text/TranslatedString.h"
#include "files/archives/ResourceTrailer.h"
#include "files/archives/detail/MemberName.h"
#include "files/compression/FCompressionStream.h"
#include "files/environment/ApplicationEnvironment.h"
#include "files/filesystem/FVfsHandler.h"
#include "files/streams/FMemoryStream.h"
#include "objects/IComponentSource.h"

#include <cstring>
#include <mutex>
#include <string>
#include <utility>

const MetaClass FResourceArchive::kMetaClass(
    "FResourceArchive", &createCmObject<FResourceArchive>, nullptr, &FFileArchive::kMetaClass);

namespace {

// Runs registerFileType as an init procedure, which makes the type, its detector and the file
// system handler known.
const OneTimeProcedure kRegistration(
    OneTimeProcedure::Kind::Init, &FResourceArchive::registerFileType, "FResourceArchive", 0);

// Serves resource archive files as virtual file systems.
IPtr<FFileSystem> openAsFileSystem(FNPath& archiveFile)
{
    return FResourceArchive::openPath(&archiveFile);
}

// Reads the records of a directory into the tree, refusing whatever does not fit the file.
class DirectoryReader {
public:
    // The byte range is borrowed from the directory stream, which must outlive the reader. The
    // entry count is one budget for the whole tree, shared by all levels of the recursion.
    DirectoryReader(FResourceArchive& archive, const FMemoryStream& directory, std::int16_t version,
        std::int64_t dataEnd, std::int32_t entryCount)
        : m_archive(archive)
        , m_directory { directory.getData(), directory.getData() + directory.getSize(), directory.getByteOrder() }
        , m_version(version)
        , m_dataEnd(dataEnd)
        , m_remaining(entryCount)
    { }

    // The children of the folder, up to its folder-end record or the last record; the root
    // (depth 0) has no folder end.
    [[nodiscard]] bool readFolder(FFileArchiveNode& folder, std::int32_t depth)
    {
        while (m_remaining > 0) {
            auto entry = makeObject<FResourceEntry>();
            if (!entry->read(m_directory, m_version))
                return false;
            --m_remaining;
            // A folder end closes the level being read. At depth 0 no folder is open, so one found
            // there makes the directory invalid.
            if (entry->isFolder() && entry->getNameText().compare(ConstString(FResourceEntry::kFolderEnd)) == 0)
                return depth > 0;
            if (!Files::detail::isValidMemberName(entry->getNameText()))
                return false;
            if (entry->isFolder()) {
                // The depth is tested before descending, which bounds the recursion however deeply
                // the file nests its folders.
                if (depth >= FResourceArchive::kMaxDepth || !readFolder(*entry, depth + 1))
                    return false;
            } else if (!liesInData(*entry)) {
                return false;
            }
            // Added after its checks, and a folder after its whole subtree, so a refused entry
            // does not reach its parent.
            static_cast<void>(m_archive.addNode(folder, std::move(entry)));
        }
        return true;
    }

private:
    // Compares the size with the room left instead of adding offset and size, which could
    // overflow. With the data ending at 1000 and an offset of 900, a size of 100 passes and 101
    // does not. The offset is tested first, so the difference is not negative.
    [[nodiscard]] bool liesInData(const FResourceEntry& entry) const
    {
        const std::int64_t offset = entry.getOffset();
        const std::int64_t size = entry.getStoredSize();
        return offset >= FResourceArchive::kHeaderBytes && offset <= m_dataEnd && size >= 0
            && size <= m_dataEnd - offset && entry.getUncompressedSize() >= 0;
    }

    FResourceArchive& m_archive;
    FResourceEntry::DirectoryBytes m_directory;
    std::int16_t m_version;
    std::int64_t m_dataEnd;
    std::int32_t m_remaining;
};

// The fewest bytes a record of the version takes: flags, offset, stored size, an empty name.
std::int64_t smallestRecordBytes(std::int16_t version)
{
    // Gives 21 bytes for versions above 2 and 13 otherwise. readArchive uses it to limit the
    // record count: a directory of 100 bytes in version 3 can hold at most 100 / 21 = 4 records.
    return version > 2 ? 4 + 8 + 8 + 1 : 4 + 4 + 4 + 1;
}

// The directory's bytes in memory, positioned at the first; empty when they cannot be read. It
// lies inside the file, and the tree made from it takes more memory than its bytes do.
IPtr<FMemoryStream> readDirectory(FStream& container, std::int64_t start, std::int32_t size)
{
    auto directory = makeObject<FMemoryStream>();
    if (!directory->setSize(size) || container.seek(start, kSeekFromStart) != start
        || container.readRaw(directory->getData(), size) != size)
        return {};
    // The records are decoded from memory, so the buffer must carry the container's byte order.
    directory->setByteOrder(container.getByteOrder());
    return directory;
}

bool readHeaderLine(FStream& stream)
{
    char line[254] = {};
    if (stream.seek(0, kSeekFromStart) != 0)
        return false;
    stream.readLine8(line, sizeof line);
    // The comparison relies on readLine8 leaving off the line end, so CR LF is put back before it.
    // A failed read leaves the zeroed buffer empty, which does not match.
    return std::string(line) + "\r\n" == FResourceArchive::kHeaderLine;
}

} // namespace

FResourceArchive::FResourceArchive()
    : FFileArchive(static_cast<FStream*>(nullptr))
{ }

FResourceArchive::FResourceArchive(const FNPath& containerPath)
    : FFileArchive(containerPath)
{
    // Members of a mounted archive are read by many threads at once (a server's workers): each
    // gets a handle of its own, since windows on the one shared handle move it under each other.
    setFlags(getFlags() | kOwnHandlePerEntry);
}

FResourceArchive::FResourceArchive(FStream* stream)
    : FFileArchive(stream)
{ }

// The inflated members are not taken over; the copy starts with an empty store of its own.
FResourceArchive::FResourceArchive(const FResourceArchive& other)
    : FFileArchive(other)
    , m_engine(other.m_engine)
    , m_filter(other.m_filter)
{ }

FResourceArchive::~FResourceArchive() = default;

IPtr<CmObject> FResourceArchive::clone() const
{
    // The copy constructor is private, so the object is made here with new and its first reference
    // adopted.
    return adopt(new FResourceArchive(*this));
}

IPtr<FResourceArchive> FResourceArchive::openPath(const FNPath* containerPath)
{
    if (!containerPath)
        return {};
    auto archive = makeObject<FResourceArchive>(*containerPath);
    return archive->open() ? archive : nullptr;
}

const FFileType& FResourceArchive::fileType()
{
    // One object for the whole program, so the references and pointers given out stay valid.
    static const FFileType type(u"Tressvale Resource File", u"ZPKF", u"zpk", u"zpk", nullptr, nullptr);
    return type;
}

const FFileType* FResourceArchive::isResourceHeader(const std::uint8_t* bytes, std::int32_t count)
{
    // Needs at least 26 bytes, because the byte after the 25 of the header line is read too.
    const bool header = bytes && count > kHeaderBytes && std::memcmp(bytes, kHeaderLine, kHeaderBytes) == 0
        && bytes[kHeaderBytes] == 0;
    return header ? &fileType() : nullptr;
}

bool FResourceArchive::registerFileType()
{
    // Each registration adds nothing when made again (init procedures run once per life).
    FFileType::registerType(fileType());
    FFileType::registerDetector(&isResourceHeader);
    static_cast<void>(FVfsHandler::registerHandler(fileType(), &openAsFileSystem)); // true: the factory is set
    return true;
}

bool FResourceArchive::open()
{
    // Kept members are found by their position in the container, which may hold other bytes by
    // now.
    m_inflated.clear();
    if (!FFileArchive::open())
        return false;
    // Must come before readArchive, which reads the trailer's and the directory's integers through
    // this stream.
    getStream()->setByteOrder(FStreamer::kLittleEndian);
    if (!readArchive()) {
        static_cast<void>(close()); // the read failure is the one reported
        return false;
    }
    return true;
}

// Checks the trailer's numbers against the file before anything is allocated or read by them. The
// root is set before the directory is read; when a later step fails, open closes the archive
// again.
bool FResourceArchive::readArchive()
{
    FStream& stream = *getStream();
    ResourceTrailer trailer;
    if (!readHeaderLine(stream) || !trailer.read(stream))
        return false;
    const std::int16_t version = ResourceTrailer::versionOf(trailer.type);
    const std::int64_t fileSize = stream.seek(0, kSeekFromEnd);
    // The directory lies directly before the trailer, so the member data ends where it starts. In
    // a file of 1000 bytes with, say, a trailer of 40 and a directory of 200, that is 760.
    // Computed in 64 bits, so large files do not overflow.
    const std::int64_t dataEnd = fileSize - trailer.trailerSize - std::int64_t(trailer.directorySize);
    if (trailer.trailerSize != ResourceTrailer::sizeForVersion(version) || trailer.directorySize < 0
        || trailer.entryCount < 0 || dataEnd < kHeaderBytes
        || trailer.entryCount > trailer.directorySize / smallestRecordBytes(version))
        return false;
    if (!takeEngineOf(trailer))
        return false;
    auto root = createNode(true);
    setRoot(root);
    // An archive without entries is valid and has just its root.
    if (trailer.entryCount == 0)
        return true;
    const IPtr<FMemoryStream> directory = readDirectory(stream, dataEnd, trailer.directorySize);
    if (!directory)
        return false;
    DirectoryReader reader(*this, *directory, version, dataEnd, trailer.entryCount);
    return reader.readFolder(*root, 0);
}

// Fails only when the trailer gives an engine ID and no such engine can be made. With no ID to be
// had, the archive opens without one.
bool FResourceArchive::takeEngineOf(const ResourceTrailer& trailer)
{
    FUID engineId;
    if (!trailer.hasEngine() || !trailer.getEngineID(engineId))
        return true;
    if (setCompressionEngine(&engineId))
        return true;
    alertMissingEngine();
    return false;
}

void FResourceArchive::alertMissingEngine()
{
    static const TranslatedString kText(kEngineAlert);
    // Silences the message alone; open fails all the same.
    if (!getShowErrors())
        return;
    Alert::Record alert;
    alert.message = String(kText.get());
    if (Alert::IDialog* dialog = ApplicationEnvironment::instance().getAlertDialog())
        dialog->show(alert);
}

bool FResourceArchive::close()
{
    m_inflated.clear();
    // The engine belongs to the container just read; the next open takes the one its own trailer
    // names.
    m_engine = nullptr;
    return FFileArchive::close();
}

IPtr<FFileArchiveNode> FResourceArchive::createNode(bool folder)
{
    return makeObject<FResourceEntry>(folder ? FResourceEntry::kFolder : FResourceEntry::kFile);
}

bool FResourceArchive::setCompressionEngine(const FUID* classId)
{
    // Dropped first, so a failed call leaves no engine instead of the former one.
    m_engine = nullptr;
    const IComponentSource* registry = componentSource();
    if (!registry)
        return false;
    FUnknown* context = static_cast<FObject*>(this);
    const IPtr<FUnknown> made = classId ? registry->createInstanceByClassID(context, *classId)
                                        : registry->createInstance(context, FCompressionEngine::kCategory, 0);
    // A component of another class casts to null, which counts as having no engine.
    m_engine = castObject<FCompressionEngine>(made);
    return m_engine != nullptr;
}

// Takes over just the reading of compressed file members whose content is in the container.
// Writing, plain members, folders, deleted members and local copies go to the base class, which
// also answers null where a request cannot be served.
FStream* FResourceArchive::openStream(FPath* path, std::int32_t mode, std::int32_t* error)
{
    const bool reading = path && path->isFile() && !(mode & kModeWrite) && isOpen();
    const FFileArchiveNode* node = reading ? findNode(*path) : nullptr;
    const auto* entry = castObject<FResourceEntry>(const_cast<FFileArchiveNode*>(node));
    if (!entry || !entry->isCompressed() || entry->isFolder()
        || entry->hasState(FFileArchiveNode::kContentOutside | FFileArchiveNode::kDeleted))
        return FFileArchive::openStream(path, mode, error);
    // A compressed member without stored bytes has nothing to inflate.
    if (entry->getOffset() < 0 || entry->getStoredSize() <= 0)
        return nullptr;
    // A small member is inflated once and then read from memory by every reader.
    if (IPtr<FStream> kept = m_inflated.open(entry->getOffset(), entry->getStoredSize()))
        return kept.take();
    // Puts a decompressing stream over the window on the stored bytes. It is a lambda because it
    // may be needed twice: keep reads from the member, so after a failed keep a fresh stream is
    // required.
    const auto openMember = [&]() -> IPtr<FStream> {
        IPtr<FStream> window = openNodeStream(*entry);
        if (!window)
            return {};
        auto member = makeObject<FCompressionStream>(window.get(), m_engine.get());
        if (!member->openForReading(entry->getUncompressedSize()))
            return {};
        return member;
    };
    IPtr<FStream> member = openMember();
    // The cast also turns a negative size into a huge one, so -1 fails the limit. Larger members
    // skip the store and are inflated as they are read.
    if (member
        && static_cast<std::uint64_t>(entry->getUncompressedSize())
            <= Files::detail::InflatedMembers::kMaxMemberBytes) {
        if (IPtr<FStream> kept
            = m_inflated.keep(entry->getOffset(), entry->getStoredSize(), *member, entry->getUncompressedSize()))
            return kept.take();
        member = openMember(); // one that inflates short is read as it comes, as before
    }
    // Hands the reference to the caller, or null when the member could not be opened.
    return member.take();
}
