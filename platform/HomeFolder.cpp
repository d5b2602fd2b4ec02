/*
 * Finds the home folder from the environment first and the account database second, accepting only
 * an absolute path from either.
 */
#include "platform/HomeFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace Platform {

std::string absoluteFolderVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string homeFolder()
{
    std::string home = absoluteFolderVariable("HOME");
    if (!home.empty())
        return home;
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no size.
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
    passwd entry {};
    passwd* found = nullptr;
    // An unknown user is no error to getpwuid_r: it returns 0 and leaves found null.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    // pw_dir points into buffer, so it is copied before returning.
    return found->pw_dir[0] == '/' ? std::string(found->pw_dir) : std::string();
}

} // namespace Platform
