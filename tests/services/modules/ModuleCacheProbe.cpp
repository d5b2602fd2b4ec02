// Scans a folder for component modules with the module cache of a preferences folder, as a fresh
// process would, and prints what it registered: "modules=M classes=C", C counting the test
// bundles' category. Usage: module_cache_probe PREFERENCES_FOLDER COMPONENTS_FOLDER
#include "attributes/preferences/FPlugDefaults.h"
#include "files/environment/ApplicationEnvironment.h"
#include "services/components/FComponentRegistry.h"
#include "tests/services/modules/bundle/TestBundleInterface.h"

#include <cstdio>

namespace {

FNPath folderOf(const char* posix)
{
    FNPath folder(FPath::kFolder);
    folder.setPosixPath(posix);
    folder.setKind(FPath::kFolder);
    return folder;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount != 3) {
        std::fprintf(stderr, "usage: module_cache_probe PREFERENCES_FOLDER COMPONENTS_FOLDER\n");
        return 2;
    }
    // The cache pool is made through the class registry: its record must be linked in.
    if (FPlugDefaults::kInterfaceRecord.getCreateFunction() == nullptr)
        return 3;
    ApplicationEnvironment::instance().setPreferencesFolder(folderOf(arguments[1]));
    std::int32_t modules = 0;
    std::int32_t classes = 0;
    {
        FComponentRegistry registry;
        modules = registry.scanFolder(folderOf(arguments[2]), nullptr);
        classes = registry.countComponents(TestBundle::kCategory);
    }
    std::printf("modules=%d classes=%d\n", int(modules), int(classes));
    return 0;
}
