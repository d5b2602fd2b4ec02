/*
 * Keeps a container's directory as a tree of nodes and serves its members as streams over parts of
 * the container. Path operations split the text and walk down from m_root in findNode; most go
 * through findLiveNode, which hides a node marked deleted. openStream picks the node, and
 * openNodeStream turns its offset and stored size into a stream. open provides only the container
 * stream: the tree comes from setRoot or makeNode, and makeNode needs a class whose createNode
 * returns nodes. Deleting and renaming act on the nodes and write nothing to the container.
 */
#include "files/FFileArchive.h"

#include "files/FBufferedStream.h"
#include "files/FMemoryStream.h"
#include "files/ISizeableStream.h"
#include "files/detail/ContainerFile.h"
#include "files/detail/MemberName.h"

#include <atomic>
#include <utility>

const MetaClass FFileArchive::kMetaClass("FFileArchive", nullptr, nullptr, &CmObject::kMetaClass);

namespace {

std::atomic<bool> g_showErrors { true };

// The first child of the folder that the test accepts, borrowed.
template <typename Test> FFileArchiveNode* findChild(const FFileArchiveNode& folder, Test&& accepts)
{
    for (FFileArchiveNode* child = folder.firstChild(); child; child = child->nextSibling())
        if (accepts(*child))
            return child;
    return nullptr;
}

// Up to three passes over the children, strictest first. With "Kick" and "kick" in one folder each
// is found by its own spelling, while "KICK" gives whichever comes first in the list.
FFileArchiveNode* findComponent(const FFileArchiveNode& folder, const String& component)
{
    const std::int64_t hash = FFileArchive::hashName(String(component).text16());
    // The hash is compared first as the cheaper test; the text still decides, since different
    // names can share a hash.
    if (auto* exact = findChild(folder, [&](const FFileArchiveNode& child) {
            return child.getNameHash() == hash && child.getNameText().compare(component) == 0;
        }))
        return exact;
    const auto sameIgnoringCase = [](const ConstString& name) {
        return [&name](const FFileArchiveNode& child) {
            return child.getNameText().compare(name, CaseMode::Insensitive) == 0;
        };
    };
    if (auto* anyCase = findChild(folder, sameIgnoringCase(component)))
        return anyCase;
    // Only the name asked for is trimmed, child names are compared as stored: " kick " finds
    // "Kick", but "Kick" does not find a child stored as "Kick ".
    String trimmed(component);
    if (!trimmed.trim(CharacterClass::WhiteSpace))
        return nullptr;
    return findChild(folder, sameIgnoringCase(trimmed));
}

} // namespace

FFileArchive::FFileArchive(std::string containerPath)
    : m_containerPath(std::move(containerPath))
    , m_flags(kBufferedContainer)
    , m_openEntryStreams(std::make_shared<std::atomic<std::int32_t>>(0))
{ }

FFileArchive::FFileArchive(FStream* stream)
    : m_stream(stream)
    , m_flags(0)
    , m_openEntryStreams(std::make_shared<std::atomic<std::int32_t>>(0))
{ }

// Both archives refer to the same stream, nodes and open-stream counter. Closing one leaves the
// other open, but a node deleted or renamed through one is changed for both.
FFileArchive::FFileArchive(const FFileArchive& other)
    : m_containerPath(other.m_containerPath)
    , m_stream(other.m_stream)
    , m_root(other.m_root)
    , m_flags(other.m_flags)
    , m_openEntryStreams(other.m_openEntryStreams)
{ }

FFileArchive::~FFileArchive() = default;

void FFileArchive::setShowErrors(bool show)
{
    g_showErrors = show;
}

bool FFileArchive::getShowErrors()
{
    return g_showErrors;
}

bool FFileArchive::open()
{
    if (!hasContainerPath())
        return isOpen();
    // The old stream and tree go first, so a failed open leaves the archive closed and not on its
    // former contents.
    close();
    IPtr<FStream> file = detail::ContainerFile::open(m_containerPath, detail::ContainerFile::Access::Read);
    if (!file)
        return false;
    if (m_flags & kBufferedContainer)
        file = adopt<FStream>(new FBufferedStream(file, kBufferBytes, 0));
    m_stream = std::move(file);
    return true;
}

bool FFileArchive::close()
{
    // Without a path open could not get the stream back, so it stays: isOpen still answers true
    // after close, though the tree is gone.
    if (hasContainerPath())
        m_stream = nullptr;
    m_root = nullptr;
    return true;
}

