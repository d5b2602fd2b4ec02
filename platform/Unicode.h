#pragma once

#include "platform/PlatformApi.h"

#include <string_view>

namespace Platform {

// Unicode character services (ICU, root locale: the same answers whatever the process locale).
// Callable from any thread.

// Full case mapping of one unit; a unit whose mapping is not exactly one unit (U+00DF upper-cased
// is "SS") is returned unchanged.
PLATFORM_API char16_t toLowerCaseUnit(char16_t unit);
PLATFORM_API char16_t toUpperCaseUnit(char16_t unit);

// Letters are general category L; letters-or-digits add the decimal digits (Nd).
PLATFORM_API bool isLetter(char32_t codePoint);
PLATFORM_API bool isLetterOrDigit(char32_t codePoint);

// Compares after full case folding, in code-unit order: negative, 0 or positive.
PLATFORM_API int compareIgnoringCase(std::u16string_view left, std::u16string_view right);

// Whether the text is in Unicode normalisation form C.
PLATFORM_API bool isNormalizedNfc(std::u16string_view text);

} // namespace Platform
