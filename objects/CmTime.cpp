/*
 * Keeps a time as one count of seconds and converts between it and what the local clock shows.
 * setLocalTime takes the daylight-saving shift off on the way in; getClockSeconds adds it back on
 * the way out, and hour, minute, second and date are worked out from its result. Equality, order,
 * hash and persistence use the stored count without any time-zone lookup. Operations that can
 * refuse a value compute it in a local first, so a refusal leaves the count as it was.
 */
#include "objects/CmTime.h"

#include "core/streaming/FStreamer.h"
#include "objects/CmDate.h"
#include "objects/IAttributeSet.h"
#include "objects/IObjectArchive.h"
#include "objects/detail/ClockTime.h"
#include "platform/LocalTimeZone.h"

#include <algorithm>
#include <limits>

using Objects::detail::toCivilTime;

namespace {

constexpr const char* kSecondsAttribute = "Seconds";
constexpr std::int64_t kSecondsPerHour = 3600;
constexpr std::int64_t kSecondsPerMinute = 60;
// Held as 64-bit so that range checks can see values beyond uint32 before they are narrowed.
constexpr std::int64_t kLastSecond = std::numeric_limits<std::uint32_t>::max();
// A clock count this far past the last stored second may still be stored once the shift is taken off.
constexpr std::int64_t kLargestShift = 86400;

// The 64-bit parameters widen the callers' 32-bit values before multiplying, so a huge hour cannot
// overflow and is left for the range check to refuse.
std::int64_t secondsOfDay(std::int64_t hour, std::int64_t minute, std::int64_t second)
{
    return hour * kSecondsPerHour + minute * kSecondsPerMinute + second;
}

} // namespace

const MetaClass CmTime::kMetaClass("CmTime", &createCmObject<CmTime>, nullptr, &CmObject::kMetaClass);

CmTime::CmTime(std::int32_t hour, std::int32_t minute, std::int32_t second)
{
    static_cast<void>(setTimeOfDay(hour, minute, second));
}

CmTime::CmTime(const CmDate& date, std::int32_t hour, std::int32_t minute, std::int32_t second)
{
    static_cast<void>(setLocalTime(date, hour, minute, second));
}

// Takes the clock reading of the other time, not its stored count, so the shift is worked out anew
// for the given date.
CmTime::CmTime(const CmDate& date, const CmTime& time)
    : CmTime(date, time.getHour(), time.getMinute(), time.getSecond())
{ }

bool CmTime::isEqual(const CmObject* other) const
{
    if (other == nullptr || !other->isTypeOf(kClassName, true))
        return CmObject::isEqual(other);
    return static_cast<const CmTime*>(other)->m_seconds == m_seconds;
}

std::int32_t CmTime::compare(const CmObject* other) const
{
    if (other == nullptr || !other->isTypeOf(kClassName, true))
        return CmObject::compare(other);
    const std::uint32_t otherSeconds = static_cast<const CmTime*>(other)->m_seconds;
    // Compared, not subtracted: the difference of two uint32 counts may not fit the signed 32-bit
    // result.
    return otherSeconds == m_seconds ? 0 : (otherSeconds < m_seconds ? 1 : -1);
}

std::uint32_t CmTime::hash(std::uint32_t tableSize) const
{
    // An empty table gives 0, since a remainder by zero is undefined.
    return tableSize == 0 ? 0 : m_seconds % tableSize;
}

bool CmTime::readFrom(IObjectArchive& archive)
{
    std::uint32_t seconds = 0;
    if (!archive.getStreamer().readUInt32(seconds))
        return false;
    m_seconds = seconds;
    return true;
}

bool CmTime::writeTo(IObjectArchive& archive) const
{
    return archive.getStreamer().writeUInt32(m_seconds);
}

bool CmTime::storeAttributes(IAttributeSet& attributes) const
{
    return attributes.setInt(kSecondsAttribute, m_seconds, 0);
}

