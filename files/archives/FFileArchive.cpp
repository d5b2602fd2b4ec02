/*
 * Serves a container as a file system: a path is split into components, walked down a tree of
 * nodes, and the node reached yields a stream over its stored bytes. open() puts only the
 * container stream in place; the tree comes from a concrete class or grows through makeNode, which
 * relies on an overridden createNode. Clones share the stream, tree, cache slot and stream
 * counter, while the flags are per object. A null container path marks an archive over a caller's
 * stream, and opening and releasing branch on it.
 */
#include "files/archives/FFileArchive.h"

#include "files/archives/FFileArchiveIterator.h"
#include "files/archives/detail/MemberName.h"
#include "files/detail/SaturatingAdd.h"
#include "files/filesystem/FNFileSystem.h"
#include "files/streams/FBufferedStream.h"
#include "files/streams/FFileStream.h"
#include "files/streams/FMemoryStream.h"
#include "files/streams/ISizeableStream.h"

#include <atomic>
#include <utility>

const MetaClass FFileArchive::kMetaClass("FFileArchive", nullptr, nullptr, &FFileSystem::kMetaClass);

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

auto sameIgnoringCase(const ConstString& name)
{
    return [&name](
               const FFileArchiveNode& child) { return child.getNameText().compare(name, CaseMode::Insensitive) == 0; };
}

// Each pass searches the children afresh, so a better match wins over an earlier sibling: with
// "Readme" before "README", a search for "README" still returns the second. Only the name looked
// for is trimmed; when there was nothing to trim, a third pass would repeat the second and is
// skipped.
FFileArchiveNode* findComponent(const FFileArchiveNode& folder, const String& component)
{
    const std::int64_t hash = FFileArchive::hashName(String(component).text16());
    if (auto* exact = findChild(folder, [&](const FFileArchiveNode& child) {
            return child.getNameHash() == hash && child.getNameText().compare(component) == 0;
        }))
        return exact;
    if (auto* anyCase = findChild(folder, sameIgnoringCase(component)))
        return anyCase;
    String trimmed(component);
    if (!trimmed.trim(CharacterClass::WhiteSpace))
        return nullptr;
    return findChild(folder, sameIgnoringCase(trimmed));
}

std::vector<String> componentsOf(const FPath& path)
{
    String text;
    path.getFullPath(text);
    return Files::detail::splitMemberPath(text.text16());
}

} // namespace

// The cache slot is allocated here, still empty, so that a clone made before the folder is named
// shares the slot and sees the name once it is set.
FFileArchive::FFileArchive(const FNPath& containerPath)
    : m_containerPath(makeObject<FNPath>(containerPath))
    , m_cacheFolder(std::make_shared<IPtr<FNPath>>())
    , m_flags(kBufferedContainer)
    , m_openEntryStreams(std::make_shared<std::atomic<std::int32_t>>(0))
{ }

FFileArchive::FFileArchive(FStream* stream)
    : m_stream(stream)
    , m_cacheFolder(std::make_shared<IPtr<FNPath>>())
    , m_flags(0)
    , m_openEntryStreams(std::make_shared<std::atomic<std::int32_t>>(0))
{ }

FFileArchive::FFileArchive(const FFileArchive& other)
    : m_containerPath(other.m_containerPath)
    , m_stream(other.m_stream)
    , m_root(other.m_root)
    , m_cacheFolder(other.m_cacheFolder)
    , m_flags(other.m_flags)
    , m_openEntryStreams(other.m_openEntryStreams)
{ }

FFileArchive::~FFileArchive()
{
    releaseStream();
    // A count of 1 means no clone shares the slot any more, so a living clone keeps its local
    // copies. The flag tested is that of this last object.
    FNPath* cache = *m_cacheFolder;
    if (cache && m_cacheFolder.use_count() == 1 && !(m_flags & kStableCache))
        static_cast<void>(nativeFileSystem().deleteFolder(cache, true)); // a destructor has no one to tell
}

