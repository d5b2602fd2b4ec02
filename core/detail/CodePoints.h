#pragma once

#include <cstddef>
#include <string_view>

// Walking 16-bit text by code points: a surrogate pair is one code point; a lone surrogate stands
// for itself.
namespace Core::detail::CodePoints {

[[nodiscard]] inline bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

[[nodiscard]] inline bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

struct CodePoint {
    char32_t value;
    std::size_t units; // 1, or 2 for a surrogate pair
};

// The code point that starts at the index (which is inside the text).
inline CodePoint codePointAt(std::u16string_view text, std::size_t index)
{
    const char16_t unit = text[index];
    if (isHighSurrogate(unit) && index + 1 < text.size() && isLowSurrogate(text[index + 1]))
        return { 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[index + 1]) - 0xDC00), 2 };
    return { unit, 1 };
}

// The code point that ends just before the index (which is above 0).
inline CodePoint codePointBefore(std::u16string_view text, std::size_t index)
{
    if (index >= 2 && isLowSurrogate(text[index - 1]) && isHighSurrogate(text[index - 2]))
        return codePointAt(text, index - 2);
    return { text[index - 1], 1 };
}

} // namespace Core::detail::CodePoints
