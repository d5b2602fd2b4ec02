#include "core/text/String.h"

#include "core/detail/TextWidth.h"
#include "platform/TextFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <string>

// Formatted output: printf in both widths, integers, doubles and numbered names.

namespace {

// Enough for any double printed with six decimals (309 integer digits, sign, point, decimals).
constexpr std::size_t kFixedDoubleSize = 330;

template <typename Number> std::string decimalText(Number value)
{
    std::array<char, 24> digits {};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    return std::string(digits.data(), result.ptr);
}

// The number zero-padded to at least width digits.
std::string paddedNumber(std::uint64_t value, std::int32_t width)
{
    std::string digits = decimalText(value);
    if (digits.size() < std::size_t(width))
        digits.insert(0, std::size_t(width) - digits.size(), '0');
    return digits;
}

} // namespace

String& String::format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    formatArgs(format, arguments);
    va_end(arguments);
    return *this;
}

String& String::formatArgs(const char* format, va_list arguments)
{
    const std::string text = Platform::formatText8(format, arguments, kMaxFormatted8);
    // A failed allocation leaves the string empty.
    static_cast<void>(assignRaw(text.data(), static_cast<std::int32_t>(text.size()), false));
    return *this;
}

String& String::format(const char16_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    formatArgs(format, arguments);
    va_end(arguments);
    return *this;
}

String& String::formatArgs(const char16_t* format, va_list arguments)
{
    const std::u16string text = Platform::formatText16(format, arguments, kMaxFormatted16);
    // A failed allocation leaves the string empty.
    static_cast<void>(assignRaw(text.data(), static_cast<std::int32_t>(text.size()), true));
    return *this;
}

String& String::fromInt64(std::int64_t value)
{
    assignAscii(decimalText(value));
    return *this;
}

String& String::fromDouble(double value)
{
    // std::to_chars prints as "%lf" does, but always with "." whatever the process locale.
    std::array<char, kFixedDoubleSize> buffer {};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6);
    std::string_view text(buffer.data(), result.ec == std::errc() ? std::size_t(result.ptr - buffer.data()) : 0);
    const std::size_t point = text.rfind('.');
    if (point != text.npos) {
        while (text.size() > point + 2 && text.back() == '0')
            text.remove_suffix(1);
    }
    assignAscii(text);
    return *this;
}

bool String::incrementTrailingNumber(std::int32_t width, char16_t separator, std::int32_t minimum, bool keepValue)
{
    if (width < 0 || width > 32)
        return false;
    std::optional<char> narrowSeparator;
    if (!isWide() && separator != 0) {
        narrowSeparator = Core::detail::TextWidth::narrowCharExactly(separator);
        if (!narrowSeparator)
            return false;
    }
    std::int64_t number = 1;
    const std::int32_t first = getTrailingNumberIndex();
    if (first >= 0) {
        // Digits that cannot be read, or increased, stay: renumbering them from 1 would lose them.
        if (!scanInt64(number, first, false) || (!keepValue && number == std::numeric_limits<std::int64_t>::max()))
            return false;
        if (!keepValue)
            ++number;
        remove(first, -1);
        const bool separatorBefore = first > 0
            && (isWide() ? data16()[first - 1] == separator
                         : narrowSeparator && data8()[first - 1] == *narrowSeparator);
        if (separator != 0 && separatorBefore)
            remove(first - 1, 1);
    }
    const std::string digits = paddedNumber(std::uint64_t(std::max<std::int64_t>(number, minimum)), width);
    const bool withSeparator = separator != 0 && !isEmpty();
    if (isWide()) {
        std::u16string text(digits.begin(), digits.end());
        if (withSeparator)
            text.insert(text.begin(), separator);
        append(text.c_str(), static_cast<std::int32_t>(text.size()));
    } else {
        const std::string text = withSeparator ? *narrowSeparator + digits : digits;
        append(text.c_str(), static_cast<std::int32_t>(text.size()));
    }
    return true;
}

void String::assignAscii(std::string_view text)
{
    if (!isWide()) {
        // A failed allocation leaves the string empty.
        static_cast<void>(assignRaw(text.data(), static_cast<std::int32_t>(text.size()), false));
        return;
    }
    const std::u16string units(text.begin(), text.end());
    // A failed allocation leaves the string empty.
    static_cast<void>(assignRaw(units.data(), static_cast<std::int32_t>(units.size()), true));
}
