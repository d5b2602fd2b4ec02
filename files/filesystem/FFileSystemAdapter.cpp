/*
 * Presents a plug-in's archive to the rest of the program as a mountable file system. The
 * constructor asks the component once what it can do and keeps the answers as bits; the operations
 * that reach the archive test those bits, pass on the path's IPath2 view and turn the result code
 * into a bool, a size or a pointer. Streams and folder iterators come back wrapped in adapters.
 * Operations without a counterpart in the archive give a fixed answer and touch nothing.
 */
#include "files/filesystem/FFileSystemAdapter.h"

#include "files/filesystem/FFileSysIteratorAdapter.h"
#include "files/filesystem/FPluginStreamProxy.h"
#include "files/filesystem/IVfsArchive.h"
#include "files/filesystem/IVfsIterator.h"
#include "files/filesystem/IVfsPlugin.h"
#include "files/paths/FPath.h"

namespace {

// A null path stays null on its way to the archive; it is not refused here.
IPath2* viewOf(FPath* path)
{
    return path ? path->asPath2() : nullptr;
}

// The open-mode bits a component understands.
constexpr std::int32_t kComponentModeBits = 0x0F;

} // namespace

FFileSystemAdapter::FFileSystemAdapter(IVfsArchive& archive, FUnknown& component, FStream& stream, bool writable)
    : m_archive(&archive)
    , m_component(&component)
    , m_stream(&stream)
{
    m_archive->addRef();
    m_component->addRef();
    m_stream->addRef();
    // A component without IVfsPlugin leaves the capabilities at 0, so reading, writing and
    // iterating are then refused.
    if (IPtr<IVfsPlugin> plugin = queryAs<IVfsPlugin>(m_component)) {
        if (plugin->canDo(IVfsPlugin::kCanRead) == kResultOk)
            m_capabilities |= kReadable;
        if (writable && plugin->canDo(IVfsPlugin::kCanWrite) == kResultOk)
            m_capabilities |= kWritable;
        if (plugin->canDo(IVfsPlugin::kCanIterate) == kResultOk)
            m_capabilities |= kIterable;
    }
}

FFileSystemAdapter::~FFileSystemAdapter()
{
    // The component goes last: it is still referenced while the archive it opened is let go.
    m_archive->release();
    m_stream->release();
    m_component->release();
}

// Takes over the reference the archive delivered. The proxy is built first and that reference
// dropped afterwards, so the stream is alive while the proxy attaches to it. Success with a null
// stream ends as null.
FStream* FFileSystemAdapter::wrapStream(IBStream* delivered)
{
    if (!delivered)
        return nullptr;
    FStream* proxy = new FPluginStreamProxy(delivered, *this);
    delivered->release();
    return proxy;
}

FStream* FFileSystemAdapter::createStream(FPath* path, std::int32_t mode, std::int32_t*)
{
    IBStream* delivered = nullptr;
    // Mode bits above the low four stay on this side: 0x13 reaches the archive as 0x03. The error
    // parameter is left unwritten, so null is the whole report.
    if (!can(kWritable) || m_archive->createStream(viewOf(path), mode & kComponentModeBits, &delivered) != kResultOk)
        return nullptr;
    return wrapStream(delivered);
}

FStream* FFileSystemAdapter::openStream(FPath* path, std::int32_t mode, std::int32_t*)
{
    // A stream that may write changes the archive: that needs the write permission too.
    if (!can(kReadable) || ((mode & kModeWriteBits) && !can(kWritable)))
        return nullptr;
    IBStream* delivered = nullptr;
    if (m_archive->openStream(viewOf(path), mode & kComponentModeBits, &delivered) != kResultOk)
        return nullptr;
    return wrapStream(delivered);
}

bool FFileSystemAdapter::closeStream(FStream* stream)
{
    if (stream)
        stream->release();
    return true;
}

bool FFileSystemAdapter::deleteFile(FPath* path)
{
    return can(kWritable) && m_archive->deleteFile(viewOf(path)) == kResultOk;
}

bool FFileSystemAdapter::fileExists(FPath* path)
{
    if (!can(kReadable))
        return false;
    const ResultCode answer = m_archive->exists(viewOf(path), 0);
    // Two different codes mean that the item exists; testing for kResultOk alone would miss items
    // answered with kExistsToo.
    return answer == kResultOk || answer == IVfsArchive::kExistsToo;
}

bool FFileSystemAdapter::renameFile(FPath* path, const char16_t* newName)
{
    return can(kWritable) && m_archive->rename(viewOf(path), newName) == kResultOk;
}

bool FFileSystemAdapter::moveFile(FPath* source, FPath* destination, bool updateSource)
{
    return can(kWritable) && m_archive->move(viewOf(source), viewOf(destination), updateSource) == kResultOk;
}

// Replaces the base class's copy through streams, so a copy asked of this object gives null even
// when reading and writing are possible.
IPtr<FPath> FFileSystemAdapter::copyFile(FPath*, FPath*, ProgressHook*, std::int32_t*)
{
    return {};
}

bool FFileSystemAdapter::createFolder(FPath* path)
{
    return can(kWritable) && m_archive->createFolder(viewOf(path)) == kResultOk;
}

bool FFileSystemAdapter::setCurrentFolder(FPath*)
{
    return false;
}

bool FFileSystemAdapter::getVolumeName(FPath*, String&)
{
    return false;
}

bool FFileSystemAdapter::deleteFolder(FPath*, bool)
{
    return false;
}

bool FFileSystemAdapter::getFileTimes(FPath*, CmTime&, CmTime&)
{
    return false;
}

std::int64_t FFileSystemAdapter::getFileSize(FPath* path)
{
    if (!can(kReadable))
        return -1;
    std::int64_t size = 0;
    // Both failure answers, -1 and 0, lie below 1, which makes CopyProgress leave the hook alone.
    return m_archive->getSize(viewOf(path), &size) == kResultOk ? size : 0;
}

std::int64_t FFileSystemAdapter::getStreamFileSize(FStream*)
{
    return -1;
}

bool FFileSystemAdapter::isRemovable(FPath*)
{
    return true;
}

bool FFileSystemAdapter::makeValidName(String&, char16_t, bool)
{
    return false;
}

IPtr<FFileIterator> FFileSystemAdapter::createIterator(FPath* folder, bool resolveAliases)
{
    IVfsIterator* iterator = can(kIterable) ? m_archive->createIterator(resolveAliases, viewOf(folder)) : nullptr;
    if (!iterator)
        return {};
    auto adapter = makeObject<FFileSysIteratorAdapter>(*iterator);
    // The archive's iterator arrives with a reference that belongs to this method; it is dropped
    // once the adapter has been built on it.
    iterator->release();
    return adapter;
}

std::int32_t FFileSystemAdapter::countItems(FPath*, bool, bool, std::uint64_t*)
{
    // Replaces the base class's walk: -1 means not counted, as distinct from 0 for an empty
    // folder.
    return -1;
}

// The three references stay held until the destructor. Clones share the component, so unmounting
// one adapter terminates it for the others too.
void FFileSystemAdapter::unmount()
{
    if (IPtr<IPluginBase> base = queryAs<IPluginBase>(m_component))
        base->terminate();
}

IPtr<CmObject> FFileSystemAdapter::clone() const
{
    // The false here only keeps the constructor from asking about writing. The next line replaces
    // its answers with this object's own, so a writable adapter gives a writable clone.
    auto copy = makeObject<FFileSystemAdapter>(*m_archive, *m_component, *m_stream, false);
    copy->m_capabilities = m_capabilities;
    return copy;
}
