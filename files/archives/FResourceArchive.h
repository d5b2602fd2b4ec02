#pragma once

#include "core/base/FUID.h"
#include "files/archives/FFileArchive.h"
#include "files/archives/FResourceEntry.h"
#include "files/archives/detail/InflatedMembers.h"
#include "files/compression/FCompressionEngine.h"
#include "files/paths/FFileType.h"

#include <cstdint>
#include <string>
#include <vector>

class ResourceArchiveFilter;
struct ResourceTrailer;

// The resource archive: one file holding a tree of folders and files. Layout, all integers
// little-endian: the header line "Tressvale Resource File" CR LF (25 bytes); the stored bytes of
// the file members back to back; the directory, one FResourceEntry record per folder, file and
// folder end in pre-order (a folder's record, its children's records, then a folder-end record
// named ".."; the root has none); the trailer (ResourceTrailer). Members may be stored
// compressed, each on its own, through the compression engine the trailer names. The writer
// writes version 3 ("ZPK3", 64-bit fields) with an engine, version 1 ("ZPKF") without.
//
// Reading refuses, with open answering false and the archive closed, anything that does not fit
// the file: a wrong header line, an unknown type code, a trailer size that is not its version's,
// a directory or a record count the file cannot hold, a record that runs past the directory, a
// member whose bytes lie outside the member data, a name that is no valid member name ("..",
// ".", empty, with "/", backslash or NUL), folders nested deeper than kMaxDepth, and records left
// over or missing. So a tree that opened is consistent, and no member path leaves it.
//
// Writing: create, then writeMember or addStream per file (the caller adds the entries to the
// tree), then writeDirectory. Whole files: buildFromFolder makes one from a folder; rewrite and
// replaceMember put a new file in the old one's place in one step (a temporary sibling, synced,
// then renamed), so that a reader never meets a missing or half-written archive.
//
// Threads: as FFileArchive; one opened from a path gives every member stream a file handle of its
// own (kOwnHandlePerEntry), so members may be read on several threads at once. Creating and
// writing is for one thread.
class FResourceArchive : public FFileArchive {
    DECLARE_CMOBJECT_CLASS(FResourceArchive, FFileArchive, "FResourceArchive")

    static constexpr char kHeaderLine[] = "Tressvale Resource File\r\n";
    static constexpr std::int32_t kHeaderBytes = 25;
    // On the engine's 0-to-1 scale.
    static constexpr float kCompressionLevel = 0.5f;
    static constexpr std::int32_t kCopyChunkBytes = 65536;
    static constexpr std::int32_t kDirectoryCapacity = 4096;
    // create modes: recurse into sub-folders and leave out folders without files (both read by
    // the build from a folder), compress the members.
    static constexpr std::int32_t kModeRecurse = 0x01;
    static constexpr std::int32_t kModeCompress = 0x02;
    static constexpr std::int32_t kModeSkipEmptyFolders = 0x04;
    // The file-system mode the container is created with: read, write, keep.
    static constexpr std::int32_t kModeCreateArchive = 7;
    static constexpr const char16_t* kEngineAlert = u"Resource File Error: Compression not supported!";

    // Without a container (what the class registry makes).
    FResourceArchive();
    // Over the container file at the path (copied); nothing is opened.
    explicit FResourceArchive(const FNPath& containerPath);
    // Over the caller's stream (see FFileArchive).
    explicit FResourceArchive(FStream* stream);
    // Releases the engine; the filter is borrowed and left alone.
    ~FResourceArchive() override;

    // A new archive over the path, opened; empty when it cannot be opened or the path is null.
    [[nodiscard]] static IPtr<FResourceArchive> openPath(const FNPath* containerPath);
    // The resource-archive file type: "Tressvale Resource File", Mac type "ZPKF", extension "zpk".
    [[nodiscard]] static const FFileType& fileType();
    // The content detector: the file type when the bytes, read as zero-terminated text, are
    // exactly the header line (the 25 header bytes and a zero byte); null otherwise.
    [[nodiscard]] static const FFileType* isResourceHeader(const std::uint8_t* bytes, std::int32_t count);
    // The init procedure "FResourceArchive": registers the file type, its detector and openPath as
    // the virtual file systems' handler of the type, once per load. True.
    [[nodiscard]] static bool registerFileType();

