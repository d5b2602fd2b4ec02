/*
 * Renames a file over another and then syncs the folder that holds the new name; both paths must
 * be on one file system, or the rename fails.
 */
#include "platform/FileReplacement.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace Platform {

int replaceFile(const char* from, const char* to)
{
    if (std::rename(from, to) != 0)
        return errno;
    std::string folder(to);
    const std::size_t slash = folder.rfind('/');
    // "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x".
    folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : folder.substr(0, slash);
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        static_cast<void>(::fsync(descriptor)); // advice: the rename itself has happened
        ::close(descriptor);
    }
    return 0;
}

} // namespace Platform
