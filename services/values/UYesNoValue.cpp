/*
 * Gives the on/off value another pair of words, while the number and its notices stay with UValue.
 */
#include "services/values/UYesNoValue.h"

#include "core/text/String.h"
#include "core/text/TranslatedString.h"

namespace {

const TranslatedString yesText(u"Yes");
const TranslatedString noText(u"No");
const TranslatedString onText(u"On");

bool equals(const char16_t* text, const TranslatedString& word)
{
    return ConstString(text).compare(ConstString(word.get())) == 0;
}

} // namespace

void UYesNoValue::toString(String& text)
{
    text.assign(getValue() == 1 ? yesText.get() : noText.get());
}

void UYesNoValue::fromString(const char16_t* text)
{
    // Null is replaced before the comparisons and so ends as 0, like the empty text.
    const char16_t* given = text ? text : u"";
    setValueNotify(equals(given, yesText) || equals(given, onText) ? 1 : 0);
}

IPtr<CmObject> UYesNoValue::clone() const
{
    // adopt takes over the reference the new object starts with.
    return adopt(new UYesNoValue(*this));
}
