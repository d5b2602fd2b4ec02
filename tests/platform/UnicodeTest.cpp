#include "platform/Unicode.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace Platform;

TEST(Unicode, CaseMappingOfOneUnitKeepsWhatWouldLengthen)
{
    struct Case {
        char16_t unit, lower, upper;
    };
    const Case cases[] = {
        { u'A', u'a', u'A' },
        { u'\u00C4', u'\u00E4', u'\u00C4' }, // Ä
        { u'\u03A3', u'\u03C3', u'\u03A3' }, // Σ
        { u'\u0416', u'\u0436', u'\u0416' }, // Ж
        { u'\u00DF', u'\u00DF', u'\u00DF' }, // ß upper-cases to "SS": unchanged
        { u'\u0130', u'\u0130', u'\u0130' }, // İ lower-cases to i + combining dot: unchanged
        { u'\u0149', u'\u0149', u'\u0149' }, // ŉ upper-cases to ʼN: unchanged
        { u'7', u'7', u'7' },
        { u'\u65E5', u'\u65E5', u'\u65E5' },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toLowerCaseUnit(c.unit), c.lower) << int(c.unit);
        EXPECT_EQ(toUpperCaseUnit(c.unit), c.upper) << int(c.unit);
    }
}

TEST(Unicode, LettersAndDigits)
{
    EXPECT_TRUE(isLetter(U'\u00E9'));
    EXPECT_TRUE(isLetter(U'\u65E5'));
    EXPECT_FALSE(isLetter(U'\u0663')); // Arabic-Indic three is a digit
    EXPECT_TRUE(isLetterOrDigit(U'\u0663'));
    EXPECT_FALSE(isLetterOrDigit(U'\u00A7')); // §
    EXPECT_FALSE(isLetter(U' '));
}

TEST(Unicode, CaseInsensitiveComparisonFoldsFully)
{
    EXPECT_EQ(compareIgnoringCase(u"Stra\u00DFE", u"STRASSE"), 0);
    EXPECT_EQ(compareIgnoringCase(u"\u00C4rger", u"\u00E4RGER"), 0);
    EXPECT_LT(compareIgnoringCase(u"abc", u"ABD"), 0);
    EXPECT_GT(compareIgnoringCase(u"abcd", u"ABC"), 0);
    EXPECT_EQ(compareIgnoringCase(u"", u""), 0);
}

TEST(Unicode, NormalisationFormC)
{
    EXPECT_TRUE(isNormalizedNfc(u"caf\u00E9"));
    EXPECT_FALSE(isNormalizedNfc(u"cafe\u0301"));
    EXPECT_TRUE(isNormalizedNfc(u""));
}

TEST(Unicode, WholeTextCaseMappingIsFull)
{
    struct Case {
        const char16_t* text;
        const char16_t* lower;
        const char16_t* upper;
    };
    const Case cases[] = {
        { u"Stra\u00DFe", u"stra\u00DFe", u"STRASSE" }, // ß upper-cases to two letters
        { u"\u039F\u0394\u039F\u03A3", u"\u03BF\u03B4\u03BF\u03C2", u"\u039F\u0394\u039F\u03A3" }, // final sigma
        { u"\u0130", u"i\u0307", u"\u0130" }, // İ lower-cases to i and a combining dot
        { u"\U00010400x", u"\U00010428x", u"\U00010400X" }, // Deseret, outside the basic plane
        { u"\u65E5\u672C 42", u"\u65E5\u672C 42", u"\u65E5\u672C 42" },
        { u"", u"", u"" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toLowerCase(c.text), c.lower);
        EXPECT_EQ(toUpperCase(c.text), c.upper);
    }
}

TEST(Unicode, WhiteSpaceIsTheCLibrarysClass)
{
    const char32_t spaces[] = { U' ', U'\t', U'\n', U'\v', U'\f', U'\r', U'\u1680', U'\u2000', U'\u2003', U'\u200A',
        U'\u2028', U'\u2029', U'\u205F', U'\u3000' };
    for (const char32_t codePoint : spaces)
        EXPECT_TRUE(isWhiteSpace(codePoint)) << std::hex << std::uint32_t(codePoint);
    // No-break spaces, the ASCII information separators, zero-width space and letters are not.
    const char32_t others[] = { U'\u00A0', U'\u2007', U'\u202F', U'\x1C', U'\x1F', U'\u200B', U'a', U'\0' };
    for (const char32_t codePoint : others)
        EXPECT_FALSE(isWhiteSpace(codePoint)) << std::hex << std::uint32_t(codePoint);
}

TEST(Unicode, NormalisationForms)
{
    // U+1E9B U+0323 is the example of Unicode's normalisation report: each form differs.
    const std::u16string_view text = u"\u1E9B\u0323";
    EXPECT_EQ(normalize(text, NormalizationForm::C), u"\u1E9B\u0323");
    EXPECT_EQ(normalize(text, NormalizationForm::D), u"\u017F\u0323\u0307");
    EXPECT_EQ(normalize(text, NormalizationForm::KC), u"\u1E69");
    EXPECT_EQ(normalize(text, NormalizationForm::KD), u"s\u0323\u0307");
    EXPECT_EQ(normalize(u"", NormalizationForm::C), u"");
}
