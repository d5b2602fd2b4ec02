/*
 * Shows an inherited integer count of seconds as locale time text and reads such text back, with
 * CmTime converting in both directions.
 */
#include "services/values/USecondsValue.h"

#include "core/base/SaturatedInt.h"
#include "core/text/String.h"
#include "objects/CmTime.h"

#include <limits>

const MetaClass USecondsValue::kMetaClass(
    "USecondsValue", &createCmObject<USecondsValue>, nullptr, &UIntValue::kMetaClass);

USecondsValue::USecondsValue(std::int32_t extra)
    : UIntValue(0, std::numeric_limits<std::int32_t>::max())
    , m_extra(extra)
{ }

void USecondsValue::toString(String& text)
{
    if (toStringByRepresentation(text))
        return;
    CmTime time;
    // The count is unsigned here, so a negative value is shown as 0 instead of turning into a huge
    // number.
    time.setSeconds(std::uint32_t(getValue() < 0 ? 0 : getValue()));
    if (!time.getLocaleText(text, CmTime::kMediumStyle))
        text.assign(u"");
}

void USecondsValue::fromString(const char16_t* text)
{
    if (fromStringByRepresentation(text))
        return;
    CmTime time;
    // Saturating keeps a count above 2147483647 from turning negative.
    if (time.setFromLocaleText(text ? text : u""))
        setValueNotify(saturatedInt32(double(time.getSeconds())));
}

IPtr<CmObject> USecondsValue::clone() const
{
    return adopt(new USecondsValue(*this));
}
