#pragma once

#include <string>
#include <string_view>

namespace Net::detail {

// The request target as the file and redirect handlers compare it: cut at the first "?" (the cut
// part, "?" included, goes to query), percent escapes decoded once, "\" turned into "/", parent
// segments resolved. False for an escape that is not "%" and two hexadecimal digits, a NUL byte,
// bytes that are not UTF-8, or a parent segment that would climb above the root.
[[nodiscard]] bool prepareRequestPath(std::string_view target, std::string& path, std::string& query);

// The text after the prefix when the path lies at or below it (the prefix followed by "/" or the
// end, or a prefix ending in "/"), as folder-relative segments: false when the path is elsewhere
// or a segment of the rest is "." or "..".
[[nodiscard]] bool pathBelowPrefix(const std::string& path, const std::string& prefix, std::string& rest);

// The text with &, <, >, " and ' written as character references.
[[nodiscard]] std::string htmlEscaped(std::string_view text);

} // namespace Net::detail