IPtr<FFileArchiveNode> FFileArchive::createNode(bool /*folder*/)
{
    return {};
}

IPtr<FStream> FFileArchive::openNodeStream(const FFileArchiveNode& node)
{
    const std::int64_t offset = node.getOffset();
    const std::int64_t size = node.getStoredSize();
    if (!m_stream || offset < 0 || size < 0)
        return {};
    // A window of size 0 would run to the container's end.
    if (size == 0)
        return adopt<FStream>(new FMemoryStream);
    IPtr<FStream> handle = m_stream;
    // Stays empty on the shared stream, so that only members with a handle of their own are
    // counted by countOpenEntryStreams.
    FFileArchiveSubStream::OpenCount count;
    if ((m_flags & kOwnHandlePerEntry) && hasContainerPath()) {
        // This handle is used as opened, without the FBufferedStream that open may put around the
        // main one.
        if (auto own = detail::ContainerFile::open(m_containerPath, detail::ContainerFile::Access::Read)) {
            handle = std::move(own);
            count = m_openEntryStreams;
        }
    }
    // A newly opened handle does not know the byte order set on the main stream, so it is copied
    // over; for the shared stream this sets the value it already has.
    handle->setByteOrder(m_stream->getByteOrder());
    return adopt<FStream>(new FFileArchiveSubStream(std::move(handle), offset, size, std::move(count)));
}

FFileArchiveNode* FFileArchive::findLiveNode(const char16_t* path) const
{
    FFileArchiveNode* node = findNode(path);
    return node && !node->hasState(FFileArchiveNode::kDeleted) ? node : nullptr;
}

IPtr<FStream> FFileArchive::openStream(const char16_t* path, std::int32_t mode)
{
    if (detail::isFolderPath(path) || !isOpen() || (mode & kModeWrite))
        return {};
    FFileArchiveNode* node = findLiveNode(path);
    // kContentOutside is tested here because openNodeStream looks only at the offset and sizes,
    // not at the node's state.
    if (!node || node->isFolder() || node->hasState(FFileArchiveNode::kContentOutside))
        return {};
    return openNodeStream(*node);
}

bool FFileArchive::deleteFile(const char16_t* path)
{
    FFileArchiveNode* node = findNode(path);
    if (!node)
        return false;
    // The node stays in the tree with its mark, so deleting the same path again finds it and also
    // answers true.
    node->addState(FFileArchiveNode::kDeleted);
    return true;
}

bool FFileArchive::fileExists(const char16_t* path) const
{
    return findLiveNode(path) != nullptr;
}

bool FFileArchive::renameFile(const char16_t* path, const char16_t* newName)
{
    FFileArchiveNode* node = findLiveNode(path);
    // The root is refused because its name appears in no path: findNode starts at it and nodePath
    // stops below it.
    if (!node || node == m_root || !detail::isValidMemberName(String(newName)))
        return false;
    node->setName(newName);
    return true;
}

std::int64_t FFileArchive::getFileSize(const char16_t* path) const
{
    const FFileArchiveNode* node = findLiveNode(path);
    return node && !node->isFolder() ? node->getUncompressedSize() : 0;
}

std::int64_t FFileArchive::getStreamFileSize(FStream* stream) const
{
    std::int64_t size = 0;
    auto sizeable = queryAs<ISizeableStream>(static_cast<FObject*>(stream));
    if (!sizeable || sizeable->getStreamSize(&size) != kResultOk)
        return 0;
    return size;
}

FFileArchiveNode* FFileArchive::findNode(const char16_t* path) const
{
    FFileArchiveNode* node = m_root;
    // With no components the loop does not run and the root itself is the answer. A component that
    // is not found leaves null, which ends the walk.
    for (const String& component : detail::splitMemberPath(path)) {
        if (!node)
            break;
        node = findComponent(*node, component);
    }
    return node;
}

