#pragma once

#include "objects/CmObject.h"
#include "objects/ITime.h"
#include "objects/detail/InterfaceView.h"

#include <cstdint>
#include <optional>

class CmDate;
class String;

// A time of the object library: one count of seconds, either a moment or a bare time of day.
//
// A moment counts the seconds since 1901-01-01 00:00 in local standard time: during daylight-saving
// time the count is the shift (one hour) less than the local clock shows. Whether a moment lies in
// daylight-saving time, and by how much, comes from the system's time-zone data. Moments run from
// 1901-01-01 00:00:00 to 2037-02-06 06:28:15 local standard time; times outside are refused, never
// wrapped.
//
// A count below 86400 is a bare time of day: seconds since midnight, with no date and never
// adjusted for daylight-saving time.
//
// Offered also through ITime and created by its ID through the class registry. Persistence: the
// seconds as uint32 in archives, the integer "Seconds" in attribute sets.
//
// Threads: the count is atomic; the time is used by one thread at a time.
class CmTime : public CmObject {
    DECLARE_CMOBJECT_CLASS(CmTime, CmObject, "CmTime")

    static constexpr std::uint32_t kSecondsPerDay = 86400;
    // The day number of 1901-01-01, where the seconds count from.
    static constexpr std::uint32_t kEpochDayNumber = 2415386;
    // Styles of the locale text.
    static constexpr std::int32_t kShortStyle = 0;
    static constexpr std::int32_t kMediumStyle = 1;
    static constexpr std::int32_t kLongStyle = 2;
    static constexpr std::int32_t kFullStyle = 3;

    // Whether a count is shifted for daylight-saving time: Adjusted counts are local standard
    // time (the stored form), Unadjusted ones what the local clock shows.
    enum class Daylight { Adjusted, Unadjusted };

    CmTime() = default;
    // The bare time of day hour:minute:second (0 when refused, see setTimeOfDay).
    CmTime(std::int32_t hour, std::int32_t minute, std::int32_t second);
    // The moment the local clock shows as the date and hour:minute:second (0 when refused, see
    // setLocalTime).
    CmTime(const CmDate& date, std::int32_t hour, std::int32_t minute, std::int32_t second);
    // The local clock time of the other time on the date.
    CmTime(const CmDate& date, const CmTime& time);
    // Adjusted: as the constructor above. Unadjusted: the date and hour:minute:second counted as
    // they are, with no daylight-saving shift (0 when outside the range).
    CmTime(const CmDate& date, std::int32_t hour, std::int32_t minute, std::int32_t second, Daylight daylight);
    // Adjusted: a copy of the other's count. Unadjusted: the other's count as the local clock
    // shows it, the shift added back in daylight-saving time (0 when that leaves the range).
    CmTime(const CmTime& other, Daylight daylight);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    // By seconds when the other is a CmTime, else by identity and address.
    [[nodiscard]] bool isEqual(const CmObject* other) const override;
    [[nodiscard]] std::int32_t compare(const CmObject* other) const override;
    // The seconds modulo the table size.
    [[nodiscard]] std::uint32_t hash(std::uint32_t tableSize) const override;

    [[nodiscard]] bool readFrom(IObjectArchive& archive) override;
    [[nodiscard]] bool writeTo(IObjectArchive& archive) const override;
    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    // False, the time unchanged, when "Seconds" is absent or outside uint32.
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

    // The stored count, as it is.
    [[nodiscard]] std::uint32_t getSeconds() const { return m_seconds; }
    void setSeconds(std::uint32_t seconds) { m_seconds = seconds; }
    [[nodiscard]] bool isTimeOfDay() const { return m_seconds < kSecondsPerDay; }

    // hour * 3600 + minute * 60 + second as it stands (25:00:00 is 01:00 on 1901-01-02); false,
    // the time unchanged, when that is negative or beyond uint32.
    [[nodiscard]] bool setTimeOfDay(std::int32_t hour, std::int32_t minute, std::int32_t second);
    // The moment the local clock shows; false, the time unchanged, for no date or a moment
    // outside the range.
    [[nodiscard]] bool setLocalTime(const CmDate& date, std::int32_t hour, std::int32_t minute, std::int32_t second);

    // Whether the moment lies in daylight-saving time; never for a bare time of day.
    [[nodiscard]] bool isDaylightSaving() const;
    // The local clock's hour, minute and second.
    [[nodiscard]] std::int32_t getHour() const;
    [[nodiscard]] std::int32_t getMinute() const;
    [[nodiscard]] std::int32_t getSecond() const;
    // The hour, minute and second of the stored count as it is: local standard time, one hour
    // behind the clock in daylight-saving time.
    [[nodiscard]] std::int32_t getStandardHour() const;
    [[nodiscard]] std::int32_t getStandardMinute() const;
    [[nodiscard]] std::int32_t getStandardSecond() const;
    // Sets the date to the local clock's date (1901-01-01 for a bare time of day).
    void getDate(CmDate& date) const;
    // The local time of day now, as a bare time of day.
    void setCurrentTimeOfDay();

    // The local clock time (today's date for a bare time of day) as the user's locale shows a time
    // of the style (kShortStyle to kFullStyle; any other: short); replaces the string's text with
    // 16-bit text. False, the string unchanged, when the platform fails.
    [[nodiscard]] bool getLocaleText(String& text, std::int32_t style) const;
    // Reads a time in one of the locale's forms, tried from full to short, strictly. A text without
    // date gives a bare time of day, else the moment. False, the time unchanged, when no form
    // reads it or the moment is out of range.
    [[nodiscard]] bool setFromLocaleText(const char16_t* text);
    // The count as a duration in words ("1 hour 1 minute"), rounded or not (see formatDuration);
    // replaces the string's text.
    void getDurationText(String& text, bool round) const;

private:
    // ITime over the time's operations; its FUnknown operations are the time's.
    class TimeView : public Objects::detail::InterfaceView<ITime> {
    public:
        explicit TimeView(CmTime& owner)
            : InterfaceView(owner)
            , m_time(owner)
        { }
        [[nodiscard]] ResultCode getHour(std::int32_t& hour) override;
        [[nodiscard]] ResultCode getMinute(std::int32_t& minute) override;
        [[nodiscard]] ResultCode getSecond(std::int32_t& second) override;
        [[nodiscard]] ResultCode setCurrentTimeOfDay() override;
        [[nodiscard]] ResultCode getDate(FUnknown* date) override;

    private:
        CmTime& m_time;
    };

    // Creates a time for the class registry's ID record, handing out its view.
    static FUnknown* createTimeView();
    static const MetaClass kTimeIdRecord;

    // The local clock's count: the stored one plus the daylight-saving shift.
    [[nodiscard]] std::int64_t getClockSeconds() const;

    TimeView m_view { *this };
    std::uint32_t m_seconds = 0;
};
