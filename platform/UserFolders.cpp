/*
 * Resolves a user folder to an absolute path in steps, and makes the folder if it is missing. The
 * home folder is looked up first, because both the "$HOME" replacement and the fallback path need
 * it. A later source is asked when the earlier one gave an empty string, and the chosen path ends
 * in ensurePrivateFolder.
 */
#include "platform/UserFolders.h"

#include "platform/ApplicationDataFolders.h"
#include "platform/HomeFolder.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace Platform {

namespace {

struct UserFolderSetting {
    const char* variable;
    const char* usualName;
};

UserFolderSetting settingOf(UserFolder which)
{
    switch (which) {
    case UserFolder::Pictures:
        return { "XDG_PICTURES_DIR", "Pictures" };
    case UserFolder::Music:
        return { "XDG_MUSIC_DIR", "Music" };
    case UserFolder::Documents:
        return { "XDG_DOCUMENTS_DIR", "Documents" };
    case UserFolder::Movies:
        return { "XDG_VIDEOS_DIR", "Videos" };
    case UserFolder::Home:
        break;
    }
    // Home has no variable; the null pointer tells userFolder to take the home folder itself.
    return { nullptr, nullptr };
}

// The value of the variable's line in user-dirs.dirs, with "$HOME" at its start replaced; empty
// when there is none or it is no absolute path.
std::string settingFromFile(const std::string& variable, const std::string& home)
{
    const std::string preferences = preferencesFolder();
    if (preferences.empty())
        return {};
    std::ifstream file(preferences + "user-dirs.dirs");
    const std::string start = variable + "=\"";
    for (std::string line; std::getline(file, line);) {
        // The size test skips a line that ends at its opening quote, where that quote would also
        // pass as the closing one and the length below would wrap.
        if (line.rfind(start, 0) != 0 || line.size() < start.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(start.size(), line.size() - start.size() - 1);
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        // The first well-formed line decides: a relative value ends the search with an empty
        // result.
        return !value.empty() && value[0] == '/' ? value : std::string();
    }
    return {};
}

std::string ensurePrivateFolder(std::string folder)
{
    // The size test keeps "/" itself from being stripped to nothing.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::error_code error;
    if (folder.empty() || std::filesystem::is_directory(folder, error))
        return folder;
    // This overwrites any error left by is_directory, so a merely missing folder does not count as
    // a failure.
    std::filesystem::create_directories(folder, error);
    if (!error)
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    return error ? std::string() : folder;
}

} // namespace

std::string userFolder(UserFolder which)
{
    const std::string home = homeFolder();
    if (home.empty())
        return {};
    const UserFolderSetting setting = settingOf(which);
    if (!setting.variable)
        return ensurePrivateFolder(home);
    std::string folder = absoluteFolderVariable(setting.variable);
    if (folder.empty())
        folder = settingFromFile(setting.variable, home);
    if (folder.empty())
        folder = home + "/" + setting.usualName;
    return ensurePrivateFolder(folder);
}

} // namespace Platform
