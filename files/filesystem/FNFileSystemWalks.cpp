/*
 * Lists, cleans, copies and searches folders of the native file system. A recursive walk opens an
 * FNFileIterator on one folder and calls itself with copies of the subfolder entries;
 * copyFolderStructure leaves the descent to RecursiveFileIterator. A single copy, creation or
 * deletion that fails does not stop a walk. isFolderEmpty and matchNameCase read the listing of
 * one folder only.
 */
#include "files/filesystem/FNFileSystem.h"

#include "files/detail/PathRoute.h"
#include "files/filesystem/FNFileIterator.h"
#include "files/filesystem/IFileIteratorImpl.h"
#include "files/filesystem/RecursiveFileIterator.h"
#include "files/paths/FNPath.h"

#include "core/text/String.h"
#include "objects/CmContainer.h"

#include <vector>

// Folder iteration and the walks built on it. No walk descends through a link, so link cycles end
// and nothing outside the tree is changed.

namespace {

// The class registry makes folder iterators for components by the interface's ID. Here, beside
// the native iterators, so that every program using the native file system registers it.
FUnknown* createFileIterator()
{
    return (new IFileIteratorImpl)->asFileIterator();
}

const MetaClass fileIteratorRecord(nullptr, &createFileIterator, IFileIterator::iid.bytes());

IPtr<FNPath> copyOf(const FPath& path)
{
    return makeObject<FNPath>(path);
}

// A folder the walk may enter: a real one, not a link answered as its target.
bool isDescendable(const FPath& entry, const FFileIterator& iterator)
{
    // The iterator answers for the entry it stands on, so this is asked before it moves on.
    return entry.isFolder() && !iterator.isThroughLink();
}

} // namespace

IPtr<FFileIterator> FNFileSystem::createIterator(FPath* folder, bool resolveAliases)
{
    const Files::detail::PathRoute route(folder);
    if (route.isArchive())
        return Files::detail::ArchiveRoute::iterator(folder);
    if (!route.native())
        return {};
    return adopt<FFileIterator>(new FNFileIterator(route.native().get(), resolveAliases, false));
}

bool FNFileSystem::isFolderEmpty(FPath* folder)
{
    IPtr<FNPath> native = toNativePath(folder);
    return FNFileIterator(native.get(), false, true).current() == nullptr;
}

// Works depth first: the call for a folder answers whether nothing is left in it, and its caller
// then deletes it. With only empty folders a/b/c, c is deleted by the call for b and b by the call
// for a; a itself stays, and the answer is true. A file in b keeps b, but not c.
bool FNFileSystem::removeEmptyFolders(FPath* folder)
{
    IPtr<FNPath> native = toNativePath(folder);
    FNFileIterator iterator(native.get(), false, true);
    bool empty = true;
    while (FPath* entry = iterator.next()) {
        IPtr<FNPath> child = copyOf(*entry);
        if (child->isFolder() && removeEmptyFolders(child.get()))
            static_cast<void>(deleteFolder(child.get(), false));
        else
            empty = false;
    }
    return empty;
}

// Depth counts the levels of subfolders to copy: 0 copies only the files directly in the source, 1
// also its subfolders with their files, -1 everything. The destination goes along as the excluded
// path through the whole recursion.
void FNFileSystem::copyFolder(FPath* source, FPath* destination, std::int32_t depth)
{
    IPtr<FNPath> from = toNativePath(source);
    IPtr<FNPath> to = toNativePath(destination);
    if (from && to)
        copyFolderExcept(*from, *to, depth, to.get());
}

