/*
 * Adds a kind of measure to the integer value and treats points in time specially. For kDateTime
 * the 32 bits are an unsigned seconds count, converted by the two helpers below whenever a CmTime
 * is involved. Other kinds keep the integer value's range and typed calculator rules.
 */
#include "services/values/UFormatedValue.h"

#include "core/text/String.h"
#include "objects/CmTime.h"

#include <limits>

// A seconds count runs to 2^32 - 1: the value keeps it in its bits, so that a moment after 1969
// (beyond int32) survives the round trip.
namespace {

std::int32_t valueOfSeconds(std::uint32_t seconds)
{
    // A count of 3000000000 is held as -1294967296 and converts back to the same count.
    return std::int32_t(seconds);
}

std::uint32_t secondsOfValue(std::int32_t value)
{
    return std::uint32_t(value);
}

} // namespace

UFormatedValue::UFormatedValue(std::int32_t type, std::int32_t minimum, std::int32_t maximum)
    : UIntValue(type == kDateTime ? std::numeric_limits<std::int32_t>::min() : minimum,
        type == kDateTime ? std::numeric_limits<std::int32_t>::max() : maximum)
    , m_type(type)
{
    // For kDateTime the base class started at the lowest int32, so the given minimum is stored
    // here, without a message.
    storeValue(minimum);
}

void UFormatedValue::getFormattedText(String& text) const
{
    formatValue(text, m_type == kDateTime ? secondsOfValue(getValue()) : getValue(), m_type);
}

void UFormatedValue::setTime(const CmTime& time)
{
    setValue(valueOfSeconds(time.getSeconds()));
}

bool UFormatedValue::getTime(CmTime& time) const
{
    if (m_type != kDateTime)
        return false;
    time.setSeconds(secondsOfValue(getValue()));
    return true;
}

void UFormatedValue::fromString(const char16_t* text)
{
    if (m_type != kDateTime) {
        UIntValue::fromString(text);
        return;
    }
    if (fromStringByRepresentation(text))
        return;
    CmTime time;
    // Loaded with the current value first, because the time is written back whether or not the
    // text reads.
    time.setSeconds(secondsOfValue(getValue()));
    static_cast<void>(time.setFromLocaleText(text ? text : u"")); // unread, the time keeps the value
    setValueNotify(valueOfSeconds(time.getSeconds()));
}

IPtr<CmObject> UFormatedValue::clone() const
{
    return adopt(new UFormatedValue(*this));
}
