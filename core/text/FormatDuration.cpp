/*
 * Turns a number of seconds into words by splitting it into days, hours, minutes and seconds,
 * adjusting those counts, and appending the ones that are not 0 to a local text whose buffer the
 * result then takes over.
 */
#include "core/text/FormatDuration.h"

#include "core/text/DurationUnitWords.h"
#include "core/text/String.h"

namespace {

constexpr std::uint32_t kSecondsPerMinute = 60;
constexpr std::uint32_t kSecondsPerHour = 3600;
constexpr std::uint32_t kSecondsPerDay = 86400;

// Appends "n word" when n is not 0, a space before it unless the text is empty.
void appendPart(String& text, std::uint32_t count, const TranslatedString& singular, const TranslatedString& plural)
{
    if (count == 0)
        return;
    String part;
    part.format(u"%u %s", count, DurationUnitWords::forCount(count, singular, plural));
    if (!text.isEmpty())
        text.append(u' ');
    text.append(part);
}

} // namespace

String& formatDuration(String& result, std::uint32_t seconds, bool round)
{
    using namespace DurationUnitWords;
    // A duration of 0 has to be written here, because appendPart would leave out every part and
    // give an empty text.
    if (seconds <= kSecondsPerMinute)
        return result.format(u"%u %s", seconds, forCount(seconds, second, DurationUnitWords::seconds));

    std::uint32_t dayCount = seconds / kSecondsPerDay;
    std::uint32_t hourCount = seconds % kSecondsPerDay / kSecondsPerHour;
    std::uint32_t minuteCount = seconds % kSecondsPerHour / kSecondsPerMinute;
    std::uint32_t secondCount = seconds % kSecondsPerMinute;
    // Must run before the rounding: 88200 seconds become 24 hours 30 minutes, and since dayCount
    // is then 0, rounding keeps the minutes.
    if (dayCount == 1 && hourCount == 0) {
        dayCount = 0;
        hourCount = 24;
    }
    if (round && dayCount > 0)
        minuteCount = secondCount = 0;
    else if (round && hourCount > 0)
        secondCount = 0;

    String text;
    appendPart(text, dayCount, day, days);
    appendPart(text, hourCount, hour, hours);
    appendPart(text, minuteCount, minute, minutes);
    appendPart(text, secondCount, second, DurationUnitWords::seconds);
    result.take(text);
    return result;
}
