/*
 * Turns fractions into text and back, and replaces parts that a user of the fraction cannot work
 * with. Parsing splits the text and reads each part as a floating-point number, which is then cut
 * down to a 64-bit integer. parseRational does not call validateRational, so "3/0" comes back with
 * denominator 0 until the caller validates it.
 */
#include "objects/RationalText.h"

#include "core/text/DecimalSeparator.h"
#include "core/text/String.h"

#include <cinttypes>
#include <cmath>
#include <limits>

namespace {

std::uint64_t magnitudeOf(std::int64_t value)
{
    // Negating as unsigned is defined for the smallest int64 too, whose magnitude
    // 9223372036854775808 has no signed form.
    return value < 0 ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
}

// Towards zero, saturating at the int64 range; NaN gives 0.
std::int64_t truncateToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    // The bound is 2^63, which a double holds exactly; the largest int64 is not. Converting a
    // double outside the range would be undefined, so both ends are caught before the cast.
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::max();
    if (value < -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(value);
}

// The part's number with its last "," read as the decimal point; false when it holds none.
bool readPart(const String& text, std::int32_t start, std::int32_t length, std::int64_t& value)
{
    String part;
    if (!text.extract(part, start, length))
        return false;
    normalizeDecimalSeparator(part);
    double number = 0;
    if (!part.scanFloat(number, 0, false))
        return false;
    value = truncateToInt64(number);
    return true;
}

} // namespace

void formatRational(std::int64_t numerator, std::int64_t denominator, String& text)
{
    // 3/-4 prints as "-3/4", -3/-4 as "3/4".
    const bool negative = (numerator < 0) != (denominator < 0);
    text.format("%s%" PRIu64 "/%" PRIu64, negative ? "-" : "", magnitudeOf(numerator), magnitudeOf(denominator));
    static_cast<void>(text.convertTo16Bit()); // ASCII digits always convert
}

void parseRational(const char16_t* text, std::int64_t& numerator, std::int64_t& denominator)
{
    numerator = 0;
    denominator = 1;
    const String whole(text ? text : u"");
    const std::int32_t slash = whole.findPrev(-1, u'/');
    if (slash < 0) {
        // readPart writes its result only on success, so a failed read leaves the 0 set above. "C"
        // is tried only after that.
        if (!readPart(whole, 0, -1, numerator) && whole.compare(ConstString(u"C")) == 0) {
            numerator = 4;
            denominator = 4;
        }
        return;
    }
    static_cast<void>(readPart(whole, 0, slash, numerator)); // an unreadable part keeps its default
    static_cast<void>(readPart(whole, slash + 1, -1, denominator));
}

void validateRational(std::int64_t& numerator, std::int64_t& denominator, RationalSigns signs)
{
    // The denominator goes first because the numerator branch returns: 0/0 becomes 1/1.
    if (denominator == 0)
        denominator = 1;
    if (numerator == 0) {
        numerator = 1;
        return;
    }
    if (signs != RationalSigns::PositiveOnly)
        return;
    if (denominator < 0)
        denominator = 1;
    else if (numerator < 0)
        numerator = 1;
}
