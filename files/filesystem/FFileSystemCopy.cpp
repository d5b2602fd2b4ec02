#include "files/filesystem/FFileSystem.h"

#include "files/detail/ProgressCount.h"
#include "files/paths/FPath.h"
#include "files/progress/ProgressHook.h"
#include "files/streams/FFileStream.h"
#include "files/streams/FStream.h"

#include "core/text/String.h"
#include "core/text/TranslatedString.h"

#include <vector>

namespace {

const TranslatedString copyingFileText(u"Copying File: ");

// Drives the hook through one copy: range, text, position, and a cancel flag of its own when the
// caller attached none.
class CopyProgress {
public:
    CopyProgress(ProgressHook* hook, FFileSystem& sourceSystem, FPath& source)
    {
        if (!hook || sourceSystem.getFileSize(&source) < 1)
            return;
        m_hook = hook;
        m_count = Files::detail::ProgressCount(hook);
        if (!hook->getCancelFlag())
            hook->setCancelFlag(&m_localFlag);
        hook->begin();
        hook->setMinimum(0);
        hook->setMaximum(double(sourceSystem.getFileSize(&source) / m_count.scale()));
        hook->setPosition(0);
        String text(copyingFileText.get());
        text.append(source.getName());
        hook->setText(text.text16());
    }
    ~CopyProgress()
    {
        if (!m_hook)
            return;
        if (m_hook->getCancelFlag() == &m_localFlag)
            m_hook->setCancelFlag(nullptr);
        m_hook->end();
    }
    CopyProgress(const CopyProgress&) = delete;
    CopyProgress& operator=(const CopyProgress&) = delete;

    // Reports the bytes written; false when the copy is to stop.
    bool add(std::int64_t written) { return m_count.add(written); }

private:
    ProgressHook* m_hook = nullptr;
    ProgressHook::CancelFlag m_localFlag { 0 };
    Files::detail::ProgressCount m_count { nullptr };
};

// True when every byte arrived; a failing read is a failure, not the end of the source.
bool copyChunks(FStream& from, FStream& to, CopyProgress& progress)
{
    std::vector<std::uint8_t> chunk(FFileSystem::kCopyChunkBytes);
    for (;;) {
        const std::int64_t read = from.readRaw(chunk.data(), FFileSystem::kCopyChunkBytes);
        if (read < 0 || (read == 0 && !from.isOk()))
            return false;
        if (read == 0)
            return true;
        if (to.writeRaw(chunk.data(), std::int32_t(read)) != read)
            return false;
        if (!progress.add(read))
            return false;
    }
}

// The existing destination is the source's own file, reached by another name or another file
// system: creating it would empty the source before a byte is read.
bool isSourceItself(FStream& from, FFileSystem& destinationSystem, FPath& destination)
{
    if (!from.isTypeOf(FFileStream::kClassName))
        return false;
    FStream* existing = destinationSystem.openStream(&destination, FFileSystem::kModeRead, nullptr);
    if (!existing)
        return false;
    const bool same = existing->isTypeOf(FFileStream::kClassName)
        && static_cast<FFileStream&>(from).isSameFileAs(static_cast<FFileStream&>(*existing));
    static_cast<void>(destinationSystem.closeStream(existing)); // only read
    return same;
}

} // namespace

IPtr<FPath> FFileSystem::copyFileBetween(FFileSystem& sourceSystem, FPath& source, FFileSystem& destinationSystem,
    FPath& destination, ProgressHook* hook, bool overwrite, std::int32_t* error)
{
    if (!sourceSystem.fileExists(&source))
        return {};
    if (!overwrite && destinationSystem.fileExists(&destination))
        return {};
    FStream* from = sourceSystem.openStream(&source, kModeRead, error);
    if (!from)
        return {};
    if (destinationSystem.fileExists(&destination) && isSourceItself(*from, destinationSystem, destination)) {
        static_cast<void>(sourceSystem.closeStream(from)); // only read
        return {};
    }
    FStream* to = destinationSystem.createStream(&destination, kModeCreate, error);
    if (!to) {
        static_cast<void>(sourceSystem.closeStream(from)); // only read
        return {};
    }
    bool copied = false;
    {
        CopyProgress progress(hook, sourceSystem, source);
        copied = copyChunks(*from, *to, progress);
        // Written bytes must reach the disk before the copy counts as done.
        to->flush();
        copied = copied && to->isOk();
    }
    static_cast<void>(sourceSystem.closeStream(from)); // only read
    // A copy whose file system could not close it is not known to be whole.
    copied = destinationSystem.closeStream(to) && copied;
    if (!copied) {
        static_cast<void>(destinationSystem.deleteFile(&destination)); // the failure is reported either way
        return {};
    }
    return IPtr<FPath>(&destination);
}