bool CmTime::restoreAttributes(IAttributeSet& attributes)
{
    std::int64_t seconds = 0;
    // The range is checked before the cast; 4294967296 would otherwise wrap to 0.
    if (!attributes.getInt(kSecondsAttribute, seconds) || seconds < 0 || seconds > kLastSecond)
        return false;
    m_seconds = static_cast<std::uint32_t>(seconds);
    return true;
}

IPtr<CmObject> CmTime::clone() const
{
    // Only the count is copied. The new object is default-constructed, so its interface view
    // refers to the copy and not to this time.
    IPtr<CmTime> copy = makeObject<CmTime>();
    copy->m_seconds = m_seconds;
    return copy;
}

bool CmTime::setTimeOfDay(std::int32_t hour, std::int32_t minute, std::int32_t second)
{
    // Only the total is checked, not each part: 1:-1:0 gives 3540 and is accepted as 00:59:00.
    const std::int64_t seconds = secondsOfDay(hour, minute, second);
    if (seconds < 0 || seconds > kLastSecond)
        return false;
    m_seconds = static_cast<std::uint32_t>(seconds);
    return true;
}

bool CmTime::setLocalTime(const CmDate& date, std::int32_t hour, std::int32_t minute, std::int32_t second)
{
    if (!date.isValid())
        return false;
    // Whole days since the epoch plus the time of day: 1901-01-02 01:00:00 gives 86400 + 3600 =
    // 90000. Widening before the subtraction makes earlier dates negative instead of wrapping.
    const std::int64_t clock = (std::int64_t(date.getJulianDayNumber()) - kEpochDayNumber) * kSecondsPerDay
        + secondsOfDay(hour, minute, second);
    // This rough check keeps far-off times away from the time-zone lookup; the exact one follows
    // once the shift is known.
    if (clock < 0 || clock > kLastSecond + kLargestShift)
        return false;
    // The first day holds the bare times of day, which are never shifted.
    const std::int64_t stored
        = clock < kSecondsPerDay ? clock : clock - Platform::getDaylightShiftOfClockTime(toCivilTime(clock));
    // A clock count of 4294967295 + 3600 passes if the shift is 3600, and is refused if it is 0.
    if (stored < 0 || stored > kLastSecond)
        return false;
    m_seconds = static_cast<std::uint32_t>(stored);
    return true;
}

std::int64_t CmTime::getClockSeconds() const
{
    if (isTimeOfDay())
        return m_seconds;
    // The lookup here is by standard time, the stored form, whereas setLocalTime looks up by clock
    // time; the two functions are not interchangeable.
    return std::int64_t(m_seconds) + Platform::getDaylightShiftOfStandardTime(toCivilTime(m_seconds));
}

bool CmTime::isDaylightSaving() const
{
    return getClockSeconds() != m_seconds;
}

std::int32_t CmTime::getHour() const
{
    // With no shift, 90061 leaves 3661 seconds after whole days are removed, which is hour 1.
    return static_cast<std::int32_t>(getClockSeconds() % kSecondsPerDay / kSecondsPerHour);
}

std::int32_t CmTime::getMinute() const
{
    // A day is a whole number of hours, so days need no separate removal: 90061 leaves 61 seconds,
    // minute 1.
    return static_cast<std::int32_t>(getClockSeconds() % kSecondsPerHour / kSecondsPerMinute);
}

std::int32_t CmTime::getSecond() const
{
    return static_cast<std::int32_t>(getClockSeconds() % kSecondsPerMinute);
}

void CmTime::getDate(CmDate& date) const
{
    // Whole days are added to the epoch's day number: 90061 gives 2415387, which is 1901-01-02.
    date.setJulianDayNumber(static_cast<std::uint32_t>(getClockSeconds() / kSecondsPerDay + kEpochDayNumber));
}

void CmTime::setCurrentTimeOfDay()
{
    // One snapshot supplies all three parts, so they belong to the same instant. Limiting the
    // second to 59 also keeps 23:59:60 at 86399; 86400 would count as a moment, not a time of day.
    const Platform::CivilTime now = Platform::getCurrentLocalTime();
    // A leap second shows as the last second of its minute.
    m_seconds = static_cast<std::uint32_t>(secondsOfDay(now.hour, now.minute, std::min(now.second, 59)));
}
