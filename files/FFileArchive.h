#pragma once

#include "core/IPtr.h"
#include "core/String.h"
#include "files/FFileArchiveNode.h"
#include "files/FFileArchiveSubStream.h"
#include "files/FStream.h"
#include "objects/CmObject.h"

#include <cstdint>
#include <string>

// A file system whose files and folders live inside one container file, or inside one stream a
// caller hands over. The container's directory is held as a tree of FFileArchiveNode entries; a
// concrete archive class (FResourceArchive) reads its format into the tree and supplies the node
// class. Members are read through windows over the container (FFileArchiveSubStream).
//
// Paths inside the archive are texts with "/" as separator; a path ending in "/" (or empty)
// names a folder, any other a file; the root is "/". Lookups match a component exactly first,
// then without regard to case, then with white space at its ends trimmed.
//
// Ownership: the archive holds one reference to its stream and owns its tree. Member streams
// hold references of their own to their container handle, so they stay readable after the
// archive closed or went.
//
// Threads: one thread at a time for the archive. Once open the tree is only read, so members may
// be opened and read from several threads at once; with kOwnHandlePerEntry and a container path
// every member stream has a file handle of its own, and no two threads share one.
class FFileArchive : public CmObject {
    DECLARE_CMOBJECT_CLASS(FFileArchive, CmObject, "FFileArchive")

    // Flags.
    // The extraction cache is named after the container and kept.
    static constexpr std::int32_t kStableCache = 0x01;
    // Every member stream opens the container file once more.
    static constexpr std::int32_t kOwnHandlePerEntry = 0x02;
    // The container is read through a buffered stream of kBufferBytes.
    static constexpr std::int32_t kBufferedContainer = 0x04;
    static constexpr std::uint32_t kBufferBytes = 4096;

    // Open modes: the write bit; every other mode reads.
    static constexpr std::int32_t kModeWrite = 0x02;

    // Over the container file at the native path; flags kBufferedContainer; nothing is opened.
    explicit FFileArchive(std::string containerPath);
    // Over the caller's stream, with a reference of its own; flags 0; counts as open.
    explicit FFileArchive(FStream* stream);
    ~FFileArchive() override;

    // Process-wide switch of the archives' error alerts; on at load.
    static void setShowErrors(bool show);
    [[nodiscard]] static bool getShowErrors();

    // An archive over a stream answers whether it has one. Otherwise closes what is open and
    // opens the container for reading (buffered with kBufferedContainer); false when it cannot
    // be opened. The concrete archive then reads its directory.
    [[nodiscard]] virtual bool open();
    // Lets go of the stream (an archive over a caller's stream keeps it) and the tree. True.
    virtual bool close();
    [[nodiscard]] bool isOpen() const { return m_stream != nullptr; }

    // A new node of the concrete class with one reference for the caller; null here.
    [[nodiscard]] virtual IPtr<FFileArchiveNode> createNode(bool folder);
    // A stream over the node's stored bytes: on a handle of its own with kOwnHandlePerEntry and a
    // container path (the shared stream when that cannot be opened), else on the shared stream.
    // An empty stream for a member of no bytes; none for a node whose stored bytes are not inside
    // the container.
    [[nodiscard]] virtual IPtr<FStream> openNodeStream(const FFileArchiveNode& node);

    // --- File-system operations on paths inside the archive.
    // A stream for the member with one reference for the caller; empty for folders, missing or
    // deleted members and when the archive is closed. Writing is not available yet: empty.
    [[nodiscard]] virtual IPtr<FStream> openStream(const char16_t* path, std::int32_t mode);
    // Marks the member deleted; false when there is none.
    bool deleteFile(const char16_t* path);
    // A member (file or folder) exists and is not deleted.
    [[nodiscard]] bool fileExists(const char16_t* path) const;
    // Renames the member; false when there is none, it is deleted or the name is no valid member
    // name.
    bool renameFile(const char16_t* path, const char16_t* newName);
    // A file member's size as read from it: its uncompressed size; 0 for folders and missing
    // members.
    [[nodiscard]] std::int64_t getFileSize(const char16_t* path) const;
    // The size of a stream this archive handed out (any stream that can tell its size); 0
    // otherwise.
    [[nodiscard]] virtual std::int64_t getStreamFileSize(FStream* stream) const;

    // --- The tree.
    // The node of the path, borrowed; the root for the root path; null when there is none or the
    // archive has no tree.
    [[nodiscard]] FFileArchiveNode* findNode(const char16_t* path) const;
    // The node of the path, creating missing folders on the way and, for a file path, a new file
    // node; the root is created first when there is none. Null when a component is no valid
    // member name or no node can be created. Borrowed.
    FFileArchiveNode* makeNode(const char16_t* path);
    // Appends the node to the folder's children and makes the folder its parent. True.
    bool addNode(FFileArchiveNode& folder, IPtr<FFileArchiveNode> node);
    // The path of the node: "/" and the names of its ancestors below the root, each followed by
    // "/", then its name, and "/" after a folder's name. The root gives "/".
    [[nodiscard]] static String nodePath(const FFileArchiveNode& node);
    // The file nodes below the node (and its folders when asked), descending when asked; each
    // file adds its uncompressed size to *totalSize when given.
    [[nodiscard]] static std::int32_t countNodes(
        const FFileArchiveNode& node, bool countFolders, bool recursive, std::int64_t* totalSize);
    // The 64-bit hash of a name: for each byte of its UTF-16 units in memory order, h = (h *
    // 0x811C9DC5) XOR byte, wrapping; 0 for an empty name.
    [[nodiscard]] static std::int64_t hashName(const char16_t* name);

    // The container file's name (after its last "/"); empty for an archive over a stream.
    void getArchiveName(String& name) const;
    [[nodiscard]] std::int32_t getFlags() const { return m_flags; }
    void setFlags(std::int32_t flags) { m_flags = flags; }
    // Member streams with handles of their own that are alive now (any thread).
    [[nodiscard]] std::int32_t countOpenEntryStreams() const { return m_openEntryStreams->load(); }
    // Borrowed; null while closed.
    [[nodiscard]] FFileArchiveNode* getRoot() const { return m_root; }

    // A second archive object over the same container, stream and tree, with the same flags.
    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    FFileArchive(const FFileArchive& other);

    [[nodiscard]] const std::string& getContainerPath() const { return m_containerPath; }
    [[nodiscard]] bool hasContainerPath() const { return !m_containerPath.empty(); }
    // Borrowed; null while closed.
    [[nodiscard]] FStream* getStream() const { return m_stream; }
    void setStream(IPtr<FStream> stream) { m_stream = std::move(stream); }
    void setRoot(IPtr<FFileArchiveNode> root) { m_root = std::move(root); }

private:
    [[nodiscard]] FFileArchiveNode* findLiveNode(const char16_t* path) const;

    std::string m_containerPath;
    IPtr<FStream> m_stream;
    IPtr<FFileArchiveNode> m_root;
    std::int32_t m_flags;
    FFileArchiveSubStream::OpenCount m_openEntryStreams;
};
