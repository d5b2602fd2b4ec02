/*
 * Maps virtual paths to an inner file system and forwards operations there. With a root folder
 * set, toInnerPath rebuilds the path below that folder and toVirtualPath strips the root again;
 * without one, as for an archive, both hand back plain copies. Operations that change something go
 * through writableInner() first, reading ones only need m_inner, so a missing inner file system or
 * a cleared writable bit ends in null, false or 0 without a forwarded call.
 */
#include "files/filesystem/FVFileSystem.h"

#include "files/filesystem/FFileIterator.h"
#include "files/filesystem/FNFileSystem.h"
#include "files/filesystem/FVFileIterator.h"
#include "files/filesystem/FVfsHandler.h"
#include "files/progress/ProgressHook.h"

#include <vector>

const MetaClass FVFileSystem::kMetaClass("FVFileSystem", nullptr, nullptr, &FFileSystem::kMetaClass);

namespace {

// The non-empty components of a virtual path's text; false when one of them is "..".
bool splitComponents(const FPath& path, std::vector<String>& components)
{
    String text;
    path.getFullPath(text);
    std::int32_t start = 0;
    // For "/a/b" the pieces are "", "a" and "b": start goes 0, 1, 3 and then 5, past the length of
    // 4, because the last piece finds no slash and takes the length as its end.
    while (start <= text.length()) {
        std::int32_t end = text.findNext(start, u'/');
        if (end < 0)
            end = text.length();
        String component;
        static_cast<void>(text.extract(component, start, end - start));
        // Refused even where the path would stay inside the root, as in "/a/../b".
        if (component.compare(ConstString(u"..")) == 0)
            return false;
        // Empty and "." components are dropped, so "//a/./b" gives just a and b.
        if (!component.isEmpty() && component.compare(ConstString(u".")) != 0)
            components.push_back(std::move(component));
        start = end + 1;
    }
    return true;
}

std::uint8_t flagsFor(bool readOnly)
{
    // 0x01 for read-only, 0x03 otherwise.
    return readOnly ? FVFileSystem::kReadable : FVFileSystem::kReadable | FVFileSystem::kWritable;
}

} // namespace

FVFileSystem::FVFileSystem(const FNPath& root, bool readOnly)
    : m_rootPath(makeObject<FNPath>(root))
    , m_flags(flagsFor(readOnly))
{
    // Only this branch sets m_rootFolder. For an archive it stays null, which switches both path
    // mappings to plain copies, and m_inner stays null too when no handler matches or the handler
    // cannot open the file; isValid() then answers false.
    if (root.isFolder()) {
        m_inner = IPtr<FFileSystem>(&nativeFileSystem());
        m_rootFolder = makeObject<FNPath>(root);
        return;
    }
    // A copy, because the handler's factory takes a non-const path and root is const.
    FNPath archiveFile(root);
    // The first handler of the type decides, even when it cannot open the file.
    if (IPtr<FVfsHandler> handler = FVfsHandler::find(archiveFile.getFileType()))
        m_inner = handler->open(archiveFile);
}

// m_rootFolder stays null, and that is what lets paths through unchanged.
FVFileSystem::FVFileSystem(IPtr<FFileSystem> inner, bool readOnly)
    : m_inner(std::move(inner))
    , m_flags(flagsFor(readOnly))
{ }

// Each change is one atomic step on the flags, so the readable bit survives concurrent calls.
// Operations test the bit once, before forwarding, so a call already forwarded is not stopped.
void FVFileSystem::allowWriting(bool writable)
{
    if (writable)
        m_flags |= kWritable;
    else
        m_flags &= std::uint8_t(~kWritable);
}

