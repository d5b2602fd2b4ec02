#pragma once

#include "core/base/FUID.h"
#include "files/archives/FFileArchive.h"
#include "files/archives/FResourceEntry.h"
#include "files/compression/FCompressionEngine.h"
#include "files/paths/FFileType.h"

#include <cstdint>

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
// tree), then writeDirectory.
//
// Threads: as FFileArchive. Creating and writing is for one thread.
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

    // A second archive over the same container, stream and tree, sharing the engine and filter.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    FResourceArchive(const FResourceArchive& other);

    // Header line, trailer, engine and directory of the open stream; false on the first fault.
    [[nodiscard]] bool readArchive();
    [[nodiscard]] bool takeEngineOf(const ResourceTrailer& trailer);
    void alertMissingEngine();
    [[nodiscard]] bool copyPlain(FStream& source, FStream& destination, FResourceEntry& entry, ProgressHook* hook);
    // The records of the folder's children into the stream; -1 on a failure.
    [[nodiscard]] static std::int32_t writeEntries(
        const FFileArchiveNode& folder, FStream& stream, std::int16_t version, std::int32_t depth);

    IPtr<FCompressionEngine> m_engine;
    ResourceArchiveFilter* m_filter = nullptr;
};
