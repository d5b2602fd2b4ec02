/*
 * Carries out file operations on archive members from one of two places: the stored bytes in the
 * container, or a local file outside it, which is a cache copy or a source file. The node's
 * kContentOutside bit decides between them. Opening a member for writing first copies it into the
 * cache and sets the bit, after which opening, size and times go to the local file. getLocalPath
 * maps a member to that file for all these calls, and getCacheFolder makes the folder path on
 * first need. Nothing here changes the container: deleting marks the node, and renaming changes
 * the node's name.
 */
#include "files/archives/FFileArchive.h"

#include "files/archives/detail/MemberName.h"
#include "files/filesystem/FNFileSystem.h"
#include "files/streams/ISizeableStream.h"

#include <cstdio>

namespace {

constexpr const char16_t* kCacheSubfolder = u"~Cache";
constexpr const char16_t* kCacheFolderName = u"File Archive";
// Stable cache folders are told apart by a hash of the container's full path.
constexpr std::uint32_t kCacheHashTableSize = 65535;

} // namespace

// Worked out on the first call and kept, so later calls answer the same folder until
// setCacheFolder replaces it.
const FNPath& FFileArchive::getCacheFolder()
{
    // A reference to the slot, not a copy, so the assignment further down is what later calls
    // find.
    IPtr<FNPath>& cache = *m_cacheFolder;
    if (cache)
        return *cache;
    const FNPath parent(
        kCacheFolderName, FNPath::WellKnownFolder::TemporaryItems, FPath::kFolder, kCacheSubfolder, true);
    String name;
    if (m_containerPath) {
        name = m_containerPath->getName();
        if (m_flags & kStableCache) {
            String full;
            m_containerPath->getFullPath(full);
            char prefix[8] = {};
            // A hash of 255 gives "(00FF)": six characters and the terminating zero, which fit the
            // eight bytes. Two containers of the same name in different folders are told apart by
            // this prefix.
            std::snprintf(prefix, sizeof prefix, "(%04X)", hashString(full.text16(), kCacheHashTableSize));
            name.insertAt(0, String(prefix).text16());
        }
    }
    cache = makeObject<FNPath>(name.text16(), parent, FPath::kFolder);
    cache->makeValid(0);
    // A stable cache has to get the same name the next time, or openStream could not find members
    // left there earlier. Without the flag the name is made unique, so that archives of equal name
    // do not share a folder.
    if (!(m_flags & kStableCache))
        static_cast<void>(cache->makeUnique(nullptr)); // without a free name the plain one serves
    return *cache;
}

// With null, the next getCacheFolder works out a folder anew.
void FFileArchive::setCacheFolder(FNPath* folder)
{
    *m_cacheFolder = folder;
}

// The source file wins over the cache. Otherwise the member's full path is appended to the cache
// folder's: "/tmp/c" and "/a/b.txt" give "/tmp/c/a/b.txt". Empty when the path is refused or the
// result is too long; callers take that as having no local file. The file itself need not exist.
IPtr<FNPath> FFileArchive::getLocalPath(const FPath& path, const FFileArchiveNode* node)
{
    if (node && node->getSourceFile())
        return IPtr<FNPath>(node->getSourceFile());
    // Tested before the texts are joined, because the join is plain text and would take over
    // whatever the path contains.
    if (!Files::detail::namesOnlyMembers(path))
        return {};
    String text;
    getCacheFolder().getFullPath(text);
    String inside;
    path.getFullPath(inside);
    if (!inside.startsWith(ConstString(u"/")))
        text.append(u"/");
    text.append(inside);
    // A path that is too long is refused whole; cut short, it could name another member's file.
    if (text.length() > kMaxLocalPathLength)
        return {};
    return makeObject<FNPath>(text.text16(), path.isFolder() ? FPath::kFolder : FPath::kFile);
}

IPtr<FStream> FFileArchive::openLocalCopy(FPath& path, FFileArchiveNode& node, std::int32_t mode, std::int32_t* error)
{
    IPtr<FNPath> local = getLocalPath(path, &node);
    if (!local)
        return {};
    // A source file is opened with kModeKeepContent added, whatever mode the caller gave; a cache
    // copy gets the caller's mode unchanged.
    if (node.getSourceFile())
        mode |= kModeKeepContent;
    FStream* stream = nativeFileSystem().openStream(local, mode, error);
    return stream ? adopt(stream) : nullptr;
}

// Reads the member through this archive, so kContentOutside must still be clear: with it set,
// openStream would look for the local copy that is only now being made. openStream therefore sets
// the bit after this has succeeded.
bool FFileArchive::copyToCache(FPath& path, FFileArchiveNode& node)
{
    IPtr<FNPath> local = getLocalPath(path, &node);
    if (!local)
        return false;
    FPath source;
    nodePath(node, source);
    return copyFileBetween(*this, source, nativeFileSystem(), *local, nullptr, true, nullptr) != nullptr;
}

