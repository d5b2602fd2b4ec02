/*
 * Case mapping, character classes, comparison and normalization, all done by ICU. Whole-text
 * mappings and normalize share produceText, which sizes the result before writing it and returns
 * nothing when ICU fails. Single-unit mappings use a small fixed buffer and fall back to the unit
 * itself. No state is kept here, and case mapping does not depend on the process locale.
 */
#include "platform/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <climits>
#include <optional>
#include <string>

namespace Platform {

namespace {

// ICU measures texts in int32_t; longer texts are not ours to compare.
int32_t icuLength(std::u16string_view text)
{
    return text.size() > std::size_t(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(text.size());
}

// Runs an ICU producer twice: once to measure the result, once to write it.
template <typename Producer> std::optional<std::u16string> produceText(std::u16string_view source, Producer produce)
{
    // An empty text is answered without asking ICU, so it succeeds whatever the producer.
    if (source.empty())
        return std::u16string();
    // Refused before the producer runs, so the clamp in icuLength never shortens a text here.
    if (source.size() > std::size_t(INT32_MAX))
        return std::nullopt;
    UErrorCode error = U_ZERO_ERROR;
    const int32_t needed = produce(nullptr, 0, &error);
    // With no buffer, ICU reports an overflow along with the length it needs; that is the expected
    // outcome of measuring. The length may differ from the source: upper-casing "ß" needs 2 units
    // for 1.
    if (U_FAILURE(error) && error != U_BUFFER_OVERFLOW_ERROR)
        return std::nullopt;
    std::u16string result(std::size_t(needed), u'\0');
    // ICU functions do nothing when handed an error that is already set, so the overflow must be
    // cleared before the second run.
    error = U_ZERO_ERROR;
    // The buffer has no room for a terminating zero. ICU reports that as a warning, which
    // U_FAILURE does not count.
    produce(result.data(), needed, &error);
    if (U_FAILURE(error))
        return std::nullopt;
    return result;
}

template <typename Mapping> std::optional<std::u16string> mapText(std::u16string_view text, Mapping mapping)
{
    return produceText(text, [&](UChar* destination, int32_t capacity, UErrorCode* error) {
        // The empty locale name selects ICU's root locale, so "i" becomes "I" even where the
        // user's language is Turkish.
        return mapping(destination, capacity, text.data(), icuLength(text), "", error);
    });
}

// The instances belong to ICU and must not be closed. A value outside the enumeration falls
// through to form D.
const UNormalizer2* normalizerFor(NormalizationForm form, UErrorCode* error)
{
    switch (form) {
    case NormalizationForm::C:
        return unorm2_getNFCInstance(error);
    case NormalizationForm::D:
        return unorm2_getNFDInstance(error);
    case NormalizationForm::KC:
        return unorm2_getNFKCInstance(error);
    case NormalizationForm::KD:
        return unorm2_getNFKDInstance(error);
    }
    return unorm2_getNFDInstance(error);
}

template <typename Mapping> char16_t mapUnit(char16_t unit, Mapping mapping)
{
    UChar mapped[4] = {};
    UErrorCode error = U_ZERO_ERROR;
    const int32_t length = mapping(mapped, 4, &unit, 1, "", &error);
    // Only a mapping to exactly one unit is taken: "ß" upper-cases to "SS", length 2, so it comes
    // back unchanged.
    return (U_SUCCESS(error) && length == 1) ? mapped[0] : unit;
}

} // namespace

char16_t toLowerCaseUnit(char16_t unit)
{
    return mapUnit(unit, u_strToLower);
}

char16_t toUpperCaseUnit(char16_t unit)
{
    return mapUnit(unit, u_strToUpper);
}

std::optional<std::u16string> toLowerCase(std::u16string_view text)
{
    return mapText(text, u_strToLower);
}

std::optional<std::u16string> toUpperCase(std::u16string_view text)
{
    return mapText(text, u_strToUpper);
}

bool isLetter(char32_t codePoint)
{
    return u_isalpha(static_cast<UChar32>(codePoint));
}

bool isLetterOrDigit(char32_t codePoint)
{
    return u_isalnum(static_cast<UChar32>(codePoint));
}

bool isWhiteSpace(char32_t codePoint)
{
    // ICU also counts the ASCII information separators 0x1C-0x1F; the C library does not.
    if (codePoint < 0x80)
        return codePoint == ' ' || (codePoint >= '\t' && codePoint <= '\r');
    // ICU leaves out the no-break spaces, so U+00A0 is not white space here.
    return u_isWhitespace(static_cast<UChar32>(codePoint));
}

// Negative, zero or positive, by full case folding: "ß" equals "ss". The texts are not normalized,
// so a composed "é" differs from "e" with a combining accent.
int compareIgnoringCase(std::u16string_view left, std::u16string_view right)
{
    UErrorCode error = U_ZERO_ERROR;
    const int32_t result
        = u_strCaseCompare(left.data(), icuLength(left), right.data(), icuLength(right), U_FOLD_CASE_DEFAULT, &error);
    return result;
}

bool isNormalizedNfc(std::u16string_view text)
{
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&error);
    if (U_FAILURE(error))
        return false;
    const UBool normalized = unorm2_isNormalized(nfc, text.data(), icuLength(text), &error);
    // A failure in ICU also gives false, so false does not prove that the text is unnormalized.
    return U_SUCCESS(error) && normalized;
}

std::optional<std::u16string> normalize(std::u16string_view text, NormalizationForm form)
{
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2* normalizer = normalizerFor(form, &error);
    if (U_FAILURE(error))
        return std::nullopt;
    // The producer runs twice over the same text, which must stay unchanged until normalize
    // returns.
    return produceText(text, [&](UChar* destination, int32_t capacity, UErrorCode* status) {
        return unorm2_normalize(normalizer, text.data(), icuLength(text), destination, capacity, status);
    });
}

} // namespace Platform
