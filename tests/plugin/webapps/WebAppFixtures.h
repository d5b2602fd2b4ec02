#pragma once

#include "files/archives/FResourceArchive.h"
#include "files/paths/FNPath.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace WebAppTest {

// The files of one web app: member path ("index.html", "img/icon.png") to bytes.
using AppFiles = std::map<std::string, std::string>;

inline std::string manifest(const std::string& name, const std::string& startUrl, const std::string& more = "")
{
    return "{\"name\": \"" + name + "\", \"start_url\": \"" + startUrl + "\"" + more + "}";
}

// Packs the files into folder/archiveName as packarchive does (a source folder beside it, removed
// afterwards). False when the archive could not be written.
inline bool writeApp(const std::filesystem::path& folder, const std::string& archiveName, const AppFiles& files)
{
    const std::filesystem::path source = folder / (archiveName + ".source");
    for (const auto& [member, bytes] : files) {
        std::filesystem::create_directories((source / member).parent_path());
        std::ofstream(source / member, std::ios::binary) << bytes;
    }
    const std::u16string sourceText = source.u16string();
    const std::u16string archiveText = (folder / archiveName).u16string();
    FNPath sourcePath(sourceText.c_str(), FPath::kFolder);
    auto archive = makeObject<FResourceArchive>(FNPath(archiveText.c_str(), FPath::kFile));
    const bool built = archive->buildFromFolder(
        &sourcePath, FResourceArchive::kModeRecurse | FResourceArchive::kModeSkipEmptyFolders, nullptr, nullptr);
    static_cast<void>(archive->close()); // always true
    std::filesystem::remove_all(source);
    return built;
}

} // namespace WebAppTest
