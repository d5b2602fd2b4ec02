#pragma once

#include <cstdint>
#include <limits>

class String;

// The text rules the numeric values share: reading a typed entry for the calculator, and printing
// a float with a given precision. Both work in the C locale whatever the process locale is.
namespace Services::detail::ValueText {

// A typed entry: its last unit (the calculator's operator, 0 for an empty text) and the first
// number in it, the last "," read as a decimal point; 0 when no number can be read, NaN when the
// text spells one ("nan"). A number beyond the double range saturates: an infinity of its sign
// ("1e400"), or zero when it is too close to zero.
struct TypedEntry {
    char16_t lastUnit = 0;
    double number = 0;
};

[[nodiscard]] TypedEntry readTypedEntry(const char16_t* text);

// The most decimals a double's exact value has (its smallest step is 2^-1074).
inline constexpr std::int32_t kMostDecimals
    = std::numeric_limits<double>::digits - std::numeric_limits<double>::min_exponent;

// Precision below 0: two decimals, "00" at the end dropped (the point stays: "3."), else one
// trailing "0" dropped ("2.5"). Otherwise that many decimals, at most kMostDecimals, and never a
// negative zero.
void formatFloat(String& text, std::int32_t precision, double value);

} // namespace Services::detail::ValueText
