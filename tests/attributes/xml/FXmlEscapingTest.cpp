/*
 * Checks how FXmlWriter escapes 8-bit and UTF-16 text into a Buffer, and that the parser undoes
 * the 8-bit form. The two helpers run one append on an empty buffer and return its bytes, so the
 * tables can compare plain strings. The last test ties both sides together by sending byte values
 * through the writer and back through decodeEntities.
 */
#include "attributes/xml/FXmlWriter.h"

#include "attributes/xml/FXmlParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The string is built from the buffer's fill size, so a stray terminator or leftover byte would
// show up in the comparison.
std::string escaped(const char* text, FXmlWriter::EscapeMode mode)
{
    Buffer buffer;
    EXPECT_TRUE(FXmlWriter::appendEscaped(buffer, text, mode));
    return std::string(reinterpret_cast<const char*>(buffer.data()), buffer.fillSize());
}

std::string escapedUtf8(const char16_t* text)
{
    Buffer buffer;
    EXPECT_TRUE(FXmlWriter::appendEscapedUtf8(buffer, text));
    return std::string(reinterpret_cast<const char*>(buffer.data()), buffer.fillSize());
}

TEST(FXmlEscaping, EightBitModes)
{
    using Mode = FXmlWriter::EscapeMode;
    struct EscapeCase {
        const char* text;
        Mode mode;
        std::string expected;
    };
    // Markup mode replaces just &, <, > and the double quote and lets high bytes through, which
    // keeps UTF-8 intact. Entities mode also replaces line ends, some punctuation and high bytes.
    // The apostrophe stays in both.
    const std::vector<EscapeCase> cases = {
        { "\x24\x8E\xFF", Mode::Entities, "&dollar;&#x8e;&nbsp;" },
        { "\x24\x8E\xFF", Mode::Markup, "\x24\x8E\xFF" },
        { "a&b<c>d\"e'f", Mode::Entities, "a&amp;b&lt;c&gt;d&quot;e'f" },
        { "a&b<c>d\"e'f", Mode::Markup, "a&amp;b&lt;c&gt;d&quot;e'f" },
        { "^`\n\r\x80\xCA", Mode::Entities, "&circ;&grave;&nl;&cr;&#x80;&#xca;" },
        { "^`\n\r\xC3\xA9", Mode::Markup, "^`\n\r\xC3\xA9" },
        { "plain text", Mode::Entities, "plain text" },
        { "", Mode::Entities, "" },
    };
    for (const EscapeCase& escapeCase : cases)
        EXPECT_EQ(escaped(escapeCase.text, escapeCase.mode), escapeCase.expected) << escapeCase.text;

    // A null text fails and adds nothing. Later calls append to what is there, so "ab" and "<" end
    // as "ab&lt;" with no terminator between them.
    Buffer buffer;
    EXPECT_FALSE(FXmlWriter::appendEscaped(buffer, nullptr, Mode::Entities));
    EXPECT_TRUE(FXmlWriter::appendEscaped(buffer, "ab", Mode::Entities));
    EXPECT_TRUE(FXmlWriter::appendEscaped(buffer, "<", Mode::Entities));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), buffer.fillSize()), "ab&lt;");
}

TEST(FXmlEscaping, Utf16AsEscapedUtf8)
{
    EXPECT_EQ(escapedUtf8(u"a<\u00E9"), "a&lt;\xC3\xA9");
    EXPECT_EQ(escapedUtf8(u"&\"'>"), "&amp;&quot;'&gt;");
    // The first character is a surrogate pair in UTF-16 and has to come out as one four-byte
    // sequence, not as two of three bytes.
    EXPECT_EQ(escapedUtf8(u"\U0001F3B9\u20AC"), "\xF0\x9F\x8E\xB9\xE2\x82\xAC");
    EXPECT_EQ(escapedUtf8(u""), "");
    Buffer buffer;
    EXPECT_FALSE(FXmlWriter::appendEscapedUtf8(buffer, nullptr));
}

// Every byte but zero, escaped in the entity mode, comes back byte for byte from the tokenizer's
// Mac OS Roman column.
TEST(FXmlEscaping, EntityModeReadsBackByteForByte)
{
    std::string all;
    // Starts at 1 because a zero byte would end the C string passed to the writer.
    for (int byte = 1; byte < 256; ++byte)
        all += static_cast<char>(byte);
    std::string text = escaped(all.c_str(), FXmlWriter::EscapeMode::Entities);
    bool nonAscii = false;
    // The Latin-1 flag must be false here: 0xFF is written as &nbsp;, and it takes the Mac OS
    // Roman column to turn that name back into 0xFF.
    EXPECT_TRUE(FXmlParser::decodeEntities(text.data(), &nonAscii, false));
    EXPECT_EQ(std::string(text.c_str()), all);
    EXPECT_TRUE(nonAscii);
}

} // namespace
