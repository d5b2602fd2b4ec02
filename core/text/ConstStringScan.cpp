#include "core/text/ConstString.h"
#include "core/text/SaturatedScan.h"

#include "core/detail/TextWidth.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

using Core::detail::TextWidth::lengthOf;

// Numbers are read with std::from_chars, which ignores the process locale, rather than with the
// C library's scanners, which follow it and whose behaviour on overflow is undefined.

namespace {

enum class Outcome { Number, NoNumber, OutOfRange };

bool isCSpace(char character)
{
    return ConstString::isSpaceChar(character);
}

bool isHexDigit(char character)
{
    return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'f')
        || (character >= 'A' && character <= 'F');
}

Outcome outcomeOf(std::from_chars_result result)
{
    if (result.ec == std::errc::result_out_of_range)
        return Outcome::OutOfRange;
    return result.ec == std::errc() ? Outcome::Number : Outcome::NoNumber;
}

// A leading '+' is allowed; from_chars takes only '-'.
std::string_view afterPlus(std::string_view text)
{
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+')
        return text.substr(1);
    return text;
}

template <typename Signed> Outcome readSigned(std::string_view text, Signed& value)
{
    text = afterPlus(text);
    return outcomeOf(std::from_chars(text.data(), text.data() + text.size(), value));
}

// A minus sign is accepted only before a zero: any other negative number is out of range.
template <typename Unsigned> Outcome readUnsigned(std::string_view text, Unsigned& value)
{
    if (!text.empty() && text[0] == '-') {
        std::int64_t negative = 0;
        const Outcome outcome = readSigned(text, negative);
        if (outcome == Outcome::Number && negative == 0)
            value = 0;
        return (outcome == Outcome::NoNumber || negative == 0) ? outcome : Outcome::OutOfRange;
    }
    text = afterPlus(text);
    return outcomeOf(std::from_chars(text.data(), text.data() + text.size(), value));
}

Outcome readHexByte(std::string_view text, std::uint8_t& value)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && isHexDigit(text[2]))
        text.remove_prefix(2);
    unsigned int wide = 0;
    const Outcome outcome = outcomeOf(std::from_chars(text.data(), text.data() + text.size(), wide, 16));
    if (outcome != Outcome::Number)
        return outcome;
    if (wide > 0xFF)
        return Outcome::OutOfRange;
    value = static_cast<std::uint8_t>(wide);
    return Outcome::Number;
}

Outcome readFloat(std::string_view text, double& value)
{
    text = afterPlus(text);
    return outcomeOf(std::from_chars(text.data(), text.data() + text.size(), value));
}

// The value a decimal number beyond the double range stands for: an infinity of its sign when it
// is too large, a zero of its sign when it is too close to zero. The text is what from_chars
// matched: sign, digits with at most one point, and an exponent.
double saturatedFloat(std::string_view matched)
{
    const bool negative = !matched.empty() && matched.front() == '-';
    if (negative)
        matched.remove_prefix(1);
    bool seenPoint = false;
    bool seenDigit = false;
    std::int64_t integerDigits = 0;
    std::int64_t leadingFractionZeros = 0;
    std::size_t index = 0;
    for (; index < matched.size(); ++index) {
        const char character = matched[index];
        if (character == '.') {
            seenPoint = true;
            continue;
        }
        if (character < '0' || character > '9')
            break;
        if (!seenDigit && character == '0') {
            if (seenPoint)
                ++leadingFractionZeros;
            continue;
        }
        seenDigit = true;
        if (!seenPoint)
            ++integerDigits;
    }
    // The power of ten of the first non-zero digit, before the exponent.
    const std::int64_t order = integerDigits > 0 ? integerDigits - 1 : -(leadingFractionZeros + 1);
    std::int64_t exponent = 0;
    if (index < matched.size() && (matched[index] == 'e' || matched[index] == 'E')) {
        ++index;
        const bool negativeExponent = index < matched.size() && matched[index] == '-';
        if (index < matched.size() && (matched[index] == '-' || matched[index] == '+'))
            ++index;
        // Far beyond any double's range is far enough.
        constexpr std::int64_t kFarEnough = 1'000'000'000;
        for (; index < matched.size() && matched[index] >= '0' && matched[index] <= '9'; ++index)
            exponent = std::min(exponent * 10 + (matched[index] - '0'), kFarEnough);
        if (negativeExponent)
            exponent = -exponent;
    }
    const double magnitude = order + exponent >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
}

Outcome readFloatSaturated(std::string_view text, double& value)
{
    text = afterPlus(text);
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc::result_out_of_range)
        return outcomeOf(result);
    value = saturatedFloat(std::string_view(text.data(), std::size_t(result.ptr - text.data())));
    return Outcome::Number;
}

// Reads a number at the start of the text (after white space) or, with scanToEnd, at the first
// following position where one starts. A position that fails leads to the next one after the
// white space it passed over, so every character is looked at a bounded number of times.
template <typename Number, typename Reader> bool scan(std::string_view text, bool scanToEnd, Number& value, Reader read)
{
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t start = position;
        while (start < text.size() && isCSpace(text[start]))
            ++start;
        if (start == text.size())
            return false;
        Number candidate {};
        const Outcome outcome = read(text.substr(start), candidate);
        if (outcome == Outcome::Number) {
            value = candidate;
            return true;
        }
        if (outcome == Outcome::OutOfRange || !scanToEnd)
            return false;
        position = start + 1;
    }
    return false;
}

