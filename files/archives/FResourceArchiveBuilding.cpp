#include "files/archives/FResourceArchive.h"
#include "files/archives/ResourceArchiveFilter.h"
#include "files/archives/UFileArchiveLocalHook.h"
#include "files/archives/detail/MemberName.h"
#include "files/filesystem/FFileIterator.h"
#include "files/filesystem/FNFileIterator.h"
#include "files/filesystem/FNFileSystem.h"
#include "files/streams/FFileStream.h"

#include <limits>
#include <optional>

// Building an archive file from a folder of the native file system.

namespace {

// The item's full text, as the filter sees it.
String fullTextOf(const FPath& path)
{
    String text;
    path.getFullPath(text);
    return text;
}

// The folder's native path with a closing "/", as UTF-8 with its bytes escaped.
std::string folderTextOf(FPath& folder)
{
    const std::string posix
        = folder.isTypeOf(FNPath::kClassName) ? static_cast<FNPath&>(folder).getPosixText() : std::string();
    return FNFileIterator::escapedName(posix) + "/";
}

// The two streams are one file of the native file system, whatever names reached it.
bool isSameFile(FStream& first, FStream* second)
{
    return second && first.isTypeOf(FFileStream::kClassName) && second->isTypeOf(FFileStream::kClassName)
        && static_cast<FFileStream&>(first).isSameFileAs(static_cast<FFileStream&>(*second));
}

} // namespace

std::int32_t FResourceArchive::progressScaleFor(std::uint64_t totalBytes)
{
    constexpr std::uint64_t kLargest = std::numeric_limits<std::int32_t>::max();
    if (totalBytes <= kLargest)
        return 1;
    // The scale is an int32: beyond 10^9 (totals past 2^61 bytes) it stays there.
    std::int32_t scale = 10;
    while (totalBytes / std::uint64_t(scale) > kLargest && scale <= std::numeric_limits<std::int32_t>::max() / 10)
        scale *= 10;
    return scale;
}

bool FResourceArchive::buildFromFolder(FPath* folder, std::int32_t mode, ProgressHook* hook, const FUID* engineClassId)
{
    // Without a file every member write fails below and the answer is false.
    static_cast<void>(create(mode, engineClassId));
    m_leftOut.clear();
    ProgressHook::CancelFlag cancel { 0 };
    if (hook) {
        std::uint64_t total = 0;
        if (folder)
            static_cast<void>(nativeFileSystem().countItems(folder, false, (mode & kModeRecurse) != 0, &total));
        const std::int32_t scale = progressScaleFor(total);
        hook->setScale(scale);
        hook->setCancelFlag(&cancel);
        hook->setText(u"");
        hook->setMinimum(0);
        hook->setMaximum(double(total / std::uint64_t(scale)));
        hook->setPosition(0);
        hook->begin();
    }
    bool result = folder && getRoot() && addFolder(*getRoot(), *folder, mode, hook, cancel, 0);
    // Also after a cancel or a failure: what was written stays readable.
    result = writeDirectory() && result;
    if (hook) {
        hook->end();
        hook->setCancelFlag(nullptr);
    }
    return result;
}

bool FResourceArchive::addFolder(FFileArchiveNode& node, FPath& folder, std::int32_t mode, ProgressHook* hook,
    const ProgressHook::CancelFlag& cancel, std::int32_t depth)
{
    IPtr<FFileIterator> iterator = nativeFileSystem().createIterator(&folder, false);
    if (!iterator)
        return false;
    bool result = true;
    // Names that are not UTF-8 cannot name a member: the build says so, naming them escaped.
    if (const auto* native = castObject<FNFileIterator>(iterator.get())) {
        for (const std::string& name : native->getUnnamedItems()) {
            m_leftOut.push_back(folderTextOf(folder) + FNFileIterator::escapedName(name));
            result = false;
        }
    }
    iterator->rewind();
    while (cancel.load() == 0) {
        FPath* item = iterator->next();
        if (!item)
            break;
        // A link could lead out of the folder or round in a circle.
        if (item->isLink())
            continue;
        String name(item->getName());
        const bool folderItem = item->isFolder();
        if (folderItem && !(mode & kModeRecurse))
            continue;
        if (m_filter && !m_filter->accept(fullTextOf(*item).text16()))
            continue;
        // A name no member may carry is left out, and the build says so.
        if (!Files::detail::isValidMemberName(name)) {
            static_cast<void>(name.convertTo8Bit(CodePage::UTF8)); // answered as UTF-8: always converts
            m_leftOut.push_back(folderTextOf(folder) + FNFileIterator::escapedName(name.text8()));
            result = false;
            continue;
        }
        // The iterator reuses its item: keep a copy.
        IPtr<CmObject> itemCopy = item->clone();
        auto* itemPath = static_cast<FPath*>(itemCopy.get());
        if (!folderItem) {
            result = addFile(node, *itemPath, hook, cancel) && result;
            continue;
        }
        // A reader refuses deeper nesting.
        if (depth + 1 >= kMaxDepth) {
            result = false;
            continue;
        }
        IPtr<FFileArchiveNode> entry = createNode(true);
        entry->setName(name.text16());
        const bool filled = addFolder(*entry, *itemPath, mode, hook, cancel, depth + 1);
        if (cancel.load() != 0)
            break;
        result = filled && result;
        if (!(mode & kModeSkipEmptyFolders) || countNodes(*entry, false, true, nullptr) > 0)
            static_cast<void>(addNode(node, std::move(entry))); // always true
    }
    return result;
}

bool FResourceArchive::addFile(
    FFileArchiveNode& node, FPath& file, ProgressHook* hook, const ProgressHook::CancelFlag& cancel)
{
    FStream* opened = nativeFileSystem().openStream(&file, kModeRead, nullptr);
    if (!opened)
        return false;
    IPtr<FStream> source = adopt(opened);
    // An archive built inside the folder it packs is never one of its own members: it would grow
    // while it is read, and what it held of itself could never be right.
    if (isSameFile(*source, getStream())) {
        static_cast<void>(nativeFileSystem().closeStream(source.take())); // only read
        return true;
    }
    IPtr<FFileArchiveNode> made = createNode(false);
    auto* entry = static_cast<FResourceEntry*>(made.get());
    entry->setName(String(file.getName()).text16());
    std::optional<UFileArchiveLocalHook> local;
    if (hook) {
        hook->setText(String(file.getName()).text16());
        local.emplace(*hook, hook->getPosition());
    }
    const bool written = writeMember(source, getStream(), entry, local ? &*local : nullptr);
    static_cast<void>(nativeFileSystem().closeStream(source.take())); // only read
    // A cancelled member is no failure, and no member.
    if (cancel.load() != 0)
        return true;
    // A member written only in part is no member: its bytes are not in the archive.
    if (!written)
        return false;
    if (entry->getStoredSize() >= 1)
        static_cast<void>(addNode(node, std::move(made))); // always true
    return true;
}