void FNFileSystem::copyFolderExcept(FPath& source, FPath& destination, std::int32_t depth, const FPath* excluded)
{
    FNFileIterator iterator(&source, true, false);
    // No limit, -1, must stay as it is: counted down to -2 it would end the descent at the next
    // level. A depth of 0 becomes -1 here, but folders are skipped at 0 before it could be passed
    // on.
    const std::int32_t nextDepth = depth == -1 ? -1 : depth - 1;
    while (FPath* entry = iterator.next()) {
        String name(entry->getName());
        // A destination inside the source is not copied into itself.
        if (entry->equals(*excluded))
            continue;
        if (isDescendable(*entry, iterator)) {
            if (depth != -1 && depth <= 0)
                continue;
            IPtr<FNPath> child = copyOf(*entry);
            IPtr<FNPath> target = copyOf(destination);
            target->descend(name.text16(), FPath::kFolder);
            if (createFolder(target.get()))
                copyFolderExcept(*child, *target, nextDepth, excluded);
        } else if (entry->isFile()) {
            IPtr<FNPath> target = copyOf(destination);
            target->descend(name.text16(), FPath::kFile);
            static_cast<void>(copyFile(entry, target.get(), nullptr, nullptr));
        }
    }
}

bool FNFileSystem::copyFolderStructure(FPath* source, FPath* destination)
{
    IPtr<FNPath> from = toNativePath(source);
    IPtr<FNPath> to = toNativePath(destination);
    if (!from || !to)
        return false;
    from->setKind(FPath::kFolder);
    // With the destination inside the source, the walk could meet folders it has just created and
    // copy them again, ever deeper.
    const bool destinationInside = to->isDescendantOf(*from);
    RecursiveFileIterator walk(from.get());
    while (FPath* entry = walk.next()) {
        if (!entry->isFolder())
            continue;
        if (destinationInside && (entry->equals(*to) || entry->isDescendantOf(*to)))
            continue;
        // The entry's folder names from the source down, placed under the destination.
        std::vector<String> names;
        IPtr<FNPath> walker = copyOf(*entry);
        // Climbs from the entry to the source and gathers the names from the bottom up: for /s/a/b
        // under /s that is b, a, read backwards below to give /d/a/b. Reaching the root without
        // meeting the source ends the call with false.
        while (!walker->equals(*from)) {
            names.emplace_back(walker->getName());
            if (walker->isRoot() || !walker->ascend())
                return false;
        }
        IPtr<FNPath> target = copyOf(*to);
        target->setKind(FPath::kFolder);
        for (auto name = names.rbegin(); name != names.rend(); ++name)
            target->descend(name->text16(), FPath::kFolder);
        static_cast<void>(createFolder(target.get()));
    }
    return true;
}

bool FNFileSystem::findFiles(const char16_t* name, FPath* folder, CmContainer& result)
{
    // Copies handed to a container that keeps no references would be lost.
    if (!name || result.getOwnership() == Ownership::None)
        return false;
    IPtr<FNPath> native = toNativePath(folder);
    FNFileIterator iterator(native.get(), true, false);
    std::vector<IPtr<FNPath>> subfolders;
    const ConstString wanted(name);
    while (FPath* entry = iterator.next()) {
        if (entry->getName().compare(wanted) == 0) {
            IPtr<FNPath> found = copyOf(*entry);
            // Under Adopt the container takes over a reference, while found gives up its own at
            // the end of this block; without an extra one the object would be gone.
            if (result.add(found.get()) && result.getOwnership() == Ownership::Adopt)
                found->addRef(); // the container's reference
        }
        if (isDescendable(*entry, iterator))
            subfolders.push_back(copyOf(*entry));
    }
    // Searched after this folder's listing is through, so its own matches come first in the
    // container.
    for (const IPtr<FNPath>& subfolder : subfolders)
        static_cast<void>(findFiles(name, subfolder.get(), result));
    return !result.isEmpty();
}

bool FNFileSystem::matchNameCase(FPath* path)
{
    IPtr<FNPath> native = toNativePath(path);
    if (!native)
        return false;
    IPtr<FNPath> folder = copyOf(*native);
    if (!folder->ascend())
        return false;
    FNFileIterator iterator(folder.get(), false, true);
    while (FPath* entry = iterator.next()) {
        // The first name that is equal but for case wins, and the caller's path takes its
        // spelling.
        if (entry->getName().compare(native->getName(), CaseMode::Insensitive) == 0) {
            path->setName(String(entry->getName()).text16());
            return true;
        }
    }
    return false;
}
