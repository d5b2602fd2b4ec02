#include "platform/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <climits>

namespace Platform {

namespace {

// ICU measures texts in int32_t; longer texts are not ours to compare.
int32_t icuLength(std::u16string_view text)
{
    return text.size() > std::size_t(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(text.size());
}

template <typename Mapping> char16_t mapUnit(char16_t unit, Mapping mapping)
{
    UChar mapped[4] = {};
    UErrorCode error = U_ZERO_ERROR;
    const int32_t length = mapping(mapped, 4, &unit, 1, "", &error);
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

bool isLetter(char32_t codePoint)
{
    return u_isalpha(static_cast<UChar32>(codePoint));
}

bool isLetterOrDigit(char32_t codePoint)
{
    return u_isalnum(static_cast<UChar32>(codePoint));
}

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
    return U_SUCCESS(error) && normalized;
}

} // namespace Platform
