/*
 * Tests the check that a translation keeps the printf placeholders of its key. Single pairs go
 * straight to addTranslation, and whole files go through check, which parses them and reports a
 * message and a line. A mismatch is remembered in the checker, so the first test makes a new one
 * for each pair and the second asks the shared one twice.
 */
#include "attributes/translation/TranslationChecker.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TranslationChecker, PlaceholdersMustMatchInOrder)
{
    struct Case {
        const char16_t* key;
        const char16_t* text;
        bool accepted;
    };
    // Placeholders are compared by position: "%d of %s" against "%s von %d" sets d against s and
    // fails, although both texts have the same two. A key without placeholders accepts any text,
    // and so does the text "=".
    const Case cases[] = {
        { u"%s files", u"%s Dateien", true }, { u"%s of %d", u"%s von %d", true }, { u"%d of %s", u"%s von %d", false },
        { u"%s files", u"%d Dateien", false }, { u"%s files", u"Dateien", false }, // the key's "s" meets nothing
        { u"100%", u"100 Prozent", true }, // a "%" before no letter is not a placeholder
        { u"%s files", u"=", true }, { u"No placeholder", u"%d", true },
        { u"%1s", u"x", true }, // the letter must follow the "%" directly
    };
    for (const Case& test : cases) {
        TranslationChecker checker;
        const bool accepted = checker.addTranslation(test.key, "de", test.text) == ITranslationReceiver::kStored;
        EXPECT_EQ(accepted, test.accepted) << std::u16string(test.key).size();
        EXPECT_EQ(checker.hasMismatch(), !test.accepted);
    }
}

TEST(TranslationChecker, ReportsTheMismatchWithItsLineInEitherFormat)
{
    const std::string files[] = {
        "<Translation>\n<StringTable>\n<String Key=\"ok %s\"><de>gut %s</de></String>\n"
        "<String Key=\"%s items\">\n<de>%d Dinge</de></String>\n</StringTable>\n</Translation>",
        "\xEF\xBB\xBF<Translation>\n<StringTable>\n<String Key=\"ok %s\"><de>gut %s</de></String>\n"
        "<String Key=\"%s items\">\n<de>%d Dinge</de></String>\n</StringTable>\n</Translation>",
    };
    for (const std::string& file : files) {
        TranslationChecker& checker = TranslationChecker::instance();
        String message;
        std::int32_t line = -1;
        EXPECT_FALSE(checker.check(file.data(), static_cast<std::int32_t>(file.size()), &message, &line));
        EXPECT_STREQ(message.text8(), "printf mismatch at line 4");
        EXPECT_EQ(line, 4);
        EXPECT_FALSE(TranslationChecker::instance().hasMismatch()); // cleared on every request
    }
}

TEST(TranslationChecker, PassesParseErrorsOnAndLeavesResultsAloneOnSuccess)
{
    TranslationChecker checker;
    const std::string good = "<StringTable><String Key=\"%s\"><de>%s</de></String></StringTable>";
    String message("untouched");
    std::int32_t line = 7;
    EXPECT_TRUE(checker.check(good.data(), static_cast<std::int32_t>(good.size()), &message, &line));
    EXPECT_STREQ(message.text8(), "untouched");
    // On success neither out-value is written, so the caller's own message and 7 survive.
    EXPECT_EQ(line, 7);

    const std::string broken = "<StringTable>\n<Bad/>";
    EXPECT_FALSE(checker.check(broken.data(), static_cast<std::int32_t>(broken.size()), &message, &line));
    // Only the beginning is compared, because the parser's message goes on after the blank line.
    EXPECT_TRUE(std::string(message.text8()).starts_with("You must set the string key first!\n\n"));
    EXPECT_EQ(line, 1);
}

} // namespace
