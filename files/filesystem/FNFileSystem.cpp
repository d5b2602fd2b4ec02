/*
 * Opens, creates, closes and measures streams for the machine's own files, and makes the
 * process-wide file system object. PathRoute sorts each path into disk, mounted archive or URL
 * handler, and disk paths end in openFileStream, which works with a bare descriptor in direct mode
 * and a buffered C file otherwise. Streams leave as raw pointers carrying a reference that the
 * caller gives back through closeStream, where files open for writing are announced as changed.
 */
#include "files/filesystem/FNFileSystem.h"

#include "files/detail/PathRoute.h"
#include "files/paths/FNPath.h"
#include "files/paths/IUrlPath.h"
#include "files/streams/FFileStream.h"
#include "files/streams/ISizeableStream.h"

#include "core/base/Singleton.h"
#include "core/text/String.h"
#include "platform/NativeFiles.h"

#include <atomic>
#include <cassert>
#include <cstdio>

const MetaClass FNFileSystem::kMetaClass("FNFileSystem", nullptr, nullptr, &FFileSystem::kMetaClass);

namespace {

// Initialized at compile time, so a static constructor elsewhere that already asks for the file
// system finds a valid null.
constinit std::atomic<FNFileSystem*> g_nativeFileSystem { nullptr };

} // namespace

FNFileSystem& nativeFileSystem()
{
    FNFileSystem* instance = processObject(g_nativeFileSystem, [] {
        auto* made = new FNFileSystem;
        // Set before the object is handed out: from then on addRef and release do nothing, so no
        // caller's release can delete the shared instance.
        made->m_counted = false;
        return made;
    });
    assert(instance && "the native file system is gone once the module unloaded: use it only while loaded");
    return *instance;
}

namespace {

// A stream of the mode over the path, or null with the error stored.
IPtr<FFileStream> openFileStream(FNPath& path, std::int32_t mode, bool create, std::int32_t* error)
{
    auto stream = makeObject<FFileStream>(mode);
    stream->setPath(&path);
    const std::string posix = path.getPosixText();
    // No system call has been made at this point, so null comes back with the error value
    // untouched.
    if (posix.empty())
        return {};
    const bool write = (mode & FFileSystem::kModeWriteBits) != 0;
    int failure = 0;
    if (mode & FFileSystem::kModeDirect) {
        const int descriptor = Platform::openDescriptor(posix.c_str(), write, create, &failure);
        if (descriptor < 0) {
            if (error)
                *error = failure;
            return {};
        }
        Platform::dropFileCache(descriptor);
        stream->attachDescriptor(descriptor, create ? Platform::volumeBlockSize(descriptor) : 0);
        return stream;
    }
    // "w" creates or truncates, "r" needs an existing file, and "+" adds the other direction.
    // Creating with write bits gives "wb+"; opening without them gives "rb".
    const char* fopenMode = create ? (write ? "wb+" : "wb") : (write ? "rb+" : "rb");
    std::FILE* file = Platform::openBufferedFile(posix.c_str(), fopenMode, FNFileSystem::kStreamBufferBytes, &failure);
    if (!file) {
        if (error)
            *error = failure;
        return {};
    }
    stream->attachFile(file);
    return stream;
}

FStream* handOver(IPtr<FFileStream> stream)
{
    if (!stream)
        return nullptr;
    FFileStream* raw = stream.get();
    // The smart pointers drop their references when they go out of scope; this extra one keeps the
    // stream alive for the caller, who owes a release.
    raw->addRef();
    return raw;
}

} // namespace

IPtr<FNPath> FNFileSystem::toNativePath(FPath* path)
{
    return Files::detail::PathRoute(path).native();
}

FStream* FNFileSystem::createStream(FPath* path, std::int32_t mode, std::int32_t* error)
{
    const Files::detail::PathRoute route(path);
    // A path that does not lead to the disk has no native path and is refused. The folders come
    // first, as opening a file for creation does not make them.
    if (!route.native() || !createFolder(route.native().get()))
        return nullptr;
    IPtr<FFileStream> stream = openFileStream(*route.native(), mode, true, error);
    if (stream)
        stream->setFileType(route.native()->getFileType());
    return handOver(stream);
}

// The route decides who opens the stream. The error value can be filled in for disk paths only;
// archives and URL handlers report failure as null alone.
FStream* FNFileSystem::openStream(FPath* path, std::int32_t mode, std::int32_t* error)
{
    const Files::detail::PathRoute route(path);
    switch (route.kind()) {
    case Files::detail::PathRoute::Kind::Archive:
        // Archive members are read only.
        if (mode & (kModeDirect | kModeWriteBits) || !route.isMountedArchive())
            return nullptr;
        return route.archiveSystem()->openStream(route.innerPath(), kModeRead, nullptr);
    case Files::detail::PathRoute::Kind::Native:
        // Goes by the kind stored in the path object; the disk is not asked.
        if (route.native()->isFolder())
            return nullptr;
        return handOver(openFileStream(*route.native(), mode, false, error));
    case Files::detail::PathRoute::Kind::Url: {
        IUrlHandler* handler = (mode & kModeReadBit) ? route.url()->findHandler() : nullptr;
        // The handler keeps its stream: the caller gets a reference of its own.
        FStream* stream = handler && handler->open() ? handler->getStream() : nullptr;
        if (stream)
            stream->addRef();
        return stream;
    }
    case Files::detail::PathRoute::Kind::None:
        break;
    }
    return nullptr;
}

// The answer tells whether the written data arrived: copyFileBetween deletes its destination on
// false. Streams of other classes are just released and give true.
bool FNFileSystem::closeStream(FStream* stream)
{
    if (!stream)
        return false;
    bool written = true;
    if (stream->isTypeOf(FFileStream::kClassName)) {
        auto* file = static_cast<FFileStream*>(stream);
        if (file->close() && file->hasWriteAccess()) {
            // Must come before the release below, since the path is reached through the stream.
            notifyChange(FileSystemChange::Kind::Created, file->getPath(), nullptr);
            // Asked after close, because buffered bytes may reach the disk only then and a full
            // disk shows up that late.
            written = !file->hasError();
        }
    }
    stream->release();
    return written;
}

std::int64_t FNFileSystem::getStreamFileSize(FStream* stream)
{
    if (!stream)
        return 0;
    if (!stream->isTypeOf(FFileStream::kClassName)) {
        // Archive members and other streams that know their size.
        std::int64_t size = 0;
        IPtr<ISizeableStream> sizeable = queryAs<ISizeableStream>(static_cast<FObject*>(stream));
        return sizeable && sizeable->getStreamSize(&size) == kResultOk ? size : 0;
    }
    auto* file = static_cast<FFileStream*>(stream);
    // Bytes still in the C library's buffer are unknown to the descriptor: after writing 100 bytes
    // into the 16384-byte buffer, the size could still read 0 without this flush.
    if (file->getFile())
        std::fflush(file->getFile());
    const std::int64_t size = file->isOpen() ? Platform::descriptorSize(file->getDescriptor()) : -1;
    // A closed stream and a failed size query both arrive as a negative number and are answered as
    // 0.
    return size < 0 ? 0 : size;
}

// The copy keeps normal reference counting, even when made from the process-wide instance. Its
// listener lists are separate from then on: removing a listener from one object leaves it in the
// other, and neither list keeps it alive.
IPtr<CmObject> FNFileSystem::clone() const
{
    auto copy = makeObject<FNFileSystem>();
    copy->m_creatorCode = m_creatorCode;
    copy->m_changeListeners = m_changeListeners;
    copy->m_volumeListeners = m_volumeListeners;
    return copy;
}
