/*
 * Formats and parses civil times through ICU in the user's locale and the host's time zone. Both
 * directions pass through an ICU instant: formatting turns clock fields into one and prints it,
 * parsing reads one and splits it into fields. Within a call the calendar and the formatter must
 * get the same zone, or the clock time would shift between the two steps. Locale and zone are
 * looked up afresh on each call and no ICU object is kept afterwards.
 */
#include "platform/LocaleDateFormat.h"

#include <unicode/ucal.h>
#include <unicode/udat.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <memory>

namespace Platform {

namespace {

// Earlier than any date we show, so that ICU's Gregorian calendar never switches to the Julian one.
constexpr UDate kProlepticGregorianChange = -184303902528000000.0;

struct CalendarCloser {
    void operator()(UCalendar* calendar) const { ucal_close(calendar); }
};
struct FormatterCloser {
    void operator()(UDateFormat* formatter) const { udat_close(formatter); }
};
using Calendar = std::unique_ptr<UCalendar, CalendarCloser>;
using Formatter = std::unique_ptr<UDateFormat, FormatterCloser>;

// "de_DE.UTF-8@euro" names the ICU locale "de_DE"; the C locale is ICU's "en_US_POSIX".
std::string currentLocaleId()
{
    // The first variable that is set and not empty wins: with LC_ALL empty and LC_TIME
    // "fr_FR.UTF-8" the result is "fr_FR", and LANG is not read.
    const char* name = nullptr;
    for (const char* variable : { "LC_ALL", "LC_TIME", "LANG" }) {
        name = std::getenv(variable);
        if (name && *name)
            break;
    }
    std::string id = name ? name : "";
    id = id.substr(0, id.find_first_of(".@"));
    if (id.empty() || id == "C" || id == "POSIX")
        return "en_US_POSIX";
    return id;
}

std::u16string hostZoneId()
{
    std::array<UChar, 128> zone {};
    UErrorCode error = U_ZERO_ERROR;
    const int32_t length = ucal_getHostTimeZone(zone.data(), int32_t(zone.size()), &error);
    // A length that reaches the array's size means the name was cut or has no terminator, so it is
    // treated like a failure.
    if (U_FAILURE(error) || length <= 0 || length >= int32_t(zone.size()))
        return u"UTC";
    return std::u16string(zone.data(), std::size_t(length));
}

UDateFormatStyle toIcuStyle(DateTimeStyle style)
{
    switch (style) {
    case DateTimeStyle::None:
        return UDAT_NONE;
    case DateTimeStyle::Short:
        return UDAT_SHORT;
    case DateTimeStyle::Medium:
        return UDAT_MEDIUM;
    case DateTimeStyle::Long:
        return UDAT_LONG;
    case DateTimeStyle::Full:
        return UDAT_FULL;
    }
    return UDAT_NONE;
}

Calendar openGregorianCalendar(const std::u16string& zone)
{
    UErrorCode error = U_ZERO_ERROR;
    // The "root" locale keeps the user's regional settings out of the field arithmetic. The owner
    // takes the calendar before the error check, so each return path closes it.
    Calendar calendar(ucal_open(zone.data(), int32_t(zone.size()), "root", UCAL_GREGORIAN, &error));
    if (U_FAILURE(error))
        return nullptr;
    ucal_setGregorianChange(calendar.get(), kProlepticGregorianChange, &error);
    // The conditional expression does not move a local by itself, and this owner cannot be copied.
    return U_FAILURE(error) ? nullptr : std::move(calendar);
}

Formatter openFormatter(const std::u16string& zone, DateTimeStyle dateStyle, DateTimeStyle timeStyle)
{
    UErrorCode error = U_ZERO_ERROR;
    const std::string locale = currentLocaleId();
    // ICU takes the time style before the date style, the reverse of this function's parameters.
    Formatter formatter(udat_open(toIcuStyle(timeStyle), toIcuStyle(dateStyle), locale.c_str(), zone.data(),
        int32_t(zone.size()), nullptr, -1, &error));
    if (U_FAILURE(error))
        return nullptr;
    // The locale's calendar may not be Gregorian; only a Gregorian one has a change date to move.
    Calendar calendar(ucal_clone(udat_getCalendar(formatter.get()), &error));
    if (U_FAILURE(error))
        return nullptr;
    // A separate error code lets a calendar that refuses the change date keep its own settings
    // without failing the whole call.
    UErrorCode changeError = U_ZERO_ERROR;
    ucal_setGregorianChange(calendar.get(), kProlepticGregorianChange, &changeError);
    // The formatter copies the calendar it is given, so the clone is still closed here.
    if (U_SUCCESS(changeError))
        udat_setCalendar(formatter.get(), calendar.get());
    return formatter;
}

// Spaces that locales put in their forms (U+202F before "PM", U+00A0) but users type as U+0020.
std::u16string withPlainSpaces(std::u16string_view text)
{
    std::u16string plain(text);
    for (char16_t& unit : plain)
        if (unit == u'\u00A0' || unit == u'\u2009' || unit == u'\u202F')
            unit = u' ';
    return plain;
}

// Lets the formatter read plain spaces wherever its locale writes special ones.
bool usePlainSpaces(UDateFormat* formatter)
{
    UErrorCode error = U_ZERO_ERROR;
    // With no buffer this call only measures; the overflow error is the expected answer and length
    // holds the units needed.
    const int32_t length = udat_toPattern(formatter, false, nullptr, 0, &error);
    if (error != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(error))
        return false;
    std::u16string pattern(std::size_t(length), u'\0');
    error = U_ZERO_ERROR;
    udat_toPattern(formatter, false, pattern.data(), length, &error);
    if (U_FAILURE(error))
        return false;
    pattern = withPlainSpaces(pattern);
    // The length still fits because each special space was replaced by exactly one unit.
    udat_applyPattern(formatter, false, pattern.data(), length);
    return true;
}

std::optional<UDate> toInstant(const CivilTime& time, const std::u16string& zone)
{
    const Calendar calendar = openGregorianCalendar(zone);
    if (!calendar)
        return std::nullopt;
    // A new calendar holds the current moment; without clearing, its milliseconds would stay in
    // the result.
    ucal_clear(calendar.get());
    // The extended year counts on through year 0, so years before the common era need no era field.
    ucal_set(calendar.get(), UCAL_EXTENDED_YEAR, time.year);
    // ICU counts months from 0, so March goes in as 2 and toClockTime adds the 1 back.
    ucal_set(calendar.get(), UCAL_MONTH, time.month - 1);
    ucal_set(calendar.get(), UCAL_DATE, time.day);
    ucal_set(calendar.get(), UCAL_HOUR_OF_DAY, time.hour);
    ucal_set(calendar.get(), UCAL_MINUTE, time.minute);
    ucal_set(calendar.get(), UCAL_SECOND, time.second);
    UErrorCode error = U_ZERO_ERROR;
    // The fields are resolved only here, and leniently, as is ICU's default: 31 April becomes 1
    // May instead of failing.
    const UDate instant = ucal_getMillis(calendar.get(), &error);
    return U_FAILURE(error) ? std::nullopt : std::optional(instant);
}

std::optional<CivilTime> toClockTime(UDate instant, const std::u16string& zone)
{
    const Calendar calendar = openGregorianCalendar(zone);
    if (!calendar)
        return std::nullopt;
    UErrorCode error = U_ZERO_ERROR;
    ucal_setMillis(calendar.get(), instant, &error);
    // ICU calls do nothing once error holds a failure, so the single check after all the reads
    // covers setMillis and each field.
    const auto field = [&](UCalendarDateFields which) { return ucal_get(calendar.get(), which, &error); };
    const CivilTime time { field(UCAL_EXTENDED_YEAR), field(UCAL_MONTH) + 1, field(UCAL_DATE), field(UCAL_HOUR_OF_DAY),
        field(UCAL_MINUTE), field(UCAL_SECOND) };
    return U_FAILURE(error) ? std::nullopt : std::optional(time);
}

} // namespace

std::optional<std::u16string> formatLocaleDateTime(
    const CivilTime& clockTime, DateTimeStyle dateStyle, DateTimeStyle timeStyle)
{
    // With neither part wanted the answer is empty text, a success; parsing refuses the same
    // styles because they leave nothing to read.
    if (dateStyle == DateTimeStyle::None && timeStyle == DateTimeStyle::None)
        return std::u16string();
    const std::u16string zone = hostZoneId();
    const auto instant = toInstant(clockTime, zone);
    const Formatter formatter = openFormatter(zone, dateStyle, timeStyle);
    if (!instant || !formatter)
        return std::nullopt;
    UErrorCode error = U_ZERO_ERROR;
    // The first call measures and the second fills: a 10-unit result reports overflow with needed
    // at 10, then goes into a string of that size.
    const int32_t needed = udat_format(formatter.get(), *instant, nullptr, 0, nullptr, &error);
    if (error != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(error))
        return std::nullopt;
    std::u16string text(std::size_t(needed), u'\0');
    error = U_ZERO_ERROR;
    udat_format(formatter.get(), *instant, text.data(), needed, nullptr, &error);
    // Filling the buffer exactly leaves no room for a terminator, which ICU reports as a warning.
    if (U_FAILURE(error))
        return std::nullopt;
    return text;
}

std::optional<CivilTime> parseLocaleDateTime(std::u16string_view text, DateTimeStyle dateStyle, DateTimeStyle timeStyle)
{
    // The size limit keeps the later cast to int32_t from overflowing.
    if ((dateStyle == DateTimeStyle::None && timeStyle == DateTimeStyle::None) || text.size() > std::size_t(INT32_MAX))
        return std::nullopt;
    const std::u16string zone = hostZoneId();
    const Formatter formatter = openFormatter(zone, dateStyle, timeStyle);
    // Pattern and text must both get plain spaces: a locale that writes U+202F before "PM" then
    // reads a typed "3:05 PM" and its own output alike.
    if (!formatter || !usePlainSpaces(formatter.get()))
        return std::nullopt;
    // Strict reading refuses a day such as 32 instead of rolling it into the next month.
    udat_setLenient(formatter.get(), false);
    const std::u16string plainText = withPlainSpaces(text);
    UErrorCode error = U_ZERO_ERROR;
    int32_t position = 0;
    const int32_t length = static_cast<int32_t>(plainText.size());
    const UDate instant = udat_parse(formatter.get(), plainText.data(), length, &position, &error);
    // udat_parse succeeds even when text is left over, so the position must reach the end:
    // "1/2/24x" read as a short US date stops at 6 of 7 and is refused.
    if (U_FAILURE(error) || position != length)
        return std::nullopt;
    return toClockTime(instant, zone);
}

} // namespace Platform