// 16-bit text as the scanners see it: ASCII as it is, every other character as a byte that is
// neither digit, sign nor space (which is what the system code page gives it).
std::string narrowForScanning(std::u16string_view units)
{
    std::string bytes(units.size(), '\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        bytes[i] = units[i] < 0x80 ? static_cast<char>(units[i]) : '\x80';
    return bytes;
}

// The text from the index up to the terminator as 8-bit text; nothing when there is none.
std::optional<std::string> scanText(const ConstString& text, std::int32_t index)
{
    if (text.isEmpty() || index < 0 || index >= text.length())
        return std::nullopt;
    const std::int32_t available = text.length() - index;
    if (text.isWide()) {
        const char16_t* units = static_cast<const char16_t*>(text.rawBuffer()) + index;
        return narrowForScanning(std::u16string_view(units, std::size_t(lengthOf(units, available))));
    }
    const char* bytes = static_cast<const char*>(text.rawBuffer()) + index;
    return std::string(bytes, std::size_t(lengthOf(bytes, available)));
}

template <typename Number, typename Reader>
bool scanView(const ConstString& text, std::int32_t index, bool scanToEnd, Number& value, Reader read)
{
    const auto bytes = scanText(text, index);
    return bytes && scan(*bytes, scanToEnd, value, read);
}

template <typename Number, typename Reader>
bool scanZeroTerminated(const char* text, bool scanToEnd, Number& value, Reader read)
{
    return text && scan(std::string_view(text, std::size_t(lengthOf(text))), scanToEnd, value, read);
}

template <typename Number, typename Reader>
bool scanZeroTerminated(const char16_t* text, bool scanToEnd, Number& value, Reader read)
{
    if (text == nullptr)
        return false;
    const std::string bytes = narrowForScanning(std::u16string_view(text, std::size_t(lengthOf(text))));
    return scan(bytes, scanToEnd, value, read);
}

const auto readInt64 = [](std::string_view text, std::int64_t& value) { return readSigned(text, value); };
const auto readInt32 = [](std::string_view text, std::int32_t& value) { return readSigned(text, value); };
const auto readUInt64 = [](std::string_view text, std::uint64_t& value) { return readUnsigned(text, value); };
const auto readUInt32 = [](std::string_view text, std::uint32_t& value) { return readUnsigned(text, value); };

} // namespace

bool ConstString::scanInt64(std::int64_t& value, std::int32_t index, bool scanToEnd) const
{
    return scanView(*this, index, scanToEnd, value, readInt64);
}

bool ConstString::scanUInt64(std::uint64_t& value, std::int32_t index, bool scanToEnd) const
{
    return scanView(*this, index, scanToEnd, value, readUInt64);
}

bool ConstString::scanInt32(std::int32_t& value, std::int32_t index, bool scanToEnd) const
{
    return scanView(*this, index, scanToEnd, value, readInt32);
}

bool ConstString::scanUInt32(std::uint32_t& value, std::int32_t index, bool scanToEnd) const
{
    return scanView(*this, index, scanToEnd, value, readUInt32);
}

bool ConstString::scanHex(std::uint8_t& value, std::int32_t index, bool scanToEnd) const
{
    return scanView(*this, index, scanToEnd, value, readHexByte);
}

bool ConstString::scanFloat(double& value, std::int32_t index, bool scanToEnd) const
{
    auto bytes = scanText(*this, index);
    if (!bytes)
        return false;
    // A decimal comma reads as a point, once.
    if (const std::size_t comma = bytes->find(','); comma != std::string::npos)
        (*bytes)[comma] = '.';
    return scan(*bytes, scanToEnd, value, readFloat);
}

bool scanFloatSaturated(const ConstString& text, double& value, std::int32_t index, bool scanToEnd)
{
    auto bytes = scanText(text, index);
    if (!bytes)
        return false;
    if (const std::size_t comma = bytes->find(','); comma != std::string::npos)
        (*bytes)[comma] = '.';
    return scan(*bytes, scanToEnd, value, readFloatSaturated);
}

bool ConstString::scanInt64_8(const char* text, std::int64_t& value, bool scanToEnd)
{
    return scanZeroTerminated(text, scanToEnd, value, readInt64);
}

bool ConstString::scanInt64_16(const char16_t* text, std::int64_t& value, bool scanToEnd)
{
    return scanZeroTerminated(text, scanToEnd, value, readInt64);
}

bool ConstString::scanUInt64_8(const char* text, std::uint64_t& value, bool scanToEnd)
{
    return scanZeroTerminated(text, scanToEnd, value, readUInt64);
}

bool ConstString::scanUInt64_16(const char16_t* text, std::uint64_t& value, bool scanToEnd)
{
    return scanZeroTerminated(text, scanToEnd, value, readUInt64);
}

bool ConstString::scanHex8(const char* text, std::uint8_t& value, bool scanToEnd)
{
    return scanZeroTerminated(text, scanToEnd, value, readHexByte);
}

bool ConstString::scanHex16(const char16_t* text, std::uint8_t& value, bool scanToEnd)
{
    return scanZeroTerminated(text, scanToEnd, value, readHexByte);
}

std::int32_t ConstString::getTrailingNumberIndex(std::int32_t width) const
{
    if (isEmpty())
        return -1;
    std::int32_t first = length();
    while (first > 0 && (isWide() ? isDigitChar(data16()[first - 1]) : isDigitChar(data8()[first - 1])))
        --first;
    if (first == length() || (width != 0 && length() - first != width))
        return -1;
    return first;
}

std::int64_t ConstString::getTrailingNumber(std::int64_t fallback) const
{
    const std::int32_t first = getTrailingNumberIndex();
    std::int64_t value = 0;
    return (first >= 0 && scanInt64(value, first, false)) ? value : fallback;
}
