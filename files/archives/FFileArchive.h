#pragma once

#include "core/base/IPtr.h"
#include "core/text/String.h"
#include "files/archives/FFileArchiveNode.h"
#include "files/archives/FFileArchiveSubStream.h"
#include "files/filesystem/FFileSystem.h"
#include "files/paths/FNPath.h"
#include "files/progress/ProgressHook.h"
#include "files/streams/FStream.h"

#include <cstdint>
#include <memory>
#include <string_view>

class FConsole;

// A file system whose files and folders live inside one container file, or inside one stream a
// caller hands over. The container's directory is held as a tree of FFileArchiveNode entries; a
// concrete archive class (FResourceArchive) reads its format into the tree and supplies the node
// class. Members are read through windows over the container (FFileArchiveSubStream).
//
// Paths inside the archive are FPath values whose full text is the member's path from the root
// ("/" separated; kind folder or file). Lookups match a component exactly first, then without
// regard to case, then with white space at its ends trimmed. Paths with a component that is no
// valid member name ("..", ".", with a backslash or NUL) never name a member, so nothing read,
// written, extracted or exported leaves the archive's tree, its cache or the target folder.
//
// Writing never changes the container: a member opened for writing is first copied to the
// extraction cache (a folder below the user's private temporary folder) and read from there
// afterwards. The cache is removed when the archive goes, unless kStableCache keeps it.
//
// Ownership: the archive holds one reference to its stream and owns its tree. Member streams
// hold references of their own to their container handle, so they stay readable after the
// archive closed or went. Streams handed out are given back with closeStream.
//
// Threads: one thread at a time for the archive. Once open the tree is only read, so members may
// be opened and read from several threads at once; with kOwnHandlePerEntry and a container path
// every member stream has a file handle of its own, and no two threads share one.
class FFileArchive : public FFileSystem {
    DECLARE_CMOBJECT_CLASS(FFileArchive, FFileSystem, "FFileArchive")

    // Flags.
    // The extraction cache is named after the container and kept.
    static constexpr std::int32_t kStableCache = 0x01;
    // Every member stream opens the container file once more.
    static constexpr std::int32_t kOwnHandlePerEntry = 0x02;
    // The container is read through a buffered stream of kBufferBytes.
    static constexpr std::int32_t kBufferedContainer = 0x04;
    static constexpr std::uint32_t kBufferBytes = 4096;
    // Open-mode bits: writing, and (added for a member with a source file) keeping the content.
    static constexpr std::int32_t kModeWrite = 0x02;
    static constexpr std::int32_t kModeKeepContent = 0x04;
    // The deepest folder nesting read from a directory or an import folder.
    static constexpr std::int32_t kMaxDepth = 64;
    // The longest local path of a member, in UTF-16 units.
    static constexpr std::int32_t kMaxLocalPathLength = 1024;

    // Over the container file at the path (copied); flags kBufferedContainer; nothing is opened.
    explicit FFileArchive(const FNPath& containerPath);
    // Over the caller's stream, with a reference of its own; flags 0; counts as open.
    explicit FFileArchive(FStream* stream);
    // Closes; removes the extraction cache unless kStableCache is set.
    ~FFileArchive() override;

    // Process-wide switch of the archives' error alerts; on at load.
    static void setShowErrors(bool show);
    [[nodiscard]] static bool getShowErrors();

