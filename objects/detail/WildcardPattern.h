#pragma once

#include "core/text/ConstString.h"

#include <string_view>

namespace Objects::detail {

// The wildcard language of CmRegularExpression over 16-bit text: "*" any run (the empty one
// included), "?" zero characters or one, a backslash makes the next character literal (a backslash
// that ends the pattern matches only the end of the text), any other character itself, both sides
// lower-cased when case is ignored.
//
// Matching simulates the pattern as a set of positions, one text character at a time: time grows
// with text length times pattern length, memory with the pattern alone, and nothing recurses, so
// no text or pattern can make it back-track exponentially or run out of stack. Pure functions:
// safe from any number of threads.

// True when the text matches the whole pattern.
[[nodiscard]] bool matchWildcard(std::u16string_view pattern, std::u16string_view text, CaseMode mode);

// True when the pattern holds "**" whose first asterisk is not escaped by a backslash.
[[nodiscard]] bool hasUnescapedDoubleStar(std::u16string_view pattern);

} // namespace Objects::detail
