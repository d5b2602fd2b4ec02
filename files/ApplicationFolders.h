#pragma once

#include "core/String.h"

// The application's own folders, as path texts in "/" form; a folder text ends in "/". Empty
// until the product information is set, and for a folder that cannot be found.
struct ApplicationFolders {
    String applicationName;
    // The name of the module's bundle folder alone ("X.bundle"): a relative name, no folder.
    String moduleName;
    // The bundle's Contents folder.
    String bundleContents;
    // The user's preferences folder for this application.
    String applicationPreferences;
    // The folder for the maker's application-support files.
    String applicationSupport;
};
