/*
 * Changes letter case and normalises Unicode text, either over the whole string or at one index.
 * Whole-string work on 16-bit text goes through the platform's mapping, whose result is a separate
 * text that assignMapped then stores, because a mapping can change the length. 8-bit text and
 * single characters are changed in place, one unit for one unit.
 */
#include "core/text/String.h"

#include "core/detail/TextWidth.h"
#include "platform/Unicode.h"

#include <optional>
#include <span>
#include <string>

// Case conversion and Unicode normalisation.

using Core::detail::TextWidth::view16;

namespace {

// Values other than 0, 2 and 3 select form D, so 1 and out-of-range numbers act alike.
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

template <typename Char> Char changedCase(Char character, bool lower)
{
    return lower ? ConstString::toLowerChar(character) : ConstString::toUpperChar(character);
}

} // namespace

String& String::toLower()
{
    return changeCase(LetterCase::Lower);
}

String& String::toUpper()
{
    return changeCase(LetterCase::Upper);
}

String& String::toLowerAt(std::int32_t index)
{
    return changeCaseAt(index, LetterCase::Lower);
}

String& String::toUpperAt(std::int32_t index)
{
    return changeCaseAt(index, LetterCase::Upper);
}

bool String::normalize(std::int32_t form)
{
    // 8-bit text is refused, whereas empty 16-bit text counts as already normalised.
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
    return assignRaw(text->data(), static_cast<std::int32_t>(text->size()), true);
}

String& String::changeCase(LetterCase letterCase)
{
    if (isEmpty())
        return *this;
    if (isWide()) {
        const std::u16string_view text = view16(*this);
        // When the mapping gives no result or one that is too long, the old text stays and the
        // caller gets no sign of it.
        static_cast<void>(
            assignMapped(letterCase == LetterCase::Lower ? Platform::toLowerCase(text) : Platform::toUpperCase(text)));
    } else {
        for (char& character : std::span(buffer8(), std::size_t(length())))
            character = changedCase(character, letterCase == LetterCase::Lower);
    }
    return *this;
}

String& String::changeCaseAt(std::int32_t index, LetterCase letterCase)
{
    // An index outside the text is ignored, so the buffer is never written at or past its
    // terminator.
    if (m_text == nullptr || index < 0 || index >= length())
        return *this;
    const bool lower = letterCase == LetterCase::Lower;
    if (isWide())
        buffer16()[index] = changedCase(buffer16()[index], lower);
    else
        buffer8()[index] = changedCase(buffer8()[index], lower);
    return *this;
}
