/*
 * Converts 1904-based file times to local time through the 1970-based clock.
 */
#include "files/environment/FileTimeConversion.h"

#include "objects/CmDate.h"
#include "objects/CmTime.h"
#include "platform/LocalTimeZone.h"

bool convertFileTime(const UTCDateTime& dateTime, CmTime& time)
{
    // High 1, low 0 gives 4294967296, which is 2212122496 after the epoch shift.
    const std::int64_t seconds = (std::int64_t(dateTime.highSeconds) << 32) | dateTime.lowSeconds;
    const auto local = Platform::getLocalTimeOf(seconds - kSecondsFrom1904To1970);
    return local
        && time.setLocalTime(CmDate(local->day, local->month, local->year), local->hour, local->minute, local->second);
}