IPtr<FPath> FVFileSystem::toInnerPath(FPath* virtualPath) const
{
    std::vector<String> components;
    // The check comes before the branch for a missing root folder, so ".." is refused for archives
    // as well.
    if (!virtualPath || !splitComponents(*virtualPath, components))
        return {};
    if (!m_rootFolder) {
        IPtr<CmObject> copy = virtualPath->clone();
        return IPtr<FPath>(static_cast<FPath*>(copy.get()));
    }
    // Descends on a copy, so m_rootFolder itself never moves. With the root /data, "/a/b.txt" goes
    // down into folder a and then file b.txt; "/" has no components and gives the root folder
    // itself.
    auto inner = makeObject<FNPath>(*m_rootFolder);
    for (std::size_t index = 0; index < components.size(); ++index) {
        // Components before the last are folders by necessity; the last one takes its kind from
        // the virtual path.
        const bool last = index + 1 == components.size();
        inner->descend(components[index].text16(), last && !virtualPath->isFolder() ? FPath::kFile : FPath::kFolder);
    }
    return inner;
}

IPtr<FPath> FVFileSystem::toVirtualPath(FPath* innerPath) const
{
    if (!innerPath)
        return {};
    if (!m_rootFolder) {
        IPtr<CmObject> copy = innerPath->clone();
        return IPtr<FPath>(static_cast<FPath*>(copy.get()));
    }
    String root;
    m_rootFolder->getFullPath(root);
    // With the root text "/data", the folder "/data/a" becomes "/a", while "/database/x" stays
    // whole, because a slash must follow the root. A folder outside the root is passed on
    // unchanged, not refused.
    String folder(innerPath->getFolder());
    if (folder.startsWith(root, CaseMode::Insensitive) && folder.isCharAt(root.length(), u'/'))
        folder.remove(0, root.length());
    return makeObject<FPath>(String(innerPath->getName()).text16(), folder.text16(), innerPath->getKind());
}

bool FVFileSystem::copyFolderBetween(FFileSystem& source, FPath& folder, FFileSystem& destination, ProgressHook* hook)
{
    // Checked first, since the hook is used without a test below.
    if (!hook)
        return false;
    hook->begin();
    bool copied = true;
    IPtr<FFileIterator> items = source.createIterator(&folder, true);
    while (FPath* item = items ? items->next() : nullptr) {
        // The same path object serves as source and destination, so items must be paths that mean
        // the same place in both file systems.
        if (!copyFileBetween(source, *item, destination, *item, hook, true, nullptr)) {
            copied = false;
            break;
        }
    }
    // A failed copy leaves the loop by break and still gets here, so begin and end stay paired.
    hook->end();
    return copied;
}

FStream* FVFileSystem::createStream(FPath* path, std::int32_t mode, std::int32_t* error)
{
    // Writing not allowed, or a path that cannot be mapped, leaves inner null and skips the
    // forwarded call. The path operations below follow the same pattern.
    IPtr<FPath> inner = writableInner() ? toInnerPath(path) : nullptr;
    return inner ? m_inner->createStream(inner.get(), mode, error) : nullptr;
}

FStream* FVFileSystem::openStream(FPath* path, std::int32_t mode, std::int32_t* error)
{
    // Any write bit in the mode requires writing to be allowed; without one, a read-only object
    // can still open the stream.
    FFileSystem* target = (mode & kModeWriteBits) ? writableInner() : m_inner.get();
    IPtr<FPath> inner = target ? toInnerPath(path) : nullptr;
    return inner ? target->openStream(inner.get(), mode, error) : nullptr;
}

bool FVFileSystem::closeStream(FStream* stream)
{
    // Does not ask for writing, so a stream opened for writing can still be closed after
    // allowWriting(false).
    return m_inner && m_inner->closeStream(stream);
}

bool FVFileSystem::deleteFile(FPath* path)
{
    IPtr<FPath> inner = writableInner() ? toInnerPath(path) : nullptr;
    return inner && m_inner->deleteFile(inner.get());
}

bool FVFileSystem::fileExists(FPath* path)
{
    IPtr<FPath> inner = m_inner ? toInnerPath(path) : nullptr;
    return inner && m_inner->fileExists(inner.get());
}

bool FVFileSystem::renameFile(FPath* path, const char16_t* newName)
{
    IPtr<FPath> inner = writableInner() ? toInnerPath(path) : nullptr;
    return inner && m_inner->renameFile(inner.get(), newName);
}

