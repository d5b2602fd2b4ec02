#pragma once

#include "core/text/String.h"

#include <string>

namespace Net::detail {

// The UTF-8 bytes of the text; empty when it cannot be converted.
[[nodiscard]] std::string utf8Of(const String& text);
// The text the UTF-8 bytes spell, as 16-bit text; nothing when they are not UTF-8 or hold a NUL.
[[nodiscard]] bool stringOfUtf8(const std::string& bytes, String& text);

} // namespace Net::detail
