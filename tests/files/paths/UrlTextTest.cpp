/*
 * Checks percent decoding done in place, with the result telling whether the text could be
 * decoded.
 */
#include "files/paths/IUrlPath.h"

#include "core/text/String.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UnescapeUrlText, DecodesEscapesOnTheUtf8Form)
{
    struct Case {
        const char16_t* escaped;
        bool ok;
        std::u16string plain;
    };
    // %C3%A9 is the UTF-8 pair for U+00E9. Incomplete or non-hex escapes stay as text; an invalid
    // byte or a NUL fails and leaves everything unchanged.
    const Case cases[] = {
        { u"/a%20b/c%2Fd", true, u"/a b/c/d" },
        { u"caf%C3%A9", true, u"caf\u00e9" },
        { u"\u00e9%41", true, u"\u00e9A" },
        { u"100%", true, u"100%" },
        { u"%4", true, u"%4" },
        { u"%zz%4g", true, u"%zz%4g" },
        { u"bad%FF", false, u"bad%FF" },
        { u"nul%00cut", false, u"nul%00cut" },
    };
    for (const Case& test : cases) {
        String text(test.escaped);
        EXPECT_EQ(unescapeUrlText(text), test.ok) << String(test.escaped).text8();
        EXPECT_EQ(std::u16string(text.text16()), test.plain);
    }
}

} // namespace
