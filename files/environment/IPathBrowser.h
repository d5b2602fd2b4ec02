#pragma once

#include "files/paths/FFileType.h"
#include "files/paths/FNPath.h"

#include "core/base/IPtr.h"
#include "core/base/IReference.h"
#include "core/structures/TreeSet.h"
#include "core/text/String.h"

#include <vector>

namespace PathBrowser {

// Orders chosen paths as paths compare (null first).
struct PathOrder {
    [[nodiscard]] bool operator()(const IPtr<FNPath>& first, const IPtr<FNPath>& second) const
    {
        if (!first || !second)
            return !first && second;
        return first->compare(second.get()) < 0;
    }
};

using Selection = Structures::TreeSet<IPtr<FNPath>, PathOrder>;

// What the user is asked to choose.
struct Request {
    String title;
    // The file types offered; empty offers every file.
    std::vector<FFileType> fileTypes;
    // Where the browser starts (a folder or a file in it); null for the host's choice.
    IPtr<FNPath> start;
    bool chooseFolders = false;
    bool allowSeveral = false;
    // A name for a file to be written, which need not exist yet.
    bool forSaving = false;
};

// The host's file-selection dialog. Installed in the application environment; called on the main
// thread.
class IDialog : public Core::IReference {
public:
    // The paths the user chose; empty when cancelled or when nothing was shown.
    [[nodiscard]] virtual Selection select(const Request& request) = 0;
};

} // namespace PathBrowser
