#pragma once

#include "platform/PlatformApi.h"

#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// Unicode character services (ICU, root locale: the same answers whatever the process locale).
// Callable from any thread.

// Full case mapping of one unit; a unit whose mapping is not exactly one unit (U+00DF upper-cased
// is "SS") is returned unchanged.
PLATFORM_API char16_t toLowerCaseUnit(char16_t unit);
PLATFORM_API char16_t toUpperCaseUnit(char16_t unit);

// Full case mapping of a whole text (U+00DF upper-cases to "SS", so the text may grow); nothing
// when ICU refuses it.
PLATFORM_API std::optional<std::u16string> toLowerCase(std::u16string_view text);
PLATFORM_API std::optional<std::u16string> toUpperCase(std::u16string_view text);

// Letters are general category L; letters-or-digits add the decimal digits (Nd).
PLATFORM_API bool isLetter(char32_t codePoint);
PLATFORM_API bool isLetterOrDigit(char32_t codePoint);
// The C library's white-space class in a Unicode locale: tab, line feed, vertical tab, form feed,
// carriage return and space, and the Unicode separators other than the no-break spaces.
PLATFORM_API bool isWhiteSpace(char32_t codePoint);

// Compares after full case folding, in code-unit order: negative, 0 or positive.
PLATFORM_API int compareIgnoringCase(std::u16string_view left, std::u16string_view right);

// Whether the text is in Unicode normalisation form C.
PLATFORM_API bool isNormalizedNfc(std::u16string_view text);

enum class NormalizationForm { C, D, KC, KD };

// The text in the normalisation form; nothing when ICU refuses it.
PLATFORM_API std::optional<std::u16string> normalize(std::u16string_view text, NormalizationForm form);

} // namespace Platform
