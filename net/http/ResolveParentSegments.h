#pragma once

#include <string>

namespace HTTP {

// Removes every "/.." with the segment before it, first occurrence first: /a/b/../c becomes /a/c.
// Any text beginning "/.." counts, also a segment such as "..b". False when a "/.." would climb
// above the start (at position 0, or with no "/" before it).
[[nodiscard]] bool resolveParentSegments(std::string& path);

} // namespace HTTP
