#pragma once

#include <cstdint>

class String;

// System errors of the native file system (errno values, and the old file manager's negative codes
// for texts) as result codes and translated texts, for the file system and its streams alike.
namespace Files::detail::FileErrors {

// The result code of an errno value (0 for 0): FNFileSystem's kError... constants.
[[nodiscard]] std::int32_t toResult(std::int32_t error);
// The translated text of an error; unexpected errors carry the system's symbolic name and
// description. Answers the text it filled.
String& textOf(std::int32_t error, String& text);

} // namespace Files::detail::FileErrors
