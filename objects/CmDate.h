#pragma once

#include "objects/CmObject.h"
#include "objects/IDateModifier.h"
#include "objects/detail/InterfaceView.h"

#include <cstdint>

class String;

// A calendar date of the object library: one Julian day number (2000-01-01 is 2451545) in the
// proleptic Gregorian calendar, 0 meaning no date. Every operation that meets an invalid day,
// month or year yields no date; the accessors of no date answer 0 (names: null).
//
// Years below 100 given with a day and month, or to setYear, mean 19xx (96 is 1996). Weekdays run
// from 1 Monday to 7 Sunday; names are English.
//
// Offered also through IDate and IDateModifier (one view answers both IDs), and created by either
// ID through the class registry. Persistence: the day number as uint32 in archives, the integer
// "Julian" in attribute sets.
//
// Threads: the count is atomic; the date is used by one thread at a time.
class CmDate : public CmObject {
    DECLARE_CMOBJECT_CLASS(CmDate, CmObject, "CmDate")

    static constexpr std::uint32_t kNoDate = 0;
    // Styles of the locale text.
    static constexpr std::int32_t kShortStyle = 0;
    static constexpr std::int32_t kMediumStyle = 1;
    static constexpr std::int32_t kLongStyle = 2;

    // A day of the year (1 for 1 January) in a year. Year 0: the day counts from 1901-01-01
    // (day 0 is that date). Years 1 to 100 mean 1901 to 2000; others are taken as given. The day
    // is not checked: it may run into the next years.
    struct DayOfYear {
        std::int32_t day = 0;
        std::int32_t year = 0;
    };

    CmDate() = default;
    explicit CmDate(std::uint32_t dayNumber);
    CmDate(std::int32_t day, std::int32_t month, std::int32_t year);
    // The month by its whole English name, in any letter case.
    CmDate(std::int32_t day, const char16_t* monthName, std::int32_t year);
    explicit CmDate(DayOfYear dayOfYear);
    // The latest date strictly before the reference that falls on the weekday (1-7, or its whole
    // English name in any letter case): a week before when the reference falls on it.
    CmDate(std::int32_t weekday, const CmDate& reference);
    CmDate(const char16_t* weekdayName, const CmDate& reference);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    // By day number when the other is a CmDate, else by identity and address.
    [[nodiscard]] bool isEqual(const CmObject* other) const override;
    [[nodiscard]] std::int32_t compare(const CmObject* other) const override;
    // The day number modulo the table size.
    [[nodiscard]] std::uint32_t hash(std::uint32_t tableSize) const override;

    [[nodiscard]] bool readFrom(IObjectArchive& archive) override;
    [[nodiscard]] bool writeTo(IObjectArchive& archive) const override;
    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    // False, the date unchanged, when "Julian" is absent or not a day number.
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

    // --- Calendar rules.
    // 0 for day 0 or below, a month outside 1-12 or a day beyond the month; years below 100 are
    // 19xx; 0 also when the number would not fit.
    [[nodiscard]] static std::uint32_t julianDayNumber(std::int32_t day, std::int32_t month, std::int32_t year);
    // Year as given; 0 for a month outside 1-12.
    [[nodiscard]] static std::int32_t daysInMonth(std::int32_t month, std::int32_t year);
    [[nodiscard]] static bool isLeapYear(std::int32_t year);
    // A day from 1 to the month's length; year as given.
    [[nodiscard]] static bool isValidDate(std::int32_t day, std::int32_t month, std::int32_t year);
    // The English name (1 Monday, 1 January); null outside the range.
    [[nodiscard]] static const char16_t* weekdayName(std::int32_t weekday);
    [[nodiscard]] static const char16_t* monthName(std::int32_t month);

    // --- The date.
    [[nodiscard]] std::uint32_t getJulianDayNumber() const { return m_dayNumber; }
    void setJulianDayNumber(std::uint32_t dayNumber) { m_dayNumber = dayNumber; }
    [[nodiscard]] bool isValid() const { return m_dayNumber != kNoDate; }
    [[nodiscard]] std::int32_t getDay() const;
    [[nodiscard]] std::int32_t getMonth() const;
    [[nodiscard]] std::int32_t getYear() const;
    void getDate(std::int32_t& month, std::int32_t& day, std::int32_t& year) const;
    // 1 for 1 January.
    [[nodiscard]] std::int32_t getDayOfYear() const;
    // 1 Monday to 7 Sunday.
    [[nodiscard]] std::int32_t getWeekday() const;
    [[nodiscard]] const char16_t* getWeekdayName() const;
    [[nodiscard]] const char16_t* getMonthName() const;
    [[nodiscard]] bool isLeapYear() const;
    // The day of the year on which the date's month, or the given month (1-12) of the date's year,
    // begins; 0 for a month outside the range.
    [[nodiscard]] std::int32_t getFirstDayOfMonth() const;
    [[nodiscard]] std::int32_t getFirstDayOfMonth(std::int32_t month) const;

    // Each changes one part of the date; false, the date unchanged, when the result is no date
    // (a day beyond the month, 31 January moved to February, 29 February moved to a common year).
    [[nodiscard]] bool setDay(std::int32_t day);
    [[nodiscard]] bool setMonth(std::int32_t month);
    [[nodiscard]] bool setYear(std::int32_t year);
    // The local date now (system time zone).
    void setToday();

    // The date in the user's locale (see Platform::formatLocaleDateTime), style kMediumStyle,
    // kLongStyle or (any other) short; replaces the string's text with 16-bit text. No date gives
    // an empty text. False, the string unchanged, when the platform fails.
    [[nodiscard]] bool getLocaleText(String& text, std::int32_t style) const;
    // Reads a date in the locale's short form, strictly; false, the date unchanged, when it does
    // not read.
    [[nodiscard]] bool setFromLocaleText(const char16_t* text);

private:
    // IDate and IDateModifier over the date's operations; its FUnknown operations are the date's.
    class ModifierView : public Objects::detail::InterfaceView<IDateModifier> {
    public:
        explicit ModifierView(CmDate& owner)
            : InterfaceView(owner)
            , m_date(owner)
        { }
        [[nodiscard]] ResultCode getDay(std::int32_t& day) override;
        [[nodiscard]] ResultCode getMonth(std::uint32_t& month) override;
        [[nodiscard]] ResultCode getYear(std::int32_t& year) override;
        [[nodiscard]] ResultCode getText(std::int32_t style, char16_t* buffer) override;
        [[nodiscard]] ResultCode setToday() override;
        [[nodiscard]] ResultCode setDay(std::int32_t day) override;
        [[nodiscard]] ResultCode setMonth(std::int32_t month) override;
        [[nodiscard]] ResultCode setYear(std::int32_t year) override;

    private:
        CmDate& m_date;
    };

    // Creates a date for the class registry's ID records, handing out its view.
    static FUnknown* createModifierView();
    static const MetaClass kDateIdRecord;
    static const MetaClass kDateModifierIdRecord;

    // The fields as given (no 19xx), checked; false, the date unchanged, when they form no date.
    [[nodiscard]] bool assignChecked(std::int32_t day, std::int32_t month, std::int32_t year);

    ModifierView m_view { *this };
    std::uint32_t m_dayNumber = kNoDate;
};