bool FVFileSystem::moveFile(FPath* source, FPath* destination, bool updateSource)
{
    // Both paths must map before anything moves, so a ".." in either leaves the files alone.
    IPtr<FPath> from = writableInner() ? toInnerPath(source) : nullptr;
    IPtr<FPath> to = from ? toInnerPath(destination) : nullptr;
    return to && m_inner->moveFile(from.get(), to.get(), updateSource);
}

IPtr<FPath> FVFileSystem::copyFile(FPath* source, FPath* destination, ProgressHook* hook, std::int32_t* error)
{
    IPtr<FPath> from = writableInner() ? toInnerPath(source) : nullptr;
    IPtr<FPath> to = from ? toInnerPath(destination) : nullptr;
    if (!to || !m_inner->copyFile(from.get(), to.get(), hook, error))
        return {};
    // The inner call's result is only tested; the caller gets its own virtual path back, not one
    // in inner terms.
    return IPtr<FPath>(destination);
}

bool FVFileSystem::createFolder(FPath* path)
{
    IPtr<FPath> inner = writableInner() ? toInnerPath(path) : nullptr;
    return inner && m_inner->createFolder(inner.get());
}

bool FVFileSystem::setCurrentFolder(FPath* path)
{
    IPtr<FPath> inner = m_inner ? toInnerPath(path) : nullptr;
    return inner && m_inner->setCurrentFolder(inner.get());
}

bool FVFileSystem::getVolumeName(FPath* path, String& name)
{
    IPtr<FPath> inner = m_inner ? toInnerPath(path) : nullptr;
    return inner && m_inner->getVolumeName(inner.get(), name);
}

bool FVFileSystem::deleteFolder(FPath* path, bool recursive)
{
    IPtr<FPath> inner = writableInner() ? toInnerPath(path) : nullptr;
    return inner && m_inner->deleteFolder(inner.get(), recursive);
}

bool FVFileSystem::getFileTimes(FPath* path, CmTime& modified, CmTime& created)
{
    IPtr<FPath> inner = m_inner ? toInnerPath(path) : nullptr;
    return inner && m_inner->getFileTimes(inner.get(), modified, created);
}

std::int64_t FVFileSystem::getFileSize(FPath* path)
{
    IPtr<FPath> inner = m_inner ? toInnerPath(path) : nullptr;
    // 0 also stands for a refused path or no inner file system, so it does not prove that the file
    // is empty.
    return inner ? m_inner->getFileSize(inner.get()) : 0;
}

std::int64_t FVFileSystem::getStreamFileSize(FStream* stream)
{
    return m_inner ? m_inner->getStreamFileSize(stream) : 0;
}

bool FVFileSystem::makeValidName(String& name, char16_t replacement, bool trim)
{
    return m_inner && m_inner->makeValidName(name, replacement, trim);
}

bool FVFileSystem::isWritable(FPath* path)
{
    IPtr<FPath> inner = writableInner() ? toInnerPath(path) : nullptr;
    return inner && m_inner->isWritable(inner.get());
}

bool FVFileSystem::setWritable(FPath* path, bool writable)
{
    IPtr<FPath> inner = writableInner() ? toInnerPath(path) : nullptr;
    return inner && m_inner->setWritable(inner.get(), writable);
}

IPtr<FFileIterator> FVFileSystem::createIterator(FPath* folder, bool resolveAliases)
{
    IPtr<FPath> inner = m_inner && fileExists(folder) ? toInnerPath(folder) : nullptr;
    if (!inner)
        return {};
    // A null walk is accepted: the iterator made from it ends at its first next(). This call has
    // to come before inner is moved away below.
    IPtr<FFileIterator> walk = m_inner->createIterator(inner.get(), resolveAliases);
    return makeObject<FVFileIterator>(*this, std::move(inner), std::move(walk));
}

IPtr<CmObject> FVFileSystem::clone() const
{
    // The default constructor is private, so the object is created here directly instead of
    // through makeObject.
    auto copy = adopt(new FVFileSystem());
    copy->m_rootPath = m_rootPath;
    copy->m_inner = m_inner;
    copy->m_rootFolder = m_rootFolder;
    // A snapshot: a later allowWriting on one object does not reach the other, though both work on
    // the same inner file system.
    copy->m_flags = m_flags.load();
    return copy;
}
