/*
 * Runs normalizeDecimalSeparator in place on 16-bit texts and one 8-bit text, and compares the
 * whole result.
 */
#include "core/text/DecimalSeparator.h"

#include "core/text/String.h"

#include <gtest/gtest.h>

#include <string>

TEST(DecimalSeparator, OnlyTheLastCommaBecomesAPoint)
{
    // In "1,000,5" the comma at index 1 stays and the one at index 5 changes; a text without a
    // comma comes back unchanged.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        { u"2,5", u"2.5" },
        { u"1,000,5", u"1,000.5" },
        { u"3.25", u"3.25" },
        { u"", u"" },
        { u",", u"." },
        { u"\u00E9,5", u"\u00E9.5" },
    };
    for (const auto& [given, expected] : cases) {
        String text(given);
        normalizeDecimalSeparator(text);
        EXPECT_EQ(std::u16string(text.text16()), expected) << std::u16string(given).size();
    }

    String narrow("7,25");
    normalizeDecimalSeparator(narrow);
    EXPECT_FALSE(narrow.isWide()) << "an 8-bit text keeps its width";
    EXPECT_STREQ(narrow.text8(), "7.25");
}
