/*
 * Checks which language numbers count as Asian and which bytes begin a two-byte character in each
 * of their encodings.
 */
#include "files/environment/LanguageCharacterSets.h"

#include <gtest/gtest.h>

TEST(LanguageCharacterSets, AsianLanguagesAreJapaneseChineseAndKorean)
{
    // Runs one step past both ends of the language numbers 0 to 49, so out-of-range values must
    // answer false too.
    for (std::int32_t language = -1; language <= 50; ++language)
        EXPECT_EQ(isAsianLanguage(language), language == 3 || language == 9 || language == 17) << language;
}

TEST(LanguageCharacterSets, LeadBytesFollowEachEncoding)
{
    struct Case {
        std::int32_t language;
        std::uint8_t byte;
        bool lead;
    };
    // The rows sit on both sides of the range edges. Language 3 has two ranges, 81 to 9F and E0 to
    // FC, with single bytes between them; language 9 has one unbroken range, so A0 leads there but
    // not in 3. Other languages have no lead bytes.
    const Case cases[] = {
        { 3, 0x80, false },
        { 3, 0x81, true },
        { 3, 0x9F, true },
        { 3, 0xA0, false },
        { 3, 0xDF, false },
        { 3, 0xE0, true },
        { 3, 0xFC, true },
        { 3, 0xFD, false },
        { 3, 0x41, false },
        { 9, 0x80, false },
        { 9, 0x81, true },
        { 9, 0xA0, true },
        { 9, 0xFC, true },
        { 9, 0xFD, false },
        { 17, 0x81, true },
        { 17, 0xBF, true },
        { 17, 0xC0, false },
        { 0, 0x81, false },
        { 1, 0xE0, false },
        { 49, 0xA0, false },
        { -1, 0x81, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(isLeadByte(c.language, c.byte), c.lead) << c.language << " " << int(c.byte);
}