IPtr<CmObject> FFileArchive::clone() const
{
    return adopt(new FFileArchive(*this));
}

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
    if (!m_containerPath)
        return isOpen();
    // Because this comes first, a failed open leaves the archive closed, and node pointers
    // borrowed earlier may dangle.
    static_cast<void>(close()); // only forgets the old container: it cannot fail
    FStream* opened = nativeFileSystem().openStream(m_containerPath, kModeRead, nullptr);
    if (!opened)
        return false;
    IPtr<FStream> file = adopt(opened);
    if (m_flags & kBufferedContainer)
        file = makeObject<FBufferedStream>(file, kBufferBytes, 0);
    m_stream = std::move(file);
    return true;
}

bool FFileArchive::rewrite(std::int32_t /*mode*/, FNPath* /*target*/, ProgressHook* /*hook*/)
{
    return false;
}

void FFileArchive::releaseStream()
{
    // An archive over a caller's stream returns here, so isOpen() stays true after close() and
    // open() succeeds without reopening anything.
    if (!m_containerPath || !m_stream)
        return;
    // A container written to is closed through the file system, which announces the change;
    // one only read may still be read by member windows, which hold it.
    if (m_stream->isTypeOf(FFileStream::kClassName) && static_cast<FFileStream*>(m_stream.get())->hasWriteAccess())
        static_cast<void>(nativeFileSystem().closeStream(m_stream.take())); // releases it whatever it answers
    m_stream = nullptr;
}

bool FFileArchive::close()
{
    releaseStream();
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
        return makeObject<FMemoryStream>();
    IPtr<FStream> handle = m_stream;
    // The count stays null for a window on the shared stream, which keeps such windows out of
    // countOpenEntryStreams.
    FFileArchiveSubStream::OpenCount count;
    if ((m_flags & kOwnHandlePerEntry) && m_containerPath) {
        // Without a handle of its own the member fails: on the shared one it would race.
        FStream* own = nativeFileSystem().openStream(m_containerPath, kModeRead, nullptr);
        if (!own)
            return {};
        handle = adopt(own);
        count = m_openEntryStreams;
    }
    // A newly opened handle does not know the byte order set on the archive's stream; on the
    // shared stream this sets the value it already has.
    handle->setByteOrder(m_stream->getByteOrder());
    return makeObject<FFileArchiveSubStream>(std::move(handle), offset, size, std::move(count));
}

// The root path has no components, so the loop does not run and the root is returned. Deleted
// nodes are found too; findLiveNode filters them out.
FFileArchiveNode* FFileArchive::findNode(const FPath& path) const
{
    FFileArchiveNode* node = m_root;
    for (const String& component : componentsOf(path)) {
        if (!node)
            break;
        node = findComponent(*node, component);
    }
    return node;
}

FFileArchiveNode* FFileArchive::findLiveNode(FPath* path) const
{
    FFileArchiveNode* node = path ? findNode(*path) : nullptr;
    return node && !node->hasState(FFileArchiveNode::kDeleted) ? node : nullptr;
}

// A file path always gets a new node, even beside one of the same name, so callers try findNode
// first. Folders on the way are reused, ignoring case. All names are checked before anything is
// made, so a bad one leaves the tree unchanged. For "/a/b/c.txt" the loop finds or makes a and b,
// then c.txt is added to b.
FFileArchiveNode* FFileArchive::makeNode(const FPath& path)
{
    const auto components = componentsOf(path);
    for (const String& component : components)
        if (!Files::detail::isValidMemberName(component))
            return nullptr;
    if (!m_root && !(m_root = createNode(true)))
        return nullptr;
    const bool folderPath = path.isFolder();
    // The size is unsigned: without this check an empty file path would wrap around in the
    // subtraction below.
    if (!folderPath && components.empty())
        return nullptr;
    const std::size_t folderCount = folderPath ? components.size() : components.size() - 1;
    FFileArchiveNode* folder = m_root;
    for (std::size_t index = 0; index < folderCount; ++index) {
        FFileArchiveNode* next = findChild(*folder, [&name = components[index]](const FFileArchiveNode& child) {
            return child.isFolder() && child.getNameText().compare(name, CaseMode::Insensitive) == 0;
        });
        if (!next) {
            IPtr<FFileArchiveNode> created = createNode(true);
            if (!created)
                return nullptr;
            created->setName(String(components[index]).text16());
            next = created;
            static_cast<void>(addNode(*folder, std::move(created)));
        }
        folder = next;
    }
    if (folderPath)
        return folder;
    IPtr<FFileArchiveNode> file = createNode(false);
    if (!file)
        return nullptr;
    file->setName(String(components.back()).text16());
    FFileArchiveNode* made = file;
    static_cast<void>(addNode(*folder, std::move(file)));
    return made;
}

