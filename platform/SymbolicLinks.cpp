#include "platform/SymbolicLinks.h"

#include <unistd.h>

namespace Platform {

bool readLinkText(const char* link, std::string& text)
{
    if (!link)
        return false;
    // One byte more than allowed tells a text that was cut.
    char buffer[kMaxLinkTextBytes + 1];
    const ssize_t length = ::readlink(link, buffer, sizeof buffer);
    if (length < 0 || std::size_t(length) > kMaxLinkTextBytes)
        return false;
    text.assign(buffer, std::size_t(length));
    return true;
}

bool makeLink(const char* target, const char* link)
{
    return target && link && *target && *link && ::symlink(target, link) == 0;
}

} // namespace Platform
