/*
 * Looks up the user's folders through the platform layer and keeps each result in an atomic slot
 * for later calls. Accessors pass their slot to processObject, which runs the lookup when the slot
 * is still unfilled, and then return a copy of the kept path. An unsuccessful lookup is kept too,
 * as an empty folder path.
 */
#include "files/paths/SpecialFolders.h"

#include "core/base/Singleton.h"
#include "platform/NativeFiles.h"
#include "platform/UserFolders.h"

#include <atomic>

namespace SpecialFolders {

namespace {

// Each folder needs a slot of its own: the requested folder matters only while its slot is being
// filled.
std::atomic<FNPath*> s_home = nullptr;
std::atomic<FNPath*> s_pictures = nullptr;
std::atomic<FNPath*> s_music = nullptr;
std::atomic<FNPath*> s_documents = nullptr;
std::atomic<FNPath*> s_movies = nullptr;
std::atomic<FNPath*> s_temporaryItems = nullptr;

// The user folder, looked up on the first call only; an empty folder path when it cannot be had
// (or after unload).
FNPath userFolderOnce(std::atomic<FNPath*>& slot, Platform::UserFolder which)
{
    const FNPath* folder = processObject(slot, [which] {
        auto* found = new FNPath(FPath::kFolder);
        const std::string text = Platform::userFolder(which);
        if (!text.empty())
            found->setPosixPath(text.c_str());
        // Set again after the text, so the kind is folder whatever setPosixPath left there.
        found->setKind(FPath::kFolder);
        return found;
    });
    // The copy keeps a caller's changes away from the kept path.
    return folder ? FNPath(*folder) : FNPath(FPath::kFolder);
}

} // namespace

FNPath getUnnamedFolder()
{
    return FNPath(FPath::kFolder);
}

FNPath getTemporaryItemsFolder()
{
    // Repeats the steps of userFolderOnce because this folder comes from a different platform
    // call.
    const FNPath* folder = processObject(s_temporaryItems, [] {
        auto* found = new FNPath(FPath::kFolder);
        const std::string text = Platform::temporaryItemsFolder();
        if (!text.empty())
            found->setPosixPath(text.c_str());
        found->setKind(FPath::kFolder);
        return found;
    });
    return folder ? FNPath(*folder) : FNPath(FPath::kFolder);
}

FNPath getHomeFolder()
{
    return userFolderOnce(s_home, Platform::UserFolder::Home);
}

FNPath getPicturesFolder()
{
    return userFolderOnce(s_pictures, Platform::UserFolder::Pictures);
}

FNPath getMusicFolder()
{
    return userFolderOnce(s_music, Platform::UserFolder::Music);
}

FNPath getDocumentsFolder()
{
    return userFolderOnce(s_documents, Platform::UserFolder::Documents);
}

FNPath getMoviesFolder()
{
    return userFolderOnce(s_movies, Platform::UserFolder::Movies);
}

} // namespace SpecialFolders
