/*
 * Splits a printf directive of a 16-bit format into its parts, rebuilds it as a narrow format, and
 * fetches integer arguments by length modifier. The cursor and the argument list are both advanced
 * in place, so successive calls continue where the last one stopped. The order matters: parse
 * takes any "*" width and then any "*" precision, and the value itself has to be fetched after
 * that.
 */
#include "platform/detail/FormatDirective.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <sys/types.h>

namespace Platform::detail {

namespace {

bool isDigit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

// Caps the upper end alone; callers deal with negative values first. The inner minimum keeps a
// huge fieldLimit within 32 bits.
std::int32_t limited(std::int64_t value, std::size_t fieldLimit)
{
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(value, std::int64_t(std::min<std::size_t>(fieldLimit, INT32_MAX))));
}

// Decimal digits at the cursor, or "*" taking an int argument.
std::int64_t takeNumber(const char16_t*& cursor, va_list* arguments)
{
    // The list is passed by pointer so that the caller sees this argument as consumed.
    if (*cursor == u'*') {
        ++cursor;
        return va_arg(*arguments, int);
    }
    std::int64_t value = 0;
    // Clamping after each digit keeps a long digit string from overflowing, and the cursor still
    // passes all of its digits.
    for (; isDigit(*cursor); ++cursor)
        value = std::min<std::int64_t>(value * 10 + (*cursor - u'0'), INT32_MAX);
    return value;
}

// Leaves the cursor on the conversion character. A second "h" or "l" is looked for before settling
// on the shorter form; without a modifier nothing is consumed.
FormatLength takeLength(const char16_t*& cursor)
{
    switch (*cursor) {
    case u'h':
        ++cursor;
        return *cursor == u'h' ? (++cursor, FormatLength::Char) : FormatLength::Short;
    case u'l':
        ++cursor;
        return *cursor == u'l' ? (++cursor, FormatLength::LongLong) : FormatLength::Long;
    case u'q':
        ++cursor;
        return FormatLength::LongLong;
    case u'j':
        ++cursor;
        return FormatLength::IntMax;
    case u'z':
        ++cursor;
        return FormatLength::Size;
    case u't':
        ++cursor;
        return FormatLength::PtrDiff;
    case u'L':
        ++cursor;
        return FormatLength::LongDouble;
    default:
        return FormatLength::None;
    }
}

} // namespace

std::optional<FormatDirective> FormatDirective::parse(
    const char16_t*& cursor, va_list* arguments, std::size_t fieldLimit)
{
    FormatDirective directive;
    ++cursor; // the '%'
    // Zeros here are flags, so "%05d" yields flag "0" and width 5. The test for 0 stops at the end
    // of the format.
    for (; *cursor != 0 && std::u16string_view(u"-+ #0'").find(*cursor) != std::u16string_view::npos; ++cursor)
        directive.flags.push_back(static_cast<char>(*cursor));
    if (*cursor == u'*' || isDigit(*cursor)) {
        std::int64_t width = takeNumber(cursor, arguments);
        if (width < 0) { // a negative "*" width means left-aligned
            directive.flags.push_back('-');
            // The 64-bit type matters here: negating the smallest int would overflow in 32 bits.
            width = -width;
        }
        directive.width = limited(width, fieldLimit);
    }
    if (*cursor == u'.') {
        ++cursor;
        const std::int64_t precision = takeNumber(cursor, arguments);
        // A negative "*" precision counts as none given, whereas a lone "." reads no digits and
        // means precision 0.
        directive.precision = precision < 0 ? -1 : limited(precision, fieldLimit);
    }
    directive.length = takeLength(cursor);
    // Checked before the conversion is consumed, so the cursor never moves past the terminator.
    if (*cursor == 0)
        return std::nullopt;
    directive.conversion = *cursor++;
    return directive;
}

// Any "*" has become a number by now, so the result needs no extra int arguments. Flags "-", width
// 8, precision 3 and conversion "d" with modifier "ll" give "%-8.3lld".
std::string FormatDirective::narrowFormat(const char* lengthModifier) const
{
    std::string format(1, '%');
    format += flags;
    if (width >= 0)
        format += std::to_string(width);
    if (precision >= 0) {
        format += '.';
        format += std::to_string(precision);
    }
    format += lengthModifier;
    format.push_back(static_cast<char>(conversion));
    return format;
}

// The type given to va_arg must match what the caller passed, or later arguments are misread.
long long takeSigned(FormatLength length, va_list* arguments)
{
    switch (length) {
    case FormatLength::Char:
        // Variadic calls promote char and short to int, so an int is fetched and then narrowed:
        // 300 passed for "%hhd" becomes 44.
        return static_cast<signed char>(va_arg(*arguments, int));
    case FormatLength::Short:
        return static_cast<short>(va_arg(*arguments, int));
    case FormatLength::Long:
        return va_arg(*arguments, long);
    case FormatLength::LongLong:
    // "L" on an integer conversion is read like "ll".
    case FormatLength::LongDouble:
        return va_arg(*arguments, long long);
    case FormatLength::IntMax:
        return va_arg(*arguments, intmax_t);
    case FormatLength::Size:
        return va_arg(*arguments, ssize_t);
    case FormatLength::PtrDiff:
        return va_arg(*arguments, std::ptrdiff_t);
    case FormatLength::None:
        break;
    }
    return va_arg(*arguments, int);
}

unsigned long long takeUnsigned(FormatLength length, va_list* arguments)
{
    switch (length) {
    case FormatLength::Char:
        return static_cast<unsigned char>(va_arg(*arguments, unsigned int));
    case FormatLength::Short:
        return static_cast<unsigned short>(va_arg(*arguments, unsigned int));
    case FormatLength::Long:
        return va_arg(*arguments, unsigned long);
    case FormatLength::LongLong:
    case FormatLength::LongDouble:
        return va_arg(*arguments, unsigned long long);
    case FormatLength::IntMax:
        return va_arg(*arguments, uintmax_t);
    case FormatLength::Size:
        return va_arg(*arguments, std::size_t);
    case FormatLength::PtrDiff:
        // Fetched as the signed type and then converted, so -1 becomes the largest unsigned value.
        return static_cast<unsigned long long>(va_arg(*arguments, std::ptrdiff_t));
    case FormatLength::None:
        break;
    }
    return va_arg(*arguments, unsigned int);
}

} // namespace Platform::detail
