/*
 * Holds a colour as a 32-bit integer value. setColor() goes through setValue(), which reports only
 * real changes, while text conversion is left entirely to an attached representation.
 */
#include "services/values/UColorValue.h"

#include "core/text/String.h"

#include <limits>

const MetaClass UColorValue::kMetaClass("UColorValue", &createCmObject<UColorValue>, nullptr, &UValue::kMetaClass);

UColorValue::UColorValue()
    : m_color(std::int32_t(0xFF000000u))
{
    setStyleCode(2);
}

void UColorValue::setColor(std::int32_t color, bool notify)
{
    setValue(color);
    // Reached even when the colour stayed the same, since the early return in setValue() ends only
    // that call.
    if (notify)
        notifyTarget();
}

void UColorValue::setValue(std::int32_t value)
{
    if (value == m_color)
        return;
    m_color = value;
    changed(kMsgChanged);
}

std::int32_t UColorValue::getMin() const
{
    // The full signed range is needed because colours with the top bit set are negative:
    // 0xFF000000 is -16777216.
    return std::numeric_limits<std::int32_t>::min();
}

std::int32_t UColorValue::getMax() const
{
    return std::numeric_limits<std::int32_t>::max();
}

void UColorValue::toString(String& text)
{
    if (!toStringByRepresentation(text))
        text.assign(u"");
}

void UColorValue::fromString(const char16_t* text)
{
    static_cast<void>(fromStringByRepresentation(text)); // without a representation the text is ignored
}

IPtr<CmObject> UColorValue::clone() const
{
    return adopt(new UColorValue(*this));
}
