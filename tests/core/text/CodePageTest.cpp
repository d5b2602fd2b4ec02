/*
 * Checks how code page numbers turn into text encodings, and that CodePage::System follows the
 * current system code page. The first test walks a table of fixed numbers. The second reads the
 * setting before, during and after a SystemCodePageScope, so it needs Mac Roman to be set on
 * entry.
 */
#include "core/text/CodePage.h"

#include "tests/core/SystemCodePageScope.h"

#include <gtest/gtest.h>

using Platform::TextEncoding;

TEST(CodePage, NumbersMapToTheirEncodingsAndEveryOtherNumberIsAscii)
{
    struct Case {
        std::int32_t number;
        TextEncoding encoding;
    };
    const Case cases[] = {
        { 2, TextEncoding::MacRoman },
        { 932, TextEncoding::ShiftJisX0213 },
        { 1252, TextEncoding::WindowsLatin1 },
        { 10029, TextEncoding::MacCentralEurope },
        { 65001, TextEncoding::UTF8 },
        { 20127, TextEncoding::ASCII },
        { 1250, TextEncoding::ASCII },
        { 437, TextEncoding::ASCII },
        { 1, TextEncoding::ASCII },
        { -1, TextEncoding::ASCII },
    };
    for (const Case& c : cases)
        EXPECT_EQ(toTextEncoding(static_cast<CodePage>(c.number)), c.encoding) << c.number;
}

TEST(CodePage, SystemCodePageIsMacRomanUntilJapaneseIsChosen)
{
    EXPECT_EQ(getSystemCodePage(), SystemCodePage::MacRoman);
    EXPECT_EQ(toTextEncoding(CodePage::System), TextEncoding::MacRoman);
    {
        SystemCodePageScope japanese(SystemCodePage::ShiftJisX0213);
        EXPECT_EQ(toTextEncoding(CodePage::System), TextEncoding::ShiftJisX0213);
        // A code page named outright ignores the system setting, so Mac Roman stays Mac Roman
        // inside the scope.
        EXPECT_EQ(toTextEncoding(CodePage::MacRoman), TextEncoding::MacRoman);
    }
    EXPECT_EQ(toTextEncoding(CodePage::System), TextEncoding::MacRoman);
}