    // Opens the container and reads the directory (see the class comment). With an engine ID in
    // the trailer that no registered engine has, shows the alert kEngineAlert (translated) while
    // error alerts are on, and fails.
    [[nodiscard]] bool open() override;
    // Lets go of the engine, then FFileArchive::close.
    [[nodiscard]] bool close() override;
    // A new FResourceEntry: a folder (flags kFolder) or a file (flags kFile).
    [[nodiscard]] IPtr<FFileArchiveNode> createNode(bool folder) override;
    // Reading a compressed member decompresses it through the archive's engine (or the default
    // engine when the archive has none); everything else is FFileArchive's.
    [[nodiscard]] FStream* openStream(FPath* path, std::int32_t mode, std::int32_t* error) override;

    // Closes, takes the engine when the mode has kModeCompress (null ID: the first engine of the
    // category; none is no failure), creates the container file, writes the header line and
    // installs an empty root. False when the file cannot be created or the header not written.
    [[nodiscard]] virtual bool create(std::int32_t mode, const FUID* engineClassId);
    // Borrowed; may be null.
    virtual void setFilter(ResourceArchiveFilter* filter) { m_filter = filter; }
    // Takes the engine of the class ID from the component registry, or the first of the category
    // for null; keeps it when it is an FCompressionEngine. Whether an engine is now held.
    [[nodiscard]] virtual bool setCompressionEngine(const FUID* classId);
    // Writes the directory of the tree and the trailer at the stream's position, which must be
    // the end of the member data. False when a record or the write failed, or a name in the tree
    // is no valid member name.
    [[nodiscard]] virtual bool writeDirectory();

    // Writes the source, from its start, to the destination as the entry's stored bytes and sets
    // the entry's offset, sizes and compressed flag. Compressed when the archive has an engine and
    // a trial on the source's first bytes shrinks it. A plain copy reports the bytes written to
    // the hook (divided by its scale) and stops when it is cancelled. False for null arguments, a
    // failed compression, a short write or a cancel.
    [[nodiscard]] bool writeMember(FStream* source, FStream* destination, FResourceEntry* entry, ProgressHook* hook);
    // writeMember into the archive's own stream.
    [[nodiscard]] bool addStream(FStream* source, FResourceEntry* entry, ProgressHook* hook);

    // Borrowed; null without engine.
    [[nodiscard]] FCompressionEngine* getCompressionEngine() const { return m_engine; }
    [[nodiscard]] ResourceArchiveFilter* getFilter() const { return m_filter; }

