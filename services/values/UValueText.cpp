/*
 * Turns the value into text and back, asking the string representation first and falling back on
 * the words for on and off. The truncating, buffer and preview forms all go through the virtual
 * toString, so a kind that overrides it changes them as well. The previews put another value in
 * place for a moment, and setTextEx takes the target away for a moment.
 */
#include "services/values/UValue.h"

#include "core/text/StringObject.h"
#include "core/text/TranslatedString.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

const TranslatedString onText(u"On");
const TranslatedString offText(u"Off");

// Copies at most maximumUnits units of the text and a terminating 0 after them.
void copyText(String& text, char16_t* destination, std::int32_t maximumUnits)
{
    const std::int32_t count = std::min(text.length(), maximumUnits);
    std::memcpy(destination, text.text16(), std::size_t(count) * sizeof(char16_t));
    destination[count] = 0;
}

} // namespace

void UValue::toString(String& text)
{
    if (toStringByRepresentation(text))
        return;
    text.assign(getValue() == 1 ? onText.get() : offText.get());
}

void UValue::fromString(const char16_t* text)
{
    if (fromStringByRepresentation(text))
        return;
    // Any text but the translated "On" gives 0, the empty text included.
    setValueNotify(ConstString(text ? text : u"").compare(ConstString(onText.get())) == 0 ? 1 : 0);
}

bool UValue::toStringByRepresentation(String& text)
{
    // The local reference keeps the representation alive even if its own call makes the value
    // replace it.
    IPtr<IStringRepresentation> representation = m_representation;
    if (!representation)
        return false;
    // The representation writes into a separate string, so a refusal leaves the caller's text as
    // it was for the fallback.
    auto result = makeObject<StringObject>();
    if (representation->toString(asInterface(), static_cast<IString*>(result.get())) != kResultOk)
        return false;
    text.assign(*result);
    return true;
}

bool UValue::fromStringByRepresentation(const char16_t* text)
{
    IPtr<IStringRepresentation> representation = m_representation;
    return representation && representation->fromString(asInterface(), text ? text : u"") == kResultOk;
}

void UValue::toStringForValue(std::int32_t value, String& text)
{
    // True only if this call is the one that turns notifications off; a caller who had them off
    // already finds them still off afterwards.
    const bool silenced = !hasFlag(kNotificationsOff);
    setFlag(kNotificationsOff, true);
    // A double holds each int32 and each float exactly, so nothing is lost on the way back.
    const double kept = getValueDouble();
    setValue(value);
    toString(text);
    restoreValueDouble(kept);
    if (silenced)
        setFlag(kNotificationsOff, false);
}

void UValue::toStringForNormalized(String& text, float normalized)
{
    const bool silenced = !hasFlag(kNotificationsOff);
    setFlag(kNotificationsOff, true);
    const double kept = getValueDouble();
    setNormalized(normalized);
    toString(text);
    restoreValueDouble(kept);
    if (silenced)
        setFlag(kNotificationsOff, false);
}

void UValue::toStringTruncated(String& text, std::int32_t length)
{
    toString(text);
    if (length >= 0 && length < text.length())
        text.remove(length);
}

void UValue::getText128(char16_t* text)
{
    if (!text)
        return;
    String value;
    toString(value);
    copyText(value, text, IParameter::kTextUnits - 1);
    text[IParameter::kTextUnits - 1] = 0;
}

void UValue::getTextBuffer(char16_t* buffer, std::int32_t* size)
{
    if (!buffer && !size)
        return;
    String value;
    toString(value);
    // Without a buffer, size receives the units needed with the terminator, 4 for "Off". Without a
    // size, the buffer must be large enough for the whole text. With both, the text is cut to fit:
    // size 3 turns "Off" into "Of".
    if (!buffer) {
        *size = value.length() + 1;
    } else if (!size) {
        copyText(value, buffer, value.length());
    } else if (*size >= 1) {
        copyText(value, buffer, *size - 1);
        buffer[*size - 1] = 0;
    }
}

void UValue::setTextEx(const char16_t* text, bool notifyTarget)
{
    if (!text)
        return;
    if (notifyTarget) {
        fromString(text);
        return;
    }
    // Only the pointer is taken out, so notifyTarget finds nobody to tell. Going through setTarget
    // instead would release an owned target.
    CmObject* target = std::exchange(m_target, nullptr);
    fromString(text);
    m_target = target;
}

void UValue::setStringRepresentation(IStringRepresentation* representation)
{
    m_representation = representation;
    changed(kMsgChanged);
}
