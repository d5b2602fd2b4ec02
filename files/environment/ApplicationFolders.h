#pragma once

#include "files/paths/FNPath.h"

#include "core/text/String.h"

// The application's own folders as native paths of kind folder. Empty paths until the product
// information is set, and for a folder that cannot be found.
struct ApplicationFolders {
    ApplicationFolders()
        : moduleName(FPath::kFolder)
        , bundleContents(FPath::kFolder)
        , applicationPreferences(FPath::kFolder)
        , applicationSupport(FPath::kFolder)
    { }
    ApplicationFolders(const ApplicationFolders& other) = delete;
    ApplicationFolders& operator=(const ApplicationFolders& other) = delete;

    String applicationName;
    // The module's bundle folder by its name alone ("X.bundle"): a relative path, no folder text.
    FNPath moduleName;
    // The bundle's Contents folder.
    FNPath bundleContents;
    // The user's preferences folder for this application (never created here).
    FNPath applicationPreferences;
    // The maker's folder in the application-support folder.
    FNPath applicationSupport;
};
