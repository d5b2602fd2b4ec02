/*
 * Packs a folder into a resource archive and, on request, prints the archive's tree from the
 * finished file. The command line becomes an Options value, from which pack takes the two paths,
 * the mode bits for the build and the choice of progress bar and listing. Start-up and the
 * registration of the compression engine have to come before pack, and the term procedures after
 * it. The exit status is 2 for a refused command line and 1 for a failed start-up, build or
 * reading back.
 */
#include "core/base/OneTimeProcedure.h"
#include "files/archives/FResourceArchive.h"
#include "files/compression/ZLibEngine.h"
#include "files/console/FConsoleHook.h"
#include "files/console/FStdConsole.h"
#include "files/paths/FNPath.h"
#include "services/ServicesLibrary.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr const char* kUsage
    = "usage: packarchive [--compress] [--flat] [--keep-empty-folders] [--progress] [--list] FOLDER ARCHIVE\n"
      "  packs the files of FOLDER (and its sub-folders unless --flat) into the resource archive ARCHIVE;\n"
      "  links and empty files stored plain are left out, and folders without files unless\n"
      "  --keep-empty-folders; --compress stores members compressed (zlib) where that saves room;\n"
      "  --progress draws a bar while packing; --list prints the archive's tree afterwards\n";

struct Options {
    // Both bits start set and their options clear them, while --compress adds one, so options work
    // in any order and may be repeated.
    std::int32_t mode = FResourceArchive::kModeRecurse | FResourceArchive::kModeSkipEmptyFolders;
    bool progress = false;
    bool list = false;
    std::vector<std::string> paths;
};

bool parse(int argc, char** argv, Options& options)
{
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == "--compress")
            options.mode |= FResourceArchive::kModeCompress;
        else if (argument == "--flat")
            options.mode &= ~FResourceArchive::kModeRecurse;
        else if (argument == "--keep-empty-folders")
            options.mode &= ~FResourceArchive::kModeSkipEmptyFolders;
        else if (argument == "--progress")
            options.progress = true;
        else if (argument == "--list")
            options.list = true;
        else if (argument.starts_with("--"))
            return false;
        else
            options.paths.push_back(argument);
    }
    // Exactly two, since pack reads paths[0] as the folder and paths[1] as the archive without a
    // further check.
    return options.paths.size() == 2;
}

FNPath nativePath(const std::string& text, std::int16_t kind)
{
    std::error_code error;
    // A relative path is taken from the working directory: "out" in /tmp becomes /tmp/out. With an
    // error code this reports failure instead of throwing, and the text is then used as given.
    const std::filesystem::path absolute = std::filesystem::absolute(text, error);
    FNPath path(kind);
    path.setPosixPath((error ? text : absolute.string()).c_str());
    // Set again after the text, so that the caller's kind holds whatever the assignment made of
    // it.
    path.setKind(kind);
    return path;
}

int pack(const Options& options)
{
    const std::string& folderText = options.paths[0];
    std::error_code error;
    // A failed lookup also gives false, so a missing folder ends here before any archive object
    // exists.
    if (!std::filesystem::is_directory(folderText, error)) {
        std::fprintf(stderr, "packarchive: %s is no folder\n", folderText.c_str());
        return 1;
    }
    FNPath folder = nativePath(folderText, FPath::kFolder);
    auto archive = makeObject<FResourceArchive>(nativePath(options.paths[1], FPath::kFile));
    auto console = makeObject<FStdConsole>();
    // Without --progress this stays null and is handed to the build like that.
    IPtr<FConsoleHook> bar = options.progress
        ? makeObject<FConsoleHook>(*console, FConsoleHook::Style::Bar, "packarchive")
        : IPtr<FConsoleHook>();
    const FUID engine = ZLib::ZLibEngine::kClassId;
    const bool built = archive->buildFromFolder(&folder, options.mode, bar, &engine);
    // Closed before the result is looked at, so the failure path leaves it closed too and --list
    // opens it afresh.
    static_cast<void>(archive->close()); // always true
    if (bar)
        console->newLine();
    if (!built) {
        // Names are escaped by the archive: no byte of one reaches the terminal as it is.
        for (const std::string& item : archive->getItemsLeftOut())
            std::fprintf(stderr, "packarchive: left out for its name: %s\n", item.c_str());
        std::fprintf(stderr, "packarchive: %s could not be packed whole into %s\n", folderText.c_str(),
            options.paths[1].c_str());
        return 1;
    }
    if (options.list) {
        // Failing here gives status 1 although the build itself succeeded.
        if (!archive->open()) {
            std::fprintf(stderr, "packarchive: %s does not read back\n", options.paths[1].c_str());
            return 1;
        }
        archive->dump(*console);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // As a module's load entry does: the component registry first, then the init procedures.
    Services::registerLibrary();
    // The engine registers itself by name: called here, it is linked in whatever else is.
    if (!runInitProcedures(100) || !ZLib::ZLibEngine::registerEngine()) {
        std::fprintf(stderr, "packarchive: start-up failed\n");
        return 1;
    }
    // Kept in a variable so that the term procedures run after a failed pack as well.
    const int status = pack(options);
    static_cast<void>(runTermProcedures()); // always true
    return status;
}
