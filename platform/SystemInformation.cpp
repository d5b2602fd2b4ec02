/*
 * Reads facts about the machine and its user from the system and keeps no state between calls. The
 * hardware name, system name and release each come from a fresh uname call through systemIdentity,
 * and the release text then goes through parseSystemRelease. A failed system call shows up as an
 * empty text or zeros, not as an error.
 */
#include "platform/SystemInformation.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <optional>
#include <vector>

namespace Platform {

namespace {

std::optional<utsname> systemIdentity()
{
    utsname identity {};
    if (uname(&identity) != 0)
        return std::nullopt;
    return identity;
}

} // namespace

std::string userFullName()
{
    // sysconf answers -1 when it has no size to suggest; the buffer then starts at 1024 bytes and
    // reaches 1048576 on the sixth try.
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
    passwd entry {};
    passwd* found = nullptr;
    int error = 0;
    // Accounts with long comments need more than the suggested size; a bounded number of tries.
    for (int attempt = 0; attempt < 6; ++attempt) {
        error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error != ERANGE)
            break;
        buffer.resize(buffer.size() * 4);
    }
    // A user without an entry is no error to getpwuid_r: it returns 0 and leaves found null, so
    // both are tested.
    if (error != 0 || !found || !found->pw_gecos)
        return {};
    // The text lies inside buffer, so the part before the first comma is copied out. Without a
    // comma, find gives npos and substr keeps everything.
    std::string_view comment(found->pw_gecos);
    return std::string(comment.substr(0, comment.find(',')));
}

std::string hostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::string machineName()
{
    const std::optional<utsname> identity = systemIdentity();
    return identity ? identity->machine : std::string();
}

std::string systemName()
{
    const std::optional<utsname> identity = systemIdentity();
    return identity ? identity->sysname : std::string();
}

SystemVersion systemVersion()
{
    const std::optional<utsname> identity = systemIdentity();
    return identity ? parseSystemRelease(identity->release) : SystemVersion();
}

SystemVersion parseSystemRelease(std::string_view release)
{
    std::int32_t numbers[3] = {};
    const char* position = release.data();
    const char* const end = release.data() + release.size();
    // For "6.x" the second round finds no digits and stops, which gives 6, 0, 0.
    for (std::int32_t& number : numbers) {
        const auto [next, error] = std::from_chars(position, end, number);
        if (error != std::errc()) {
            number = 0;
            break;
        }
        if (next == end || *next != '.')
            break;
        position = next + 1;
    }
    return { numbers[0], numbers[1], numbers[2] };
}

} // namespace Platform