    // --- Whole archive files.
    // Creates the archive file (create with the mode and engine) and writes every file of the
    // folder as a member, then the directory; the archive stays open for writing. Mode bits:
    // kModeRecurse descends into sub-folders (else they are passed over), kModeCompress takes an
    // engine, kModeSkipEmptyFolders leaves out folders that end up without files. Empty files
    // stored plain are left out. Links are passed over. With a hook: progress in bytes (divided
    // by progressScaleFor of the total), the member's name as text, and cancel, which ends the
    // build early without making its answer false (the directory of what was written is still
    // written). False when a file could not be opened or written, a name cannot name a member
    // (see Files::detail::isValidMemberName) or is not UTF-8, folders nest deeper than kMaxDepth,
    // or the file or its directory could not be written; those files are left out. The archive
    // file itself, when it lies in the folder, is never one of its members.
    [[nodiscard]] bool buildFromFolder(FPath* folder, std::int32_t mode, ProgressHook* hook, const FUID* engineClassId);
    // The items the last buildFromFolder left out for their names (no member may carry them, or
    // they are not UTF-8): each its folder's full path and the name's bytes escaped as
    // FNFileIterator::escapedName writes them, in the order met.
    [[nodiscard]] const std::vector<std::string>& getItemsLeftOut() const { return m_leftOut; }
    // Writes the open archive anew, with what its tree now says (renamed, deleted and overlaid
    // members included), into the target or, for null, into the archive's own file; compressed
    // through an engine when the archive has one or the mode has kModeCompress. The file is
    // replaced only once the copy is complete; the archive is open again afterwards. With a hook:
    // progress in members and cancel (which fails the rewrite). False when the archive is not open
    // on a file, a member cannot be read (unless the filter lets it pass), or anything cannot be
    // written; the old file is then unchanged and the temporary file gone.
    [[nodiscard]] bool rewrite(std::int32_t mode, FNPath* target, ProgressHook* hook) override;
    // Copies the children of the node (of this archive) into the destination's folder node,
    // written through the destination (addStream), in order; deleted members and members the
    // filter lets pass after a read error are left out. With a hook: text and advance(1) per
    // member; cancel ends the copy with false.
    [[nodiscard]] bool copyEntries(FResourceArchive& destination, const FFileArchiveNode& node,
        FFileArchiveNode& destinationFolder, ProgressHook* hook);
    // Replaces the stored bytes of one member of the archive file by the source file's (compressed
    // when worthwhile): the later members move by the difference, the file shrinks or grows by it,
    // and the directory is written anew. The archive file is replaced in one step. False when an
    // argument is missing or no file path, the archive does not open, the member is no file
    // member, the source cannot be read, or anything cannot be written (the file then unchanged).
    [[nodiscard]] static bool replaceMember(FNPath* archiveFile, FPath* memberPath, FPath* sourceFile);
    // Adds delta to the offset of every file member below the node, other than except, whose
    // offset is at or after from.
    static void shiftOffsets(
        FFileArchiveNode& node, std::int64_t from, std::int64_t delta, const FFileArchiveNode* except);
    // The largest offset + stored size over the file members below the node (null: the root); a
    // sum that is 0 or overflows is not counted. 0 without members.
    [[nodiscard]] std::int64_t getDataEnd(const FFileArchiveNode* node) const;
    // The divisor that brings a byte count into the progress range: 1 below 2^31, else the
    // smallest power of ten for which total / scale is at most 2^31 - 1.
    [[nodiscard]] static std::int32_t progressScaleFor(std::uint64_t totalBytes);

    // A second archive over the same container, stream and tree, sharing the engine and filter.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    FResourceArchive(const FResourceArchive& other);

    // Header line, trailer, engine and directory of the open stream; false on the first fault.
    [[nodiscard]] bool readArchive();
    [[nodiscard]] bool takeEngineOf(const ResourceTrailer& trailer);
    void alertMissingEngine();
    [[nodiscard]] bool copyPlain(FStream& source, FStream& destination, FResourceEntry& entry, ProgressHook* hook);
    // One folder level of buildFromFolder; depth counts the folders above.
    [[nodiscard]] bool addFolder(FFileArchiveNode& node, FPath& folder, std::int32_t mode, ProgressHook* hook,
        const ProgressHook::CancelFlag& cancel, std::int32_t depth);
    [[nodiscard]] bool addFile(
        FFileArchiveNode& node, FPath& file, ProgressHook* hook, const ProgressHook::CancelFlag& cancel);
    // The copy of rewrite into the file at the path, its directory written and synced.
    [[nodiscard]] bool writeCopyTo(const FNPath& file, ProgressHook* hook);
    // The engine's class ID into the out value; false without engine.
    [[nodiscard]] bool getEngineClassId(FUID& classId) const;
    // The records of the folder's children into the stream; -1 on a failure.
    [[nodiscard]] static std::int32_t writeEntries(
        const FFileArchiveNode& folder, FStream& stream, std::int16_t version, std::int32_t depth);

    IPtr<FCompressionEngine> m_engine;
    ResourceArchiveFilter* m_filter = nullptr;
    std::vector<std::string> m_leftOut;
    // Small compressed members once inflated; forgotten whenever the container opens or closes.
    Files::detail::InflatedMembers m_inflated;
};
