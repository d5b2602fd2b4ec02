/*
 * Builds the user's data folders from an environment variable or, failing that, the home folder.
 * An empty string signals failure and is passed along from helper to caller. preferencesFolder
 * only composes a path, while the other two also create folders.
 */
#include "platform/ApplicationDataFolders.h"

#include "platform/HomeFolder.h"

#include <filesystem>
#include <system_error>

namespace Platform {

namespace {

std::string withSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    return folder;
}

// The variable's folder, else the home folder followed by the fallback.
std::string userFolder(const char* variable, const char* homeFallback)
{
    std::string folder = absoluteFolderVariable(variable);
    if (!folder.empty())
        return withSlash(std::move(folder));
    std::string home = homeFolder();
    // An empty home must be caught here, or the result would be the fallback alone, a relative
    // path.
    return home.empty() ? std::string() : withSlash(std::move(home)) + homeFallback;
}

// The folder, made with its missing parents when missing (itself mode 0700); empty when that fails.
std::string ensureFolder(const std::string& folder)
{
    if (folder.empty())
        return {};
    std::error_code error;
    // A folder that already exists is returned with its permissions untouched.
    if (std::filesystem::is_directory(folder, error))
        return folder;
    std::filesystem::create_directories(folder, error);
    if (error)
        return {};
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    return error ? std::string() : folder;
}

} // namespace

std::string preferencesFolder()
{
    return userFolder("XDG_CONFIG_HOME", ".config/");
}

std::string applicationSupportFolder()
{
    return ensureFolder(userFolder("XDG_DATA_HOME", ".local/share/"));
}

std::string trashFolder()
{
    const std::string data = userFolder("XDG_DATA_HOME", ".local/share/");
    if (data.empty())
        return {};
    const std::string trash = data + "Trash/";
    // Making "files/" also makes the trash folder as its missing parent. If that fails, "info/" is
    // not attempted.
    if (ensureFolder(trash + "files/").empty() || ensureFolder(trash + "info/").empty())
        return {};
    return trash;
}

} // namespace Platform
