/*
 * Builds the header date from fixed English names, so the user's locale has no influence.
 */
#include "objects/HttpDate.h"

#include "core/text/String.h"
#include "objects/CmDate.h"
#include "objects/CmTime.h"

#include <array>

namespace {

constexpr std::array<const char*, 7> kWeekdays { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };
constexpr std::array<const char*, 12> kMonths { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct",
    "Nov", "Dec" };

} // namespace

bool formatHttpDate(const CmDate& date, const CmTime& time, String& text)
{
    // Checked first because the name lookups subtract 1: a month of 0 would wrap to an index far
    // past the table.
    if (!date.isValid())
        return false;
    // For 3661 seconds the text shows 01:01:01, as 3661 / 3600, 3661 % 3600 / 60 and 3661 % 60 are
    // each 1.
    const std::uint32_t seconds = time.getSeconds() % CmTime::kSecondsPerDay;
    text.format("%s, %02d %s %d %02d:%02d:%02d GMT", kWeekdays[std::size_t(date.getWeekday() - 1)], date.getDay(),
        kMonths[std::size_t(date.getMonth() - 1)], date.getYear(), int(seconds / 3600), int(seconds % 3600 / 60),
        int(seconds % 60));
    return true;
}
