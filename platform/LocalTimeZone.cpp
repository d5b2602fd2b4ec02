#include "platform/LocalTimeZone.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <optional>

namespace Platform {

namespace {

constexpr std::time_t kFallbackInstant = 1;

// The C library re-reads the zone in tzset under a lock of its own, which the thread checker does
// not see: the zone's readers take this one too, so that file servers answering on many threads
// are checked clean. Constant-initialised, so it is ready before any thread can ask.
constinit std::mutex timeZoneLock;

std::tm toFields(const CivilTime& time, int daylightFlag)
{
    std::tm fields {};
    fields.tm_year = time.year - 1900;
    fields.tm_mon = time.month - 1;
    fields.tm_mday = time.day;
    fields.tm_hour = time.hour;
    fields.tm_min = time.minute;
    fields.tm_sec = time.second;
    fields.tm_isdst = daylightFlag;
    return fields;
}

CivilTime fromFields(const std::tm& fields)
{
    return { fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec };
}

struct PlacedInstant {
    std::time_t instant;
    int daylightFlag;
};

// mktime of the clock fields read with the daylight flag (0 standard, -1 let the zone decide).
// -1 is also a valid answer of mktime, so success is told by the weekday it fills in.
std::optional<PlacedInstant> placeClockTime(const CivilTime& time, int daylightFlag)
{
    std::tm fields = toFields(time, daylightFlag);
    fields.tm_wday = -1;
    const std::time_t instant = std::mktime(&fields);
    if (fields.tm_wday < 0)
        return std::nullopt;
    return PlacedInstant { instant, fields.tm_isdst };
}

// The clock fields read as UTC, in seconds since 1970.
std::int64_t secondsAsUtc(const CivilTime& time)
{
    using namespace std::chrono;
    const sys_days date = year { time.year } / month { unsigned(time.month) } / day { unsigned(time.day) };
    return date.time_since_epoch().count() * std::int64_t(86400) + time.hour * std::int64_t(3600)
        + time.minute * std::int64_t(60) + time.second;
}

} // namespace

CivilTime getCurrentLocalTime()
{
    const std::lock_guard lock(timeZoneLock);
    tzset();
    const std::time_t now = std::time(nullptr);
    std::tm fields {};
    if (localtime_r(&now, &fields) == nullptr && localtime_r(&kFallbackInstant, &fields) == nullptr)
        return CivilTime { 1970, 1, 1, 0, 0, 1 };
    return fromFields(fields);
}

std::optional<CivilTime> getLocalTimeOf(std::int64_t unixSeconds)
{
    const std::lock_guard lock(timeZoneLock);
    tzset();
    const auto instant = static_cast<std::time_t>(unixSeconds);
    std::tm fields {};
    if (localtime_r(&instant, &fields) == nullptr)
        return std::nullopt;
    return fromFields(fields);
}

std::optional<std::int64_t> getUnixTimeOfLocal(const CivilTime& clockTime)
{
    const std::lock_guard lock(timeZoneLock);
    tzset();
    const auto placed = placeClockTime(clockTime, -1);
    if (!placed)
        return std::nullopt;
    return static_cast<std::int64_t>(placed->instant);
}

std::int32_t getDaylightShiftOfStandardTime(const CivilTime& standardTime)
{
    const std::lock_guard lock(timeZoneLock);
    tzset();
    const auto placed = placeClockTime(standardTime, 0);
    if (!placed)
        return 0;
    std::tm fields {};
    if (localtime_r(&placed->instant, &fields) == nullptr || fields.tm_isdst <= 0)
        return 0;
    const std::int64_t standardOffset = secondsAsUtc(standardTime) - placed->instant;
    return static_cast<std::int32_t>(fields.tm_gmtoff - standardOffset);
}

std::int32_t getDaylightShiftOfClockTime(const CivilTime& clockTime)
{
    const std::lock_guard lock(timeZoneLock);
    tzset();
    const auto placed = placeClockTime(clockTime, -1);
    if (!placed || placed->daylightFlag <= 0)
        return 0;
    // Read as standard time the same clock is later by exactly the shift.
    const auto asStandard = placeClockTime(clockTime, 0);
    if (!asStandard)
        return 0;
    return static_cast<std::int32_t>(asStandard->instant - placed->instant);
}

} // namespace Platform
