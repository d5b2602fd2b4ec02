#include "platform/ApplicationDataFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace Platform {

namespace {

std::string absoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string accountHomeFolder()
{
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
    passwd entry {};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return found->pw_dir[0] == '/' ? std::string(found->pw_dir) : std::string();
}

std::string withSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    return folder;
}

// The variable's folder, else the home folder followed by the fallback.
std::string userFolder(const char* variable, const char* homeFallback)
{
    std::string folder = absoluteVariable(variable);
    if (!folder.empty())
        return withSlash(std::move(folder));
    std::string home = absoluteVariable("HOME");
    if (home.empty())
        home = accountHomeFolder();
    return home.empty() ? std::string() : withSlash(std::move(home)) + homeFallback;
}

} // namespace

std::string preferencesFolder()
{
    return userFolder("XDG_CONFIG_HOME", ".config/");
}

std::string applicationSupportFolder()
{
    const std::string folder = userFolder("XDG_DATA_HOME", ".local/share/");
    if (folder.empty())
        return {};
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return folder;
    std::filesystem::create_directories(folder, error);
    if (error)
        return {};
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    return error ? std::string() : folder;
}

} // namespace Platform
