#include "files/filesystem/FNFileSystem.h"

#include "files/archives/FArchiveManager.h"
#include "files/detail/ArchiveTarget.h"
#include "files/paths/FNPath.h"
#include "files/paths/IUrlPath.h"
#include "files/streams/FFileStream.h"
#include "files/streams/ISizeableStream.h"

#include "core/text/String.h"
#include "platform/NativeFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const MetaClass FNFileSystem::kMetaClass("FNFileSystem", nullptr, nullptr, &FFileSystem::kMetaClass);

FNFileSystem& nativeFileSystem()
{
    // Never destroyed: streams and paths may still turn to it while the process ends.
    static FNFileSystem& instance = []() -> FNFileSystem& {
        auto* made = new FNFileSystem;
        made->m_counted = false;
        return *made;
    }();
    return instance;
}

namespace {

// A stream of the mode over the path, or null with the error stored.
IPtr<FFileStream> openFileStream(FNPath& path, std::int32_t mode, bool create, std::int32_t* error)
{
    auto stream = adopt(new FFileStream(mode));
    stream->setPath(&path);
    const std::string posix = path.getPosixText();
    if (posix.empty())
        return {};
    const bool write = (mode & FFileSystem::kModeWriteBits) != 0;
    if (mode & FFileSystem::kModeDirect) {
        const int flags = (write ? O_RDWR : O_RDONLY) | (create ? O_CREAT : 0) | O_CLOEXEC;
        const int descriptor = ::open(posix.c_str(), flags, 0666);
        if (descriptor < 0) {
            if (error)
                *error = errno;
            return {};
        }
        Platform::dropFileCache(descriptor);
        stream->attachDescriptor(descriptor, create ? Platform::volumeBlockSize(descriptor) : 0);
        return stream;
    }
    const char* fopenMode = create ? (write ? "wb+e" : "wbe") : (write ? "rb+e" : "rbe");
    std::FILE* file = std::fopen(posix.c_str(), fopenMode);
    if (!file) {
        if (error)
            *error = errno;
        return {};
    }
    std::setvbuf(file, nullptr, _IOFBF, FNFileSystem::kStreamBufferBytes);
    stream->attachFile(file);
    return stream;
}

FStream* handOver(IPtr<FFileStream> stream)
{
    if (!stream)
        return nullptr;
    FFileStream* raw = stream.get();
    raw->addRef();
    return raw;
}

} // namespace

IPtr<FNPath> FNFileSystem::toNativePath(FPath* path)
{
    // A path inside an archive never reaches the disk as a relative name.
    if (!path || FArchiveManager::isArchiveUrl(path))
        return {};
    if (path->isTypeOf(FNPath::kClassName))
        return IPtr<FNPath>(static_cast<FNPath*>(path));
    IUrlPath* url = path->asUrl();
    if (!url || url->getProtocol().compare(ConstString(u"file")) != 0)
        return {};
    const String& text = url->getUrlPath();
    if (text.isEmpty())
        return {};
    return makeObject<FNPath>(String(text).text16(), FPath::kFile);
}

FStream* FNFileSystem::createStream(FPath* path, std::int32_t mode, std::int32_t* error)
{
    IPtr<FNPath> native = toNativePath(path);
    if (!native || !createFolder(native.get()))
        return nullptr;
    IPtr<FFileStream> stream = openFileStream(*native, mode, true, error);
    if (stream)
        stream->setFileType(native->getFileType());
    return handOver(stream);
}

FStream* FNFileSystem::openStream(FPath* path, std::int32_t mode, std::int32_t* error)
{
    if (FArchiveManager::isArchiveUrl(path)) {
        // Archive members are read only.
        if (mode & (kModeDirect | kModeWriteBits))
            return nullptr;
        detail::ArchiveTarget archive = detail::findArchiveTarget(path);
        return archive ? archive.fileSystem->openStream(archive.innerPath.get(), kModeRead, nullptr) : nullptr;
    }
    IPtr<FNPath> native = toNativePath(path);
    if (!native) {
        IUrlPath* url = path && (mode & kModeReadBit) ? path->asUrl() : nullptr;
        IUrlHandler* handler = url ? url->findHandler() : nullptr;
        // The handler keeps its stream: the caller gets a reference of its own.
        FStream* stream = handler && handler->open() ? handler->getStream() : nullptr;
        if (stream)
            stream->addRef();
        return stream;
    }
    if (native->isFolder())
        return nullptr;
    return handOver(openFileStream(*native, mode, false, error));
}

bool FNFileSystem::closeStream(FStream* stream)
{
    if (!stream)
        return false;
    if (stream->isTypeOf(FFileStream::kClassName)) {
        auto* file = static_cast<FFileStream*>(stream);
        if (file->close() && file->hasWriteAccess())
            notifyChange(FileSystemChange::kCreated, file->getPath(), nullptr);
    }
    stream->release();
    return true;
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
    if (file->getFile())
        std::fflush(file->getFile());
    struct stat info { };
    return file->isOpen() && ::fstat(file->getDescriptor(), &info) == 0 ? std::int64_t(info.st_size) : 0;
}

IPtr<CmObject> FNFileSystem::clone() const
{
    auto copy = adopt(new FNFileSystem);
    copy->m_creatorCode = m_creatorCode;
    copy->m_changeListeners = m_changeListeners;
    return copy;
}
