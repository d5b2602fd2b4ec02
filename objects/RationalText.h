#pragma once

#include <cstdint>

class String;

// The text form of fractions, as the rational value objects show and take them.

// Replaces the text with "n/d" of the absolute values, or "-n/d" when exactly one of the two is
// negative (16-bit text).
void formatRational(std::int64_t numerator, std::int64_t denominator, String& text);

// Reads "n/d", "n" (over 1) or "C" (common time, 4/4). The text is split at its last "/"; each
// part takes a decimal comma or point and is truncated towards zero, saturating at the 64-bit
// range. A part that does not read as a number keeps its default, numerator 0 and denominator 1;
// a null text gives 0/1.
void parseRational(const char16_t* text, std::int64_t& numerator, std::int64_t& denominator);

// Which fractions validateRational lets through.
enum class RationalSigns { Any, PositiveOnly };

// Makes the fraction usable: a denominator of 0 becomes 1; then a numerator of 0 becomes 1;
// otherwise, with PositiveOnly, a negative denominator becomes 1, or else a negative numerator
// becomes 1 (at most one of the two changes).
void validateRational(std::int64_t& numerator, std::int64_t& denominator, RationalSigns signs);
