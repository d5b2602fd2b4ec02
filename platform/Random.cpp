#include "platform/Random.h"

#include <cerrno>
#include <sys/random.h>

namespace Platform {

bool fillRandomBytes(void* buffer, std::size_t sizeBytes)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t filled = 0;
    while (filled < sizeBytes) {
        const ssize_t got = getrandom(bytes + filled, sizeBytes - filled, 0);
        if (got < 0) {
            // A signal may interrupt a large request; anything else is a real failure.
            if (errno == EINTR)
                continue;
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace Platform
