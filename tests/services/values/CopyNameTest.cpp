/*
 * Checks the name given to a copy: a name gains the word for copy, and a name that already ends in
 * it gains or raises a number. The word comes from the translation lookup.
 */
#include "services/values/CopyName.h"

#include "core/text/String.h"
#include "core/text/TranslatedString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::u16string copyOf(const char16_t* name)
{
    String text(name);
    makeCopyName(text);
    return text.text16();
}

// The lookup key carries the context in braces, so the match needs the full source text; other
// texts come back unchanged.
const char16_t* germanCopy(const char16_t* source)
{
    return std::u16string_view(source) == u"Copy{{Noun}}" ? u"Kopie" : source;
}

// A trailing number counts only after the copy word: "Take 5" becomes "Take 5 Copy", whereas
// "Track Copy 9" becomes "Track Copy 10".
TEST(CopyName, NamesCopiesAndCountsThem)
{
    EXPECT_EQ(copyOf(u"Track"), u"Track Copy") << "the translators' context never shows";
    EXPECT_EQ(copyOf(u"Track Copy"), u"Track Copy 2");
    EXPECT_EQ(copyOf(u"Track Copy 2"), u"Track Copy 3");
    EXPECT_EQ(copyOf(u"Track Copy 9"), u"Track Copy 10");
    EXPECT_EQ(copyOf(u"Take 5"), u"Take 5 Copy");
    EXPECT_EQ(copyOf(u""), u" Copy");

    String name(u"Track");
    makeCopyName(name);
    makeCopyName(name);
    EXPECT_EQ(std::u16string(name.text16()), u"Track Copy 2");
}

TEST(CopyName, TheWordIsTranslated)
{
    // In a child process: a translation, once looked up, is kept for the life of the process.
    EXPECT_EXIT(
        {
            TranslatedString::installLookup(germanCopy);
            const bool translated = copyOf(u"Spur") == u"Spur Kopie" && copyOf(u"Spur Kopie") == u"Spur Kopie 2";
            std::exit(translated ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
