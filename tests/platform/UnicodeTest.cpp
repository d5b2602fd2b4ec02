#include "platform/Unicode.h"

#include <gtest/gtest.h>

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