// New content goes to a local file, for a known member as well as for one whose node is made here.
// The bit set on the node sends later opens to that file.
FStream* FFileArchive::createStream(FPath* path, std::int32_t mode, std::int32_t* error)
{
    if (!path || !path->isFile())
        return nullptr;
    FFileArchiveNode* node = findNode(*path);
    if (!node)
        node = makeNode(*path);
    // A missing node leaves local empty, so the test below covers both cases and node can be used
    // after it.
    IPtr<FNPath> local = node ? getLocalPath(*path, node) : nullptr;
    if (!local)
        return nullptr;
    node->addState(FFileArchiveNode::kContentOutside);
    return nativeFileSystem().createStream(local, mode, error);
}

FStream* FFileArchive::openStream(FPath* path, std::int32_t mode, std::int32_t* error)
{
    if (!path || !path->isFile() || !isOpen())
        return nullptr;
    FFileArchiveNode* node = findNode(*path);
    if (!node) {
        // A member that exists only in a kept cache is found again there.
        IPtr<FNPath> cached = (m_flags & kStableCache) ? getLocalPath(*path, nullptr) : nullptr;
        // The order matters: makeNode runs last, so asking for a member that is not in the cache
        // adds no node to the tree.
        if (!cached || !nativeFileSystem().fileExists(cached) || !(node = makeNode(*path)))
            return nullptr;
        node->addState(FFileArchiveNode::kContentOutside);
    }
    if (node->hasState(FFileArchiveNode::kDeleted) || node->isFolder())
        return nullptr;
    // A member already outside is not copied again, which would overwrite earlier changes with the
    // container's bytes.
    if ((mode & kModeWrite) && !node->hasState(FFileArchiveNode::kContentOutside) && copyToCache(*path, *node))
        node->addState(FFileArchiveNode::kContentOutside);
    if (node->hasState(FFileArchiveNode::kContentOutside))
        return openLocalCopy(*path, *node, mode, error).take();
    return openNodeStream(*node).take();
}

bool FFileArchive::closeStream(FStream* stream)
{
    return nativeFileSystem().closeStream(stream);
}

// The node is marked and stays in the tree, so pointers to it remain valid. Its stored bytes stay
// in the container.
bool FFileArchive::deleteFile(FPath* path)
{
    FFileArchiveNode* node = path ? findNode(*path) : nullptr;
    if (!node)
        return false;
    // Only a copy in the cache goes; a source file belongs to its owner.
    if (node->hasState(FFileArchiveNode::kContentOutside) && !node->getSourceFile())
        if (IPtr<FNPath> local = getLocalPath(*path, node))
            static_cast<void>(nativeFileSystem().deleteFile(local)); // one left behind goes with the cache folder
    node->addState(FFileArchiveNode::kDeleted);
    return true;
}

bool FFileArchive::fileExists(FPath* path)
{
    return findLiveNode(path) != nullptr;
}

// The root cannot be renamed. Stored bytes are found by the node's offset, so a new name needs no
// change in the container.
bool FFileArchive::renameFile(FPath* path, const char16_t* newName)
{
    FFileArchiveNode* node = findLiveNode(path);
    if (!node || node == m_root || !Files::detail::isValidMemberName(String(newName)))
        return false;
    node->setName(newName);
    return true;
}

std::int64_t FFileArchive::getFileSize(FPath* path)
{
    FFileArchiveNode* node = findLiveNode(path);
    if (!node || node->isFolder())
        return 0;
    // The node knows the size of the stored member; once the content is outside, a writer may have
    // changed it, so the local file is asked.
    if (!node->hasState(FFileArchiveNode::kContentOutside))
        return node->getUncompressedSize();
    IPtr<FNPath> local = getLocalPath(*path, node);
    return local ? nativeFileSystem().getFileSize(local) : 0;
}

bool FFileArchive::getFileTimes(FPath* path, CmTime& modified, CmTime& created)
{
    FFileArchiveNode* node = findLiveNode(path);
    if (!node)
        return false;
    // A node carries no times of its own, so a member inside the container answers the container
    // file's. Without a container path the answer is false.
    IPtr<FNPath> file = node->hasState(FFileArchiveNode::kContentOutside) ? getLocalPath(*path, node) : m_containerPath;
    return file && nativeFileSystem().getFileTimes(file, modified, created);
}

// A member's stream may be a window on the container, so the stream itself is asked first and the
// file system only when it gives no size.
std::int64_t FFileArchive::getStreamFileSize(FStream* stream)
{
    std::int64_t size = 0;
    auto sizeable = queryAs<ISizeableStream>(static_cast<FObject*>(stream));
    if (sizeable && sizeable->getStreamSize(&size) == kResultOk)
        return size;
    return nativeFileSystem().getStreamFileSize(stream);
}
