/*
 * Writes a byte count as a whole number up to 1024, and above that as a scaled value with two
 * decimals whose unit follows from the number of divisions.
 */
#include "core/text/FormatSize.h"

#include "core/text/String.h"
#include "core/text/TranslatedString.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kStep = 1024.0;
constexpr std::array<const char16_t*, 4> kLargeUnits { u"KB", u"MB", u"GB", u"TB" };

// Truncated toward zero and saturated to the 32-bit range, so no count is out of range.
int wholeBytes(double byteCount)
{
    constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
    // Only the lower end needs a limit, as the caller passes at most 1024.
    return static_cast<int>(std::fmax(byteCount, kLowest));
}

} // namespace

String& formatSize(String& result, double byteCount)
{
    static const TranslatedString kBytes(u"Bytes");
    // Must precede the comparison below, which a NaN fails, so that it would be written as KB.
    if (std::isnan(byteCount))
        byteCount = 0;
    if (byteCount <= kStep)
        return result.format(u"%d %s", wholeBytes(byteCount), kBytes.get());
    std::size_t unit = 0;
    byteCount /= kStep;
    // The comparison is strict, so 1048576 bytes give "1024.00 KB"; the index bound keeps larger
    // counts in TB.
    while (byteCount > kStep && unit + 1 < kLargeUnits.size()) {
        byteCount /= kStep;
        ++unit;
    }
    return result.format(u"%.2f %s", byteCount, kLargeUnits[unit]);
}
