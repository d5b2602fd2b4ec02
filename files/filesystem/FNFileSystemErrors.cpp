#include "files/filesystem/FNFileSystem.h"

#include "files/detail/FileErrors.h"

// The texts and codes are shared with the file streams, which do not reach the file system.

std::int32_t FNFileSystem::errorToResult(std::int32_t error)
{
    return Files::detail::FileErrors::toResult(error);
}

String& FNFileSystem::getErrorText(std::int32_t error, String& text)
{
    return Files::detail::FileErrors::textOf(error, text);
}