FFileArchiveNode* FFileArchive::makeNode(const char16_t* path)
{
    const auto components = detail::splitMemberPath(path);
    // All names are checked before anything is created, so a bad last component does not leave new
    // folders behind.
    for (const String& component : components)
        if (!detail::isValidMemberName(component))
            return nullptr;
    if (!m_root && !(m_root = createNode(true)))
        return nullptr;
    const bool folderPath = detail::isFolderPath(path);
    // For "/a/b/c" this is 2, with "c" left over as the file; for "/a/b/" it is also 2, and both
    // components are folders.
    const std::size_t folderCount = folderPath ? components.size() : components.size() - 1;
    FFileArchiveNode* folder = m_root;
    for (std::size_t index = 0; index < folderCount; ++index) {
        const String& name = components[index];
        // Accepts folders only, so a file of the same name is not used as a parent. Case is
        // ignored: asking for "Drums" goes into an existing "drums".
        FFileArchiveNode* next = findChild(*folder, [&name](const FFileArchiveNode& child) {
            return child.isFolder() && child.getNameText().compare(name, CaseMode::Insensitive) == 0;
        });
        if (!next) {
            IPtr<FFileArchiveNode> created = createNode(true);
            if (!created)
                return nullptr;
            created->setName(String(name).text16());
            // The pointer is taken before the move empties created; from then on the folder's
            // child list keeps the node alive.
            next = created;
            addNode(*folder, std::move(created));
        }
        folder = next;
    }
    if (folderPath)
        return folder;
    // No existing file is looked for, so a caller that wants to reuse a node asks findNode first.
    IPtr<FFileArchiveNode> file = createNode(false);
    if (!file)
        return nullptr;
    file->setName(String(components.back()).text16());
    FFileArchiveNode* made = file;
    addNode(*folder, std::move(file));
    return made;
}

bool FFileArchive::addNode(FFileArchiveNode& folder, IPtr<FFileArchiveNode> node)
{
    node->setParent(&folder);
    // The child list adopts the reference handed over.
    [[maybe_unused]] const bool added = folder.getChildren().append(node.take());
    return true;
}

String FFileArchive::nodePath(const FFileArchiveNode& node)
{
    String path;
    // Works from the node up, putting each name in front: for file "c" in "b" in "a" the text
    // grows from "c" to "b/c" to "a/b/c", and the leading "/" is added last. The root has no
    // parent, which ends the loop before its name is used.
    for (const FFileArchiveNode* step = &node; step && step->getParent(); step = step->getParent()) {
        String part(step->getNameText());
        if (step != &node || node.isFolder())
            part.append(u"/");
        path.insertAt(0, part.text16());
    }
    path.insertAt(0, u"/");
    return path;
}

// The starting node itself is not counted. For two files beside a folder of three files the result
// is 2 without recursion or folders, and 2 + 1 + 3 = 6 with both.
std::int32_t FFileArchive::countNodes(
    const FFileArchiveNode& node, bool countFolders, bool recursive, std::int64_t* totalSize)
{
    std::int32_t count = 0;
    for (const FFileArchiveNode* child = node.firstChild(); child; child = child->nextSibling()) {
        if (!child->isFolder()) {
            ++count;
            // The size is added and the total never reset, because the recursive calls share it;
            // the caller sets it to 0 beforehand.
            if (totalSize)
                *totalSize += child->getUncompressedSize();
            continue;
        }
        if (countFolders)
            ++count;
        if (recursive)
            count += countNodes(*child, countFolders, recursive, totalSize);
    }
    return count;
}

std::int64_t FFileArchive::hashName(const char16_t* name)
{
    constexpr std::uint64_t kMultiplier = 0x811C9DC5u;
    // Unsigned, so that the multiplication wraps; overflow of a signed type would be undefined.
    std::uint64_t hash = 0;
    for (const char16_t* unit = name; unit && *unit; ++unit) {
        // Low byte first, then high. For "A" (0x0041) the first step gives 0x41 and the second
        // 0x41 * 0x811C9DC5 = 0x20C8440F05. Case changes the result, which is why findComponent
        // uses the hash only in its exact pass.
        hash = (hash * kMultiplier) ^ static_cast<std::uint8_t>(*unit & 0xFF);
        hash = (hash * kMultiplier) ^ static_cast<std::uint8_t>(*unit >> 8);
    }
    return static_cast<std::int64_t>(hash);
}

void FFileArchive::getArchiveName(String& name) const
{
    const std::size_t slash = m_containerPath.rfind('/');
    // "/media/kit.bin" gives "kit.bin"; a path without "/" is taken whole.
    const std::string file = slash == std::string::npos ? m_containerPath : m_containerPath.substr(slash + 1);
    name = String();
    name.fromUtf8(file.c_str());
}

IPtr<CmObject> FFileArchive::clone() const
{
    return adopt<CmObject>(new FFileArchive(*this));
}
