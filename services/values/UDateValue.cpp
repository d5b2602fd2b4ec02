/*
 * Keeps a calendar day as an integer day number, so that range checks, change messages and target
 * notification come from the integer value. CmDate turns the number into text and typed text into
 * a number, but only when no string representation has handled the text first. The style is used
 * only for making text.
 */
#include "services/values/UDateValue.h"

#include "core/text/String.h"
#include "objects/CmDate.h"

#include <algorithm>
#include <limits>

const MetaClass UDateValue::kMetaClass("UDateValue", &createCmObject<UDateValue>, nullptr, &UIntValue::kMetaClass);

namespace {

std::int32_t dayNumberOf(const CmDate& date)
{
    // Day numbers are unsigned. One above 2^31 - 1 is capped there, since a plain cast would turn
    // it negative and place it before 1601.
    return std::int32_t(std::min<std::uint32_t>(date.getJulianDayNumber(), std::numeric_limits<std::int32_t>::max()));
}

} // namespace

UDateValue::UDateValue(std::int32_t dateStyle)
    : UIntValue(std::int32_t(CmDate::julianDayNumber(1, 1, 1601)), std::int32_t(CmDate::julianDayNumber(31, 12, 32767)))
    , m_dateStyle(dateStyle)
{
    CmDate today;
    today.setToday();
    // storeValue neither constrains nor sends a message, so today's number is constrained here.
    storeValue(constrain(dayNumberOf(today)));
    setFlagA(true);
}

void UDateValue::setDateStyle(std::int32_t dateStyle)
{
    if (dateStyle == m_dateStyle)
        return;
    m_dateStyle = dateStyle;
    changed(kMsgChanged);
}

void UDateValue::setDate(const CmDate& date)
{
    setValue(dayNumberOf(date));
}

void UDateValue::toString(String& text)
{
    if (toStringByRepresentation(text))
        return;
    if (!CmDate(std::uint32_t(getValue())).getLocaleText(text, m_dateStyle))
        text.assign(u"");
}

void UDateValue::fromString(const char16_t* text)
{
    if (fromStringByRepresentation(text))
        return;
    CmDate date;
    if (date.setFromLocaleText(text ? text : u""))
        setValueNotify(dayNumberOf(date));
}

IPtr<CmObject> UDateValue::clone() const
{
    return adopt(new UDateValue(*this));
}
