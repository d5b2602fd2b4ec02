/*
 * Changes the letter case of a String in place and brings wide text into a Unicode normalisation
 * form. Narrow text is mapped char by char inside its own buffer; whole wide strings go through
 * the Platform functions, whose result may differ in length and is stored back by assignMapped.
 * The single-character variants write straight into the buffer, so the length stays the same.
 */
#include "core/String.h"

#include "core/detail/TextWidth.h"
#include "platform/Unicode.h"

#include <optional>
#include <span>
#include <string>

// Case conversion and Unicode normalisation.

using TextWidth::view16;

namespace {

// Values other than 0, 2 and 3 select form D, negative ones included: 1 and 7 both give D.
Platform::NormalizationForm normalizationForm(std::int32_t form)
{
    switch (form) {
    case 0:
        return Platform::NormalizationForm::C;
    case 2:
        return Platform::NormalizationForm::KC;
    case 3:
        return Platform::NormalizationForm::KD;
    default:
        return Platform::NormalizationForm::D;
    }
}

} // namespace

String& String::toLower()
{
    if (isEmpty())
        return *this;
    // When assignMapped refuses the mapped text, the old text stays and the caller still gets this
    // string back.
    if (isWide())
        assignMapped(Platform::toLowerCase(view16(*this)));
    else
        for (char& character : std::span(buffer8(), std::size_t(length())))
            character = toLowerChar(character);
    return *this;
}

String& String::toUpper()
{
    if (isEmpty())
        return *this;
    if (isWide())
        assignMapped(Platform::toUpperCase(view16(*this)));
    else
        for (char& character : std::span(buffer8(), std::size_t(length())))
            character = toUpperChar(character);
    return *this;
}

String& String::toLowerAt(std::int32_t index)
{
    // With a length of 3, indexes 0 to 2 are mapped, while -1 and 3 leave the string unchanged.
    if (m_text != nullptr && index >= 0 && index < length()) {
        if (isWide())
            buffer16()[index] = toLowerChar(buffer16()[index]);
        else
            buffer8()[index] = toLowerChar(buffer8()[index]);
    }
    return *this;
}

String& String::toUpperAt(std::int32_t index)
{
    if (m_text != nullptr && index >= 0 && index < length()) {
        if (isWide())
            buffer16()[index] = toUpperChar(buffer16()[index]);
        else
            buffer8()[index] = toUpperChar(buffer8()[index]);
    }
    return *this;
}

bool String::normalize(std::int32_t form)
{
    // This test comes before the one for empty text, so a string that is not wide answers false
    // even when empty, and an empty wide one answers true.
    if (!isWide())
        return false;
    if (isEmpty())
        return true;
    return assignMapped(Platform::normalize(view16(*this), normalizationForm(form)));
}

bool String::assignMapped(const std::optional<std::u16string>& text)
{
    // A mapping may lengthen the text past what a String can hold: then nothing changes.
    if (!text || text->size() > std::size_t(kMaxLength))
        return false;
    // The size was compared as std::size_t before this cast, so an oversized length is refused
    // rather than cut down to a wrong one.
    return assignRaw(text->data(), static_cast<std::int32_t>(text->size()), true);
}
