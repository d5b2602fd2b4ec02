/*
 * Checks how a language number is chosen and how it maps to codes and names. Preferred
 * localization names are matched to find the system language, which also sets the process-wide
 * system code page. A language chosen explicitly takes precedence without changing the system one.
 * Because the code page is shared state, the tests that adopt a language hold a
 * SystemCodePageScope.
 */
#include "files/environment/LanguageSettings.h"

#include "tests/core/SystemCodePageScope.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::vector<String> localizations(std::initializer_list<const char*> names)
{
    std::vector<String> list;
    for (const char* name : names)
        list.emplace_back(name);
    return list;
}

} // namespace

TEST(LanguageSettings, PreferredLocalizationsDecideTheSystemLanguageAndCodePage)
{
    struct Case {
        std::initializer_list<const char*> preferred;
        std::int32_t language;
        SystemCodePage codePage;
    };
    // Matching here is narrower than the table lookup: zh finds nothing as a localization, though
    // findLanguageCode gives 9 for it. Language 9 keeps Mac Roman; among these rows only language
    // 3 switches to Shift-JIS.
    const Case cases[] = {
        { { "German" }, 1, SystemCodePage::MacRoman },
        { { "German", "English" }, 0, SystemCodePage::MacRoman }, // the later match decides
        { { "Japanese" }, 3, SystemCodePage::ShiftJisX0213 },
        { { "jp" }, 3, SystemCodePage::ShiftJisX0213 },
        { { "zh_CN" }, 9, SystemCodePage::MacRoman },
        { { "Chinese" }, 9, SystemCodePage::MacRoman },
        { { "zh" }, 0, SystemCodePage::MacRoman }, // not a matching code
        { { "Japanese", "Klingon" }, 3, SystemCodePage::ShiftJisX0213 }, // no match keeps the earlier one
        { { "german" }, 0, SystemCodePage::MacRoman }, // exact comparison
        { {}, 0, SystemCodePage::MacRoman },
    };
    for (const Case& c : cases) {
        // Starts from Shift-JIS so that a Mac Roman result must have been set by the call, even
        // for an empty list. The next test starts from Mac Roman and covers the other direction.
        SystemCodePageScope restore(SystemCodePage::ShiftJisX0213);
        LanguageSettings settings;
        EXPECT_EQ(settings.adoptSystemLanguage(localizations(c.preferred)), c.language);
        EXPECT_EQ(settings.getSystemLanguage(), c.language); // found once, not looked for again
        EXPECT_EQ(getSystemCodePage(), c.codePage) << c.language;
    }
}

TEST(LanguageSettings, JapaneseMakesSystemTextShiftJis)
{
    SystemCodePageScope restore(SystemCodePage::MacRoman);
    LanguageSettings settings;
    settings.adoptSystemLanguage(localizations({ "Japanese" }));
    // "日本" in Shift-JIS: 93 FA 96 7B.
    String text("\x93\xFA\x96\x7B", CodePage::System);
    // The four bytes must decode to two wide characters; text16 is read only once the string is
    // known to be wide.
    ASSERT_TRUE(text.isWide());
    EXPECT_EQ(std::u16string(text.text16()), u"\u65E5\u672C");
}

TEST(LanguageSettings, ChosenLanguageOverridesTheSystemLanguage)
{
    SystemCodePageScope restore(SystemCodePage::MacRoman);
    LanguageSettings settings;
    settings.adoptSystemLanguage(localizations({ "French" }));
    // Until a language is chosen, the system language is the answer.
    EXPECT_EQ(settings.getLanguage(), 2);
    settings.setLanguage(5);
    EXPECT_EQ(settings.getLanguage(), 5);
    EXPECT_EQ(settings.getSystemLanguage(), 2);
}

TEST(LanguageSettings, TableIsFoundByCodeAndName)
{
    struct Case {
        std::int32_t index;
        const char* code;
        const char16_t* name;
    };
    // Codes are the table's own: English is us and Japanese is jp, which is why en and ja count as
    // unknown below.
    const Case rows[] = {
        { 0, "us", u"English" },
        { 3, "jp", u"Japanese" },
        { 9, "zh", u"Chinese" },
        { 17, "ko", u"Korean" },
        { 39, "fa", u"Farsi" },
        { 49, "bp", u"Brazilian Portuguese" },
    };
    for (const Case& row : rows) {
        EXPECT_STREQ(LanguageSettings::getLanguageCode(row.index), row.code);
        EXPECT_EQ(std::u16string(LanguageSettings::getLanguageName(row.index)), row.name);
        EXPECT_EQ(LanguageSettings::findLanguageCode(row.code), row.index);
        EXPECT_EQ(LanguageSettings::findLanguageName(row.name), row.index);
    }
    // Every row answers to its own code and name.
    for (std::int32_t index = 0; index < LanguageSettings::kLanguageCount; ++index) {
        // Looking up each row's own code must lead back to that row, so this also fails if two
        // rows share a code. The name check does the same for names.
        EXPECT_EQ(LanguageSettings::findLanguageCode(LanguageSettings::getLanguageCode(index)), index);
        EXPECT_EQ(LanguageSettings::findLanguageName(LanguageSettings::getLanguageName(index)), index);
    }
    // Unknown, empty and null codes fall back to 0, the same answer as for English, so a caller
    // cannot tell the two apart. The upper-case ZH shows that case matters.
    for (const char* unknown : { "xx", "en", "ja", "ZH", "", static_cast<const char*>(nullptr) })
        EXPECT_EQ(LanguageSettings::findLanguageCode(unknown), 0) << (unknown ? unknown : "null");
    EXPECT_EQ(LanguageSettings::findLanguageName(u"german"), 0);
    EXPECT_EQ(LanguageSettings::findLanguageName(nullptr), 0);
    for (std::int32_t outside : { -1, 50, 1000 }) {
        // An index outside the table gives an empty string and not null, so the result can be used
        // as text directly.
        EXPECT_STREQ(LanguageSettings::getLanguageCode(outside), "");
        EXPECT_EQ(std::u16string(LanguageSettings::getLanguageName(outside)), u"");
    }
}
