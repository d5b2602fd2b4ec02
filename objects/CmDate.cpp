/*
 * Computes calendar dates from a single day number, the only calendar state a date has. Day, month
 * and year go in through checkedDayNumber, which refuses impossible combinations, and are worked
 * out again from the number at each request; comparing, hashing and storing use the number
 * directly. The setters combine the current fields with a new one and store the result only if it
 * is a date, while the constructors leave no date when their input is refused.
 */
#include "objects/CmDate.h"

#include "core/streaming/FStreamer.h"
#include "core/text/String.h"
#include "objects/IAttributeSet.h"
#include "objects/IObjectArchive.h"
#include "objects/detail/DayNumbers.h"
#include "platform/LocalTimeZone.h"

#include <array>
#include <limits>
#include <optional>

using Objects::detail::calendarDateOf;
using Objects::detail::dayNumberOf;

namespace {

constexpr const char* kDayNumberAttribute = "Julian";
constexpr std::int32_t kTwoDigitYearLimit = 100;
constexpr std::int32_t kTwoDigitYearBase = 1900;
constexpr std::int32_t kDaysPerWeek = 7;

constexpr std::array<std::int32_t, 12> kDaysPerMonth { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
// Counted for a common year; getFirstDayOfMonth adds the leap day from March on.
constexpr std::array<std::int32_t, 12> kFirstDayOfMonth { 1, 32, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335 };
constexpr std::array<const char16_t*, 7> kWeekdayNames { u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday",
    u"Saturday", u"Sunday" };
constexpr std::array<const char16_t*, 7> kUpperWeekdayNames { u"MONDAY", u"TUESDAY", u"WEDNESDAY", u"THURSDAY",
    u"FRIDAY", u"SATURDAY", u"SUNDAY" };
constexpr std::array<const char16_t*, 12> kMonthNames { u"January", u"February", u"March", u"April", u"May", u"June",
    u"July", u"August", u"September", u"October", u"November", u"December" };
constexpr std::array<const char16_t*, 12> kUpperMonthNames { u"JANUARY", u"FEBRUARY", u"MARCH", u"APRIL", u"MAY",
    u"JUNE", u"JULY", u"AUGUST", u"SEPTEMBER", u"OCTOBER", u"NOVEMBER", u"DECEMBER" };

// 96 becomes 1996 while 100 stays the year 100; negative years are shifted too, so -4 becomes
// 1896.
std::int32_t expandTwoDigitYear(std::int32_t year)
{
    return year < kTwoDigitYearLimit ? kTwoDigitYearBase + year : year;
}

// The day number when it fits; no date otherwise.
std::uint32_t toDayNumber(std::int64_t number)
{
    // 0 is refused along with the negative numbers because it stands for no date.
    if (number < 1 || number > std::numeric_limits<std::uint32_t>::max())
        return CmDate::kNoDate;
    return static_cast<std::uint32_t>(number);
}

std::uint32_t checkedDayNumber(std::int32_t day, std::int32_t month, std::int32_t year)
{
    // The check has to come first: dayNumberOf also takes days outside a month, as the day 0 used
    // elsewhere here shows.
    if (!CmDate::isValidDate(day, month, year))
        return CmDate::kNoDate;
    return toDayNumber(dayNumberOf(year, month, day));
}

// 1-based position of the name in the upper-case table, whole names in any letter case; 0 when absent.
template <std::size_t Size>
std::int32_t findName(const char16_t* name, const std::array<const char16_t*, Size>& upperNames)
{
    if (name == nullptr)
        return 0;
    String upper(name);
    upper.toUpper();
    for (std::size_t index = 0; index < Size; ++index)
        if (upper.compare(ConstString(upperNames[index])) == 0)
            return static_cast<std::int32_t>(index + 1);
    return 0;
}

template <std::size_t Size> const char16_t* nameAt(std::int32_t number, const std::array<const char16_t*, Size>& names)
{
    return number >= 1 && number <= std::int32_t(Size) ? names[std::size_t(number - 1)] : nullptr;
}

} // namespace

const MetaClass CmDate::kMetaClass("CmDate", &createCmObject<CmDate>, nullptr, &CmObject::kMetaClass);

CmDate::CmDate(std::uint32_t dayNumber)
    : m_dayNumber(dayNumber)
{ }

CmDate::CmDate(std::int32_t day, std::int32_t month, std::int32_t year)
    : m_dayNumber(julianDayNumber(day, month, year))
{ }

// A month name that is not found gives month 0, which the range check refuses, so the result is no
// date.
CmDate::CmDate(std::int32_t day, const char16_t* monthName, std::int32_t year)
    : CmDate(day, findName(monthName, kUpperMonthNames), year)
{ }

CmDate::CmDate(DayOfYear dayOfYear)
{
    constexpr std::int64_t kFirstOf1901 = 2415386;
    if (dayOfYear.year == 0) {
        // Day 36159 gives 2451545, which is 2000-01-01.
        m_dayNumber = toDayNumber(dayOfYear.day + kFirstOf1901);
        return;
    }
    // The limit here includes 100, unlike in expandTwoDigitYear: day 60 of year 100 is counted
    // from 2451544, 31 December 1999, and gives 2451604, 29 February 2000.
    const std::int64_t year = dayOfYear.year <= 100 ? std::int64_t(kTwoDigitYearBase) + dayOfYear.year : dayOfYear.year;
    // Day 0 of a year is 31 December of the year before.
    m_dayNumber = toDayNumber(dayNumberOf(year, 1, 0) + dayOfYear.day);
}

CmDate::CmDate(std::int32_t weekday, const CmDate& reference)
{
    // Returning here leaves the number at its initial value, no date; weekday 0 is also what an
    // unknown name gives.
    if (weekday < 1 || weekday > kDaysPerWeek || !reference.isValid())
        return;
    const std::int64_t referenceNumber = reference.m_dayNumber;
    // The remainder counts from 0 for Monday, and adding a week keeps the operand of % from going
    // negative. From Saturday 2451545 (remainder 5), Monday is (5 - 1 + 7) % 7 + 1 = 5 days back,
    // at 2451540; asking for Saturday gives 7, not 0, so the result lies before the reference.
    const std::int64_t daysBack = (referenceNumber % kDaysPerWeek - weekday + kDaysPerWeek) % kDaysPerWeek + 1;
    m_dayNumber = toDayNumber(referenceNumber - daysBack);
}

CmDate::CmDate(const char16_t* weekdayName, const CmDate& reference)
    : CmDate(findName(weekdayName, kUpperWeekdayNames), reference)
{ }

bool CmDate::isEqual(const CmObject* other) const
{
    if (other == nullptr || !other->isTypeOf(kClassName, true))
        return CmObject::isEqual(other);
    return static_cast<const CmDate*>(other)->m_dayNumber == m_dayNumber;
}

std::int32_t CmDate::compare(const CmObject* other) const
{
    if (other == nullptr || !other->isTypeOf(kClassName, true))
        return CmObject::compare(other);
    const std::uint32_t otherNumber = static_cast<const CmDate*>(other)->m_dayNumber;
    // Compared instead of subtracted, since an unsigned difference would wrap; no date sorts
    // before every date.
    return otherNumber == m_dayNumber ? 0 : (otherNumber < m_dayNumber ? 1 : -1);
}

std::uint32_t CmDate::hash(std::uint32_t tableSize) const
{
    return tableSize == 0 ? 0 : m_dayNumber % tableSize;
}

bool CmDate::readFrom(IObjectArchive& archive)
{
    std::uint32_t dayNumber = 0;
    if (!archive.getStreamer().readUInt32(dayNumber))
        return false;
    m_dayNumber = dayNumber;
    return true;
}

bool CmDate::writeTo(IObjectArchive& archive) const
{
    return archive.getStreamer().writeUInt32(m_dayNumber);
}

bool CmDate::storeAttributes(IAttributeSet& attributes) const
{
    return attributes.setInt(kDayNumberAttribute, m_dayNumber, 0);
}

bool CmDate::restoreAttributes(IAttributeSet& attributes)
{
    std::int64_t dayNumber = 0;
    // The attribute is 64 bits wide and the day number 32, so values that would be cut short are
    // refused; 0 passes and restores no date.
    if (!attributes.getInt(kDayNumberAttribute, dayNumber) || dayNumber < 0
        || dayNumber > std::numeric_limits<std::uint32_t>::max())
        return false;
    m_dayNumber = static_cast<std::uint32_t>(dayNumber);
    return true;
}

IPtr<CmObject> CmDate::clone() const
{
    return makeObject<CmDate>(m_dayNumber);
}

std::uint32_t CmDate::julianDayNumber(std::int32_t day, std::int32_t month, std::int32_t year)
{
    return checkedDayNumber(day, month, expandTwoDigitYear(year));
}

std::int32_t CmDate::daysInMonth(std::int32_t month, std::int32_t year)
{
    if (month < 1 || month > 12)
        return 0;
    return kDaysPerMonth[std::size_t(month - 1)] + (month == 2 && isLeapYear(year) ? 1 : 0);
}

bool CmDate::isLeapYear(std::int32_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool CmDate::isValidDate(std::int32_t day, std::int32_t month, std::int32_t year)
{
    return day >= 1 && day <= daysInMonth(month, year);
}

const char16_t* CmDate::weekdayName(std::int32_t weekday)
{
    return nameAt(weekday, kWeekdayNames);
}

const char16_t* CmDate::monthName(std::int32_t month)
{
    return nameAt(month, kMonthNames);
}

std::int32_t CmDate::getDay() const
{
    return isValid() ? calendarDateOf(m_dayNumber).day : 0;
}

std::int32_t CmDate::getMonth() const
{
    return isValid() ? calendarDateOf(m_dayNumber).month : 0;
}

std::int32_t CmDate::getYear() const
{
    return isValid() ? static_cast<std::int32_t>(calendarDateOf(m_dayNumber).year) : 0;
}

// The month comes ahead of the day in the parameters, unlike in the constructors.
void CmDate::getDate(std::int32_t& month, std::int32_t& day, std::int32_t& year) const
{
    month = getMonth();
    day = getDay();
    year = getYear();
}

std::int32_t CmDate::getDayOfYear() const
{
    if (!isValid())
        return 0;
    // Measured from 31 December of the year before, so 1 January 2000 gives 2451545 - 2451544 = 1.
    return static_cast<std::int32_t>(m_dayNumber - dayNumberOf(calendarDateOf(m_dayNumber).year, 1, 0));
}

std::int32_t CmDate::getWeekday() const
{
    // 2451545 % 7 is 5, so 2000-01-01 gives 6, a Saturday.
    return isValid() ? static_cast<std::int32_t>(m_dayNumber % kDaysPerWeek) + 1 : 0;
}

const char16_t* CmDate::getWeekdayName() const
{
    return weekdayName(getWeekday());
}

const char16_t* CmDate::getMonthName() const
{
    return monthName(getMonth());
}

bool CmDate::isLeapYear() const
{
    return isValid() && isLeapYear(getYear());
}

std::int32_t CmDate::getFirstDayOfMonth() const
{
    return getFirstDayOfMonth(getMonth());
}

std::int32_t CmDate::getFirstDayOfMonth(std::int32_t month) const
{
    if (month < 1 || month > 12)
        return 0;
    // March begins on day 60, or 61 in a leap year; no date counts as a common year.
    return kFirstDayOfMonth[std::size_t(month - 1)] + (month > 2 && isLeapYear() ? 1 : 0);
}

bool CmDate::setDay(std::int32_t day)
{
    // With no date the other fields are 0, so setting a single field cannot turn it into a date.
    return assignChecked(day, getMonth(), getYear());
}

bool CmDate::setMonth(std::int32_t month)
{
    return assignChecked(getDay(), month, getYear());
}

bool CmDate::setYear(std::int32_t year)
{
    // Expanded here because assignChecked takes the year as given; setDay and setMonth can thereby
    // keep a date in the year 50 there.
    return assignChecked(getDay(), getMonth(), expandTwoDigitYear(year));
}

void CmDate::setToday()
{
    const Platform::CivilTime now = Platform::getCurrentLocalTime();
    // Stored without a test, unlike in the setters: fields that form no date leave no date.
    m_dayNumber = checkedDayNumber(now.day, now.month, now.year);
}

bool CmDate::assignChecked(std::int32_t day, std::int32_t month, std::int32_t year)
{
    const std::uint32_t dayNumber = checkedDayNumber(day, month, year);
    if (dayNumber == kNoDate)
        return false;
    m_dayNumber = dayNumber;
    return true;
}
