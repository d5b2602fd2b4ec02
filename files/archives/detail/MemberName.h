#pragma once

#include "core/text/String.h"

#include <vector>

class FPath;

namespace Files::detail {

// Whether a name may be the name of an archive member: not empty, not "." or "..", and free of
// "/", backslash and NUL, so that no member path can leave the archive's tree or the folder it
// is extracted to.
[[nodiscard]] bool isValidMemberName(const char16_t* name, std::int32_t length);
[[nodiscard]] bool isValidMemberName(const ConstString& name);

// The non-empty components of a path inside an archive, split at "/".
[[nodiscard]] std::vector<String> splitMemberPath(const char16_t* path);

// Every component of the path's full text is a valid member name.
[[nodiscard]] bool namesOnlyMembers(const FPath& path);

} // namespace Files::detail
