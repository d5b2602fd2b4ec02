/*
 * Converts between a date and locale text through platform calls, leaving the time of day out both
 * ways and treating no date as a value that formats to empty text.
 */
#include "objects/CmDate.h"

#include "core/text/String.h"
#include "platform/LocaleDateFormat.h"

namespace {

Platform::DateTimeStyle dateStyleOf(std::int32_t style)
{
    switch (style) {
    case CmDate::kMediumStyle:
        return Platform::DateTimeStyle::Medium;
    case CmDate::kLongStyle:
        return Platform::DateTimeStyle::Long;
    // Any other number, negative included, gives the short style instead of failing.
    default:
        return Platform::DateTimeStyle::Short;
    }
}

} // namespace

bool CmDate::getLocaleText(String& text, std::int32_t style) const
{
    if (!isValid()) {
        text.assign(u"");
        return true;
    }
    const Platform::CivilTime midnight { getYear(), getMonth(), getDay() };
    const auto formatted = Platform::formatLocaleDateTime(midnight, dateStyleOf(style), Platform::DateTimeStyle::None);
    if (!formatted)
        return false;
    text.assign(formatted->c_str(), static_cast<std::int32_t>(formatted->size()), false);
    return true;
}

bool CmDate::setFromLocaleText(const char16_t* text)
{
    if (text == nullptr)
        return false;
    const auto parsed
        = Platform::parseLocaleDateTime(text, Platform::DateTimeStyle::Short, Platform::DateTimeStyle::None);
    // Text that does not parse leaves the old date in place.
    if (!parsed)
        return false;
    // A date the calendar reads but the day number cannot hold becomes no date.
    if (!assignChecked(parsed->day, parsed->month, parsed->year))
        m_dayNumber = kNoDate;
    // True means the text parsed, even if no date is now held.
    return true;
}