    // --- Archive operations.
    // An archive over a stream answers whether it has one. Otherwise closes what is open and
    // opens the container for reading through the native file system (buffered with
    // kBufferedContainer); false when it cannot be opened. The concrete archive then reads its
    // directory.
    [[nodiscard]] virtual bool open();
    // Writes the archive anew; false here.
    [[nodiscard]] virtual bool rewrite(std::int32_t mode, FNPath* target, ProgressHook* hook);
    // Lets go of the stream (an archive over a caller's stream keeps it) and the tree. True.
    [[nodiscard]] virtual bool close();
    [[nodiscard]] bool isOpen() const { return m_stream != nullptr; }
    // Overlays members with the files of the folder beside the container named like it without
    // its extension (with addMissing, files not in the archive become members). Links, names
    // that cannot name a member and folders deeper than kMaxDepth are passed over. False for an
    // archive over a stream or when that folder does not exist.
    [[nodiscard]] virtual bool importFolder(bool addMissing);
    // Copies the member to a file of its name inside the target folder (a native path),
    // overwriting; whether that succeeded.
    [[nodiscard]] virtual bool extractFile(FPath* entryPath, FPath* targetFolder, ProgressHook* hook);
    // Copies the folder's members, recursively, into the target folder (a native path): into a
    // new folder of the folder's name, or into the target itself for the root. True when all was
    // copied or the hook was cancelled; false at the first folder or file that could not be.
    [[nodiscard]] virtual bool exportFolder(FPath* folderPath, FPath* targetFolder, ProgressHook* hook);
    // The member's content comes from the local file from now on (the member is made when
    // missing). False for a folder path or a path that cannot name a member.
    [[nodiscard]] virtual bool setSourceFile(FPath* entryPath, FNPath* file);
    // A new node of the concrete class with one reference for the caller; null here.
    [[nodiscard]] virtual IPtr<FFileArchiveNode> createNode(bool folder);
    // A stream over the node's stored bytes: on a handle of its own with kOwnHandlePerEntry and a
    // container path (the shared stream when that cannot be opened), else on the shared stream.
    // An empty stream for a member of no bytes; none for a node whose stored bytes are not inside
    // the container.
    [[nodiscard]] virtual IPtr<FStream> openNodeStream(const FFileArchiveNode& node);

    // --- FFileSystem, for paths inside the archive.
    // For a file path: the member (found or made) will be read from its local copy, which is
    // created through the native file system with the mode. Null otherwise.
    [[nodiscard]] FStream* createStream(FPath* path, std::int32_t mode, std::int32_t* error) override;
    // A stream for the member: its local copy when it has one (for writing, the member is copied
    // there first), else a window over the container. Null for folders, missing or deleted
    // members and while closed.
    [[nodiscard]] FStream* openStream(FPath* path, std::int32_t mode, std::int32_t* error) override;
    // Through the native file system.
    [[nodiscard]] bool closeStream(FStream* stream) override;
    // Marks the member deleted (its local copy is deleted); false when there is none.
    [[nodiscard]] bool deleteFile(FPath* path) override;
    // A member (file or folder) exists and is not deleted.
    [[nodiscard]] bool fileExists(FPath* path) override;
    // Renames the member (a local copy keeps its old name); false when there is none, it is
    // deleted, it is the root or the name is no valid member name.
    [[nodiscard]] bool renameFile(FPath* path, const char16_t* newName) override;
    // The size of a member's local copy; a file member's size as read from it (its uncompressed
    // size); 0 for folders and missing members.
    [[nodiscard]] std::int64_t getFileSize(FPath* path) override;
    // The native times of the member's local copy when it has one, else of the container file;
    // false for a missing member and for an archive over a stream.
    [[nodiscard]] bool getFileTimes(FPath* path, CmTime& modified, CmTime& created) override;
    // The size of a stream this archive handed out (any stream that can tell its size); 0
    // otherwise.
    [[nodiscard]] std::int64_t getStreamFileSize(FStream* stream) override;
    // An iterator over the folder's members, for an existing folder; null otherwise.
    [[nodiscard]] IPtr<FFileIterator> createIterator(FPath* folder, bool resolveAliases) override;

