#pragma once

#include "core/text/ConstString.h"
#include "platform/Unicode.h"

#include <cstdint>
#include <string_view>
#include <type_traits>

// Character-level comparison shared by the comparison and search operations. 8-bit text follows
// the C library's rules in the C locale (case folds A-Z only); case-insensitive 16-bit text uses
// Unicode case folding.
namespace Core::detail::TextMatching {

template <typename Char> std::int32_t unitValue(Char character)
{
    if constexpr (std::is_same_v<Char, char>)
        return static_cast<unsigned char>(character);
    else
        return character;
}

template <typename Char> bool isAsciiDigit(Char character)
{
    return character >= Char('0') && character <= Char('9');
}

inline std::int32_t upperAscii(std::int32_t value)
{
    return (value >= 'a' && value <= 'z') ? value - 32 : value;
}

inline std::int32_t lowerAscii(std::int32_t value)
{
    return (value >= 'A' && value <= 'Z') ? value + 32 : value;
}

inline std::int32_t signOf(int value)
{
    return (value > 0) - (value < 0);
}

// As strcmp/strcasecmp over views: characters past a view's end read as 0, and a 0 in both ends
// the comparison. The difference of the first differing characters, or -1/0/1 for
// case-insensitive 16-bit text.
template <typename Char>
std::int32_t compareUnits(std::basic_string_view<Char> left, std::basic_string_view<Char> right, CaseMode mode)
{
    if constexpr (std::is_same_v<Char, char16_t>) {
        if (mode == CaseMode::Insensitive)
            return signOf(Platform::compareIgnoringCase(left, right));
    }
    const bool fold = mode == CaseMode::Insensitive;
    for (std::size_t i = 0;; ++i) {
        std::int32_t a = i < left.size() ? unitValue(left[i]) : 0;
        std::int32_t b = i < right.size() ? unitValue(right[i]) : 0;
        if (fold) {
            a = lowerAscii(a);
            b = lowerAscii(b);
        }
        if (a != b)
            return a - b;
        if (a == 0)
            return 0;
    }
}

// Whether two views of the same length hold the same text.
template <typename Char>
[[nodiscard]] bool regionEquals(std::basic_string_view<Char> left, std::basic_string_view<Char> right, CaseMode mode)
{
    if (mode == CaseMode::Sensitive)
        return left == right;
    if constexpr (std::is_same_v<Char, char16_t>) {
        return Platform::compareIgnoringCase(left, right) == 0;
    } else {
        for (std::size_t i = 0; i < left.size(); ++i) {
            if (lowerAscii(unitValue(left[i])) != lowerAscii(unitValue(right[i])))
                return false;
        }
        return true;
    }
}

} // namespace Core::detail::TextMatching
