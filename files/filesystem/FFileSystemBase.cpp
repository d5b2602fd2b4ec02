/*
 * Gives a file system its neutral behaviour, so that a derived class overrides just what it
 * supports. Most methods return a constant and ignore their arguments. Real work happens in
 * copyFile, which hands over to copyFileBetween, and in countItems, which is built on the virtual
 * createIterator and getFileSize and so works for a derived class that supplies those two.
 */
#include "files/filesystem/FFileSystem.h"

#include "files/filesystem/FFileIterator.h"
#include "files/paths/FPath.h"
#include "files/streams/FStream.h"

#include "core/text/FormatSize.h"
#include "core/text/String.h"

#include <algorithm>

const MetaClass FFileSystem::kMetaClass("FFileSystem", nullptr, nullptr, &CmObject::kMetaClass);
const MetaClass FFileIterator::kMetaClass("FFileIterator", nullptr, nullptr, &CmObject::kMetaClass);

// Carries over the folder but no position; an iterator with a listing needs its own override, as
// FNFileIterator has.
IPtr<CmObject> FFileIterator::clone() const
{
    return makeObject<FFileIterator>(m_folder.get());
}

FStream* FFileSystem::createStream(FPath*, std::int32_t, std::int32_t*)
{
    return nullptr;
}

FStream* FFileSystem::openStream(FPath*, std::int32_t, std::int32_t*)
{
    return nullptr;
}

bool FFileSystem::closeStream(FStream*)
{
    return false;
}

bool FFileSystem::deleteFile(FPath*)
{
    return false;
}

bool FFileSystem::fileExists(FPath*)
{
    return false;
}

bool FFileSystem::renameFile(FPath*, const char16_t*)
{
    return false;
}

bool FFileSystem::moveFile(FPath*, FPath*, bool)
{
    return false;
}

IPtr<FPath> FFileSystem::copyFile(FPath* source, FPath* destination, ProgressHook* hook, std::int32_t* error)
{
    // Checked here because copyFileBetween takes references. This system serves as both source and
    // destination, and the false refuses a destination that already exists.
    if (!source || !destination)
        return {};
    return copyFileBetween(*this, *source, *this, *destination, hook, false, error);
}

bool FFileSystem::createFolder(FPath*)
{
    return false;
}

bool FFileSystem::setCurrentFolder(FPath*)
{
    return false;
}

bool FFileSystem::getVolumeName(FPath*, String&)
{
    return false;
}

bool FFileSystem::deleteFolder(FPath*, bool)
{
    return false;
}

bool FFileSystem::getFileTimes(FPath*, CmTime&, CmTime&)
{
    return true;
}

std::int64_t FFileSystem::getFileSize(FPath*)
{
    return 0;
}

std::int64_t FFileSystem::getStreamFileSize(FStream*)
{
    return 0;
}

bool FFileSystem::isRemovable(FPath*)
{
    return false;
}

bool FFileSystem::makeValidName(String&, char16_t, bool)
{
    return true;
}

bool FFileSystem::isWritable(FPath*)
{
    return true;
}

bool FFileSystem::setWritable(FPath*, bool)
{
    return true;
}

IPtr<FFileIterator> FFileSystem::createIterator(FPath*, bool)
{
    return {};
}

// Counts files, and folders too when asked. The total is added to and never reset, so the caller
// sets it to 0 first. For a folder holding a 10-byte file and a sub-folder with a 20-byte file, a
// recursive count with folders gives 3 and adds 30; without folders it gives 2.
std::int32_t FFileSystem::countItems(FPath* folder, bool countFolders, bool recursive, std::uint64_t* totalSize)
{
    IPtr<FFileIterator> iterator = createIterator(folder, true);
    if (!iterator)
        return 0;
    std::int32_t count = 0;
    iterator->rewind();
    while (FPath* entry = iterator->next()) {
        if (!entry->isFolder()) {
            ++count;
            // A size of -1 means unknown. Cast to unsigned it would add a huge number, so negative
            // sizes count as 0.
            if (totalSize)
                *totalSize += std::uint64_t(std::max<std::int64_t>(getFileSize(entry), 0));
            continue;
        }
        // A link's target is counted, never descended: link cycles end.
        if (recursive && !iterator->isThroughLink()) {
            // The entry is the iterator's and changes with the next step: walk a copy.
            IPtr<CmObject> subfolder = entry->clone();
            count += countItems(static_cast<FPath*>(subfolder.get()), countFolders, recursive, totalSize);
        }
        if (countFolders)
            ++count;
    }
    return count;
}

String& FFileSystem::formatSize(String& text, double byteCount)
{
    // The leading "::" is needed: without it the name would find this method again and recurse
    // without end.
    return ::formatSize(text, byteCount);
}