    // --- The tree.
    // The node of the path, borrowed; the root for the root path; null when there is none or the
    // archive has no tree.
    [[nodiscard]] FFileArchiveNode* findNode(const FPath& path) const;
    // The node of the path, creating missing folders on the way and, for a file path, a new file
    // node; the root is created first when there is none. Null when a component is no valid
    // member name or no node can be created. Borrowed.
    FFileArchiveNode* makeNode(const FPath& path);
    // Appends the node to the folder's children and makes the folder its parent. True.
    [[nodiscard]] bool addNode(FFileArchiveNode& folder, IPtr<FFileArchiveNode> node);
    // The path of the node: folder text "/" and the names of its ancestors below the root, each
    // followed by "/"; the node's name; kind folder or file. The root has an empty name.
    static void nodePath(const FFileArchiveNode& node, FPath& path);
    // The file nodes below the node (and its folders when asked), descending when asked; each
    // file adds its uncompressed size to *totalSize when given (the sum holds at the int64 limit).
    [[nodiscard]] static std::int32_t countNodes(
        const FFileArchiveNode& node, bool countFolders, bool recursive, std::int64_t* totalSize);
    // The 64-bit hash of a name: for each byte of its UTF-16 units in memory order, h = (h *
    // 0x811C9DC5) XOR byte, wrapping; 0 for an empty name.
    [[nodiscard]] static std::int64_t hashName(const char16_t* name);
    [[nodiscard]] static std::int64_t hashName(std::u16string_view name);

    // --- Extraction cache and local copies.
    // The cache folder, named on first use (see the class comment) and kept; it comes into being
    // on disk with the first local copy.
    [[nodiscard]] const FNPath& getCacheFolder();
    void setCacheFolder(FNPath* folder);
    // A new path for the local copy of the member: the node's source file when it has one, else
    // the path inside the cache folder. Null when that is longer than kMaxLocalPathLength or the
    // path cannot name a member.
    [[nodiscard]] IPtr<FNPath> getLocalPath(const FPath& path, const FFileArchiveNode* node);

    // Prints the tree on the console, depth first, each line indented by one tab per level: a
    // folder as "<name>" ("<root>" for the root), a file as "\"name\" size = N Bytes, offset = N"
    // with its stored size. Nothing while closed.
    void dump(FConsole& console) const;
    // The container file's name; empty for an archive over a stream.
    void getArchiveName(String& name) const;
    // exportFolder of the root.
    [[nodiscard]] bool exportAll(FPath* targetFolder, ProgressHook* hook);
    [[nodiscard]] std::int32_t getFlags() const { return m_flags; }
    void setFlags(std::int32_t flags) { m_flags = flags; }
    // Member streams with handles of their own that are alive now (any thread).
    [[nodiscard]] std::int32_t countOpenEntryStreams() const { return m_openEntryStreams->load(); }
    // Borrowed; null while closed.
    [[nodiscard]] FFileArchiveNode* getRoot() const { return m_root; }

    // A second archive object over the same container, stream, tree and cache folder, with the
    // same flags.
    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    FFileArchive(const FFileArchive& other);

    // Null for an archive over a stream. Borrowed.
    [[nodiscard]] FNPath* getContainerPath() const { return m_containerPath; }
    // Borrowed; null while closed.
    [[nodiscard]] FStream* getStream() const { return m_stream; }
    void setStream(IPtr<FStream> stream) { m_stream = std::move(stream); }
    void setRoot(IPtr<FFileArchiveNode> root) { m_root = std::move(root); }

private:
    [[nodiscard]] FFileArchiveNode* findLiveNode(FPath* path) const;
    [[nodiscard]] IPtr<FStream> openLocalCopy(
        FPath& path, FFileArchiveNode& node, std::int32_t mode, std::int32_t* error);
    [[nodiscard]] bool copyToCache(FPath& path, FFileArchiveNode& node);
    [[nodiscard]] bool exportNode(
        const FFileArchiveNode& node, FNPath& destination, ProgressHook* hook, ProgressHook::CancelFlag* cancel);
    void releaseStream();
    void importEntries(FNPath& folder, const String& memberFolder, bool addMissing, std::int32_t depth);

    IPtr<FNPath> m_containerPath;
    IPtr<FStream> m_stream;
    IPtr<FFileArchiveNode> m_root;
    // Shared with clones; the last archive object that holds it removes the folder.
    std::shared_ptr<IPtr<FNPath>> m_cacheFolder;
    std::int32_t m_flags;
    FFileArchiveSubStream::OpenCount m_openEntryStreams;
};