// The node must not be null. The caller's reference is gone afterwards, which is why makeNode
// keeps a raw pointer before handing it over.
bool FFileArchive::addNode(FFileArchiveNode& folder, IPtr<FFileArchiveNode> node)
{
    node->setParent(&folder);
    // The child list adopts the reference handed over.
    [[maybe_unused]] const bool added = folder.getChildren().append(node.take());
    return true;
}

void FFileArchive::nodePath(const FFileArchiveNode& node, FPath& path)
{
    // Each ancestor goes in right after the leading slash, nearest first: for c.txt in b in a, the
    // text grows from "/" to "/b/" to "/a/b/".
    String folder(u"/");
    for (const FFileArchiveNode* step = node.getParent(); step && step->getParent(); step = step->getParent()) {
        String part(step->getNameText());
        part.append(u"/");
        folder.insertAt(1, part.text16());
    }
    path.setFolder(folder.text16());
    path.setName(node.getParent() ? String(node.getNameText()).text16() : u"");
    path.setKind(node.isFolder() ? FPath::kFolder : FPath::kFile);
}

// The total is added to, never reset, so the caller starts it at zero. For a folder holding a
// 10-byte file and a subfolder with a 5-byte file, counting folders recursively gives 3 and adds
// 15; without recursion it gives 2 and adds 10.
std::int32_t FFileArchive::countNodes(
    const FFileArchiveNode& node, bool countFolders, bool recursive, std::int64_t* totalSize)
{
    std::int32_t count = 0;
    for (const FFileArchiveNode* child = node.firstChild(); child; child = child->nextSibling()) {
        if (!child->isFolder()) {
            ++count;
            // Declared sizes come from the archive's bytes: their sum holds at the limit.
            if (totalSize)
                *totalSize = Files::detail::saturatingAdd(*totalSize, child->getUncompressedSize());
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
    return hashName(std::u16string_view(name ? name : u""));
}

// Upper and lower case hash differently, so the hash serves only the exact pass of findComponent.
// The arithmetic is unsigned because it is meant to wrap. The low byte of a unit goes first: for
// "A" (0x0041) the first step gives 0x41, and the second multiplies that by kMultiplier and XORs
// 0.
std::int64_t FFileArchive::hashName(std::u16string_view name)
{
    constexpr std::uint64_t kMultiplier = 0x811C9DC5u;
    std::uint64_t hash = 0;
    for (const char16_t unit : name) {
        hash = (hash * kMultiplier) ^ static_cast<std::uint8_t>(unit & 0xFF);
        hash = (hash * kMultiplier) ^ static_cast<std::uint8_t>(unit >> 8);
    }
    return static_cast<std::int64_t>(hash);
}

void FFileArchive::getArchiveName(String& name) const
{
    name = m_containerPath ? m_containerPath->getName() : String();
}

IPtr<FFileIterator> FFileArchive::createIterator(FPath* folder, bool /*resolveAliases*/)
{
    FFileArchiveNode* node = findLiveNode(folder);
    if (!node || !node->isFolder())
        return {};
    return makeObject<FFileArchiveIterator>(folder, *node);
}
