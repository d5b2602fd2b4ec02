#include "net/websocket/detail/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, AcceptsWellFormedAndRefusesMalformed)
{
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        { "", true },
        { "Hello", true },
        { "\xC3\xA9", true }, // U+00E9
        { "\xE2\x82\xAC", true }, // U+20AC
        { "\xF0\x9F\x8E\xB5", true }, // U+1F3B5
        { "\xF4\x8F\xBF\xBF", true }, // U+10FFFF, the last
        { "\xED\xA0\x80", true }, // a surrogate: accepted
        { "\xC0\x80", false }, // overlong U+0000
        { "\xE0\x80\xAF", false }, // overlong '/'
        { "\xF0\x80\x80\xAF", false }, // overlong '/'
        { "\xF4\x90\x80\x80", false }, // above U+10FFFF
        { "\x80", false }, // stray continuation byte
        { "\xF8\x88\x80\x80\x80", false }, // five-byte form
        { "\xE2\x82", false }, // cut short
        { std::string("\xC3\x00", 2), false }, // zero where a continuation belongs
        { "a\xC3(", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            Net::detail::isValidUtf8(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()), c.valid)
            << testing::PrintToString(c.bytes);
}

} // namespace
