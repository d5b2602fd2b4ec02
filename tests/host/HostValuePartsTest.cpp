// What the host's values share: the number a text gives and the text cut to an IParameter buffer.
#include "host/HostValueParts.h"

#include "objects/IParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Covers what numberOf accepts and that a refusal leaves its output untouched.
TEST(HostValueParts, ANumberIsTakenOnlyFromAWholeDecimalText)
{
    struct Case {
        const char* what;
        std::u16string text;
        bool taken;
        double value; // when taken and finite
    };
    // Blanks are not treated alike: a leading tab and a trailing space are taken, as in "\t 3 ",
    // but a trailing tab is refused. The last row is a well-formed decimal of 81 characters, so
    // only its length can refuse it.
    const std::vector<Case> table {
        { "decimal", u"0.25", true, 0.25 },
        { "negative with exponent", u"-1.5e2", true, -150.0 },
        { "blanks around", u"\t 3 ", true, 3.0 },
        { "infinite (the caller decides)", u"inf", true, INFINITY },
        { "empty", u"", false, 0.0 },
        { "a word", u"loud", false, 0.0 },
        { "more after it", u"0.5x", false, 0.0 },
        { "a tab after it", u"0.5\t", false, 0.0 },
        { "beyond ASCII", u"0.5\u00e9", false, 0.0 },
        { "a digit beyond ASCII", u"\uff11", false, 0.0 },
        { "too long", u"1" + std::u16string(80, u'0'), false, 0.0 },
    };
    for (const Case& row : table) {
        SCOPED_TRACE(row.what);
        // No row holds -7.0, so finding it afterwards shows that the output was not written.
        double value = -7.0;
        EXPECT_EQ(HostValueParts::numberOf(row.text.c_str(), value), row.taken);
        EXPECT_EQ(value, row.taken ? row.value : -7.0) << "a refused text leaves the number as it was";
    }
    double value = -7.0;
    EXPECT_FALSE(HostValueParts::numberOf(nullptr, value));
    // NaN equals nothing, itself included, so it cannot be a row of the table, which compares with
    // EXPECT_EQ.
    ASSERT_TRUE(HostValueParts::numberOf(u"nan", value));
    EXPECT_TRUE(std::isnan(value));
}

TEST(HostValueParts, TheTextIsCutToTheParameterBufferWithItsTerminator)
{
    // One unit longer than the buffer: the last x is a guard that an overrun would change.
    std::u16string buffer(IParameter::kTextUnits + 1, u'x');
    HostValueParts::writeText(std::string(300, '7'), buffer.data());
    EXPECT_EQ(buffer.find(u'\0'), std::size_t(IParameter::kTextUnits - 1));
    EXPECT_EQ(buffer.substr(0, IParameter::kTextUnits - 1), std::u16string(IParameter::kTextUnits - 1, u'7'));
    EXPECT_EQ(buffer[IParameter::kTextUnits], u'x') << "nothing written past the buffer";

    // Written over the long text, so it reads back as four characters only if writeText ends it.
    HostValueParts::writeText("0.50", buffer.data());
    EXPECT_EQ(std::u16string(buffer.c_str()), u"0.50");
    HostValueParts::writeText("0.50", nullptr); // no buffer: nothing written, no crash
}

} // namespace
