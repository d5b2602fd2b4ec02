/*
 * Turns a byte count into short text with a unit, built as a std::string and then copied into the
 * caller's String.
 */
#include "core/FormatByteSize.h"

#include "core/String.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

constexpr double kStep = 1024.0;
constexpr std::array<const char*, 4> kLargeUnits { "KB", "MB", "GB", "TB" };

// Truncated toward zero and saturated to the 32-bit range, so no count is out of range.
std::int32_t wholeBytes(double byteCount)
{
    // Only the lower bound needs a clamp, since the caller takes this path with counts of at most
    // 1024.
    constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::fmax(byteCount, kLowest));
}

std::string numberText(double value, int decimals)
{
    // A double in fixed notation has at most 309 digits before the point, so with sign and two
    // decimals it fits.
    std::array<char, 400> digits {};
    const auto result = decimals == 0
        ? std::to_chars(digits.data(), digits.data() + digits.size(), wholeBytes(value))
        : std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed, decimals);
    return std::string(digits.data(), result.ptr);
}

} // namespace

String& formatByteSize(String& result, double byteCount)
{
    if (std::isnan(byteCount))
        byteCount = 0;
    std::string text;
    if (byteCount <= kStep) {
        text = numberText(byteCount, 0) + " Bytes";
    } else {
        std::size_t unit = 0;
        byteCount /= kStep;
        // 1536 gives "1.50 KB"; 1048576 stops at exactly 1024 and gives "1024.00 KB".
        while (byteCount > kStep && unit + 1 < kLargeUnits.size()) {
            byteCount /= kStep;
            ++unit;
        }
        text = numberText(byteCount, 2) + " " + kLargeUnits[unit];
    }
    result.assign(text.c_str());
    result.convertTo16Bit(CodePage::ASCII);
    return result;
}
