#pragma once

#include "files/filesystem/FFileSystem.h"
#include "objects/CmTime.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>

namespace TestSupport {

// Sets the file's access and modification time to the moment; false when that fails.
inline bool setModificationTime(const std::filesystem::path& file, std::time_t seconds)
{
    const struct timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
    return ::utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
}

struct FileTimes {
    std::uint32_t modified;
    std::uint32_t created;
    bool operator==(const FileTimes&) const = default;
};

// What the file system answers for the path; nothing when it answers false.
inline std::optional<FileTimes> fileTimesOf(FFileSystem& fileSystem, FPath* path)
{
    CmTime modified;
    CmTime created;
    if (!fileSystem.getFileTimes(path, modified, created))
        return std::nullopt;
    return FileTimes { modified.getSeconds(), created.getSeconds() };
}

} // namespace TestSupport
