#include "files/paths/SpecialFolders.h"

#include "platform/NativeFiles.h"

namespace SpecialFolders {

FNPath getUnnamedFolder()
{
    return FNPath(FPath::kFolder);
}

FNPath getTemporaryItemsFolder()
{
    static const FNPath folder = [] {
        FNPath found(FPath::kFolder);
        const std::string text = Platform::temporaryItemsFolder();
        if (!text.empty())
            found.setPosixPath(text.c_str());
        found.setKind(FPath::kFolder);
        return found;
    }();
    return folder;
}

} // namespace SpecialFolders
