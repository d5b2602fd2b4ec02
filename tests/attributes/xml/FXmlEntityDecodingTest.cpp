/*
 * Checks the two static text helpers of FXmlParser, decodeEntities and normalizeText, against
 * tables of input and expected output. The first works in place on a terminated buffer and reports
 * whether non-ASCII bytes came up, while the second writes to a separate buffer whose first byte
 * carries the options. Both leave unknown or broken references as they stand.
 */
#include "attributes/xml/FXmlParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// With latin1 set, named references give Latin-1 bytes, otherwise Mac OS Roman ones: &eacute; is
// E9 or 8E. A numeric reference is the byte itself, so &#233; gives E9 without latin1 too.
struct DecodeCase {
    std::string text;
    bool latin1;
    std::string decoded;
    bool nonAscii;
};

// Takes a copy because decoding rewrites the buffer. The string keeps its old size afterwards, so
// the result is built from c_str(), which ends at the new terminator.
std::string decode(std::string text, bool latin1, bool* nonAscii)
{
    EXPECT_TRUE(FXmlParser::decodeEntities(text.data(), nonAscii, latin1));
    return std::string(text.c_str());
}

TEST(FXmlEntityDecoding, ReplacesReferencesByBytes)
{
    // Decoded output is not scanned again, so &amp;lt; ends as &lt;. References to zero stay as
    // text, since a zero byte would end the string early.
    const std::vector<DecodeCase> cases = {
        { "&lt;&#x41;&eacute;", false, "<A\x8E", true },
        { "&lt;&#x41;&eacute;", true, "<A\xE9", true },
        { "&Agrave;", false, "\xCB", true },
        { "&Agrave;", true, "\xC0", true },
        { "&#233;", false, "\xE9", true },
        { "&#x7e;&#X7e;&#x7E;", false, "~&#X7e;~", false },
        { "a&amp;lt;b", false, "a&lt;b", false },
        { "&bogus; &AMP; &; &#; &#x;", false, "&bogus; &AMP; &; &#; &#x;", false },
        { "&#0;&#x0;&#x00;", false, "&#0;&#x0;&#x00;", false },
        // Numbers outside the byte range, however long, stay as they are.
        { "&#256;&#99999999999;&#xFFFFFFFFFFFF;&#-5;&#+65;", false, "&#256;&#99999999999;&#xFFFFFFFFFFFF;&#-5;&#+65;",
            false },
        { "&#255;", false, "\xFF", true },
        { "&nl;&cr;&dollar;", false, "\n\r$", false },
        { "no semicolon &amp", false, "no semicolon &amp", false },
        { "&amp &lt;", false, "&amp <", false },
        { "&&&&amp;", false, "&&&&", false },
        { "", false, "", false },
    };
    for (const DecodeCase& decodeCase : cases) {
        bool nonAscii = false;
        EXPECT_EQ(decode(decodeCase.text, decodeCase.latin1, &nonAscii), decodeCase.decoded) << decodeCase.text;
        EXPECT_EQ(nonAscii, decodeCase.nonAscii) << decodeCase.text;
    }
    // A null text counts as nothing to do, and the flag pointer may be null too.
    EXPECT_TRUE(FXmlParser::decodeEntities(nullptr, nullptr, false));
}

// A text of references and ampersands, far longer than any value, decodes in one pass.
TEST(FXmlEntityDecoding, TextFullOfAmpersandsSurvives)
{
    std::string text;
    std::string expected;
    for (int i = 0; i < 100000; ++i) {
        text += "&&amp;";
        expected += "&&";
    }
    // One semicolon after 100000 ampersands: searching for it anew from each ampersand would take
    // about five billion steps.
    text += std::string(100000, '&') + ";";
    expected += std::string(100000, '&') + ";";
    EXPECT_EQ(decode(text, false, nullptr), expected);
}

TEST(FXmlEntityDecoding, NormalizeText)
{
    struct NormalizeCase {
        std::uint8_t options;
        std::string text;
        std::string normalized;
    };
    // Blanks at the start and after a line end are dropped, and CR LF becomes one LF, or one blank
    // with kLineEndsAsBlanks. References are decoded only on request.
    const std::vector<NormalizeCase> cases = {
        { 0, "  a b\r\n\t c\n\nd", "a b\nc\nd" },
        { FXmlParser::kLineEndsAsBlanks, "a\r\n  b\rc", "a b c" },
        { 0, "a\n\r\n b", "a\n\nb" },
        { FXmlParser::kDecodeReferences, "&lt;x&gt; &eacute; &bogus; &#0; &toolongname1;",
            "<x> \x8E &bogus; &#0; &toolongname1;" },
        { FXmlParser::kDecodeReferences, "&lt x;", "&lt x;" },
        { 0, "&lt;", "&lt;" },
        { 0, "", "" },
    };
    for (const NormalizeCase& normalizeCase : cases) {
        // One byte more than the text: out[0] holds the options and must come back unchanged, the
        // result starts at out[1], and the returned count leaves the option byte out.
        std::vector<char> out(normalizeCase.text.size() + 1, 0);
        out[0] = static_cast<char>(normalizeCase.options);
        const std::int32_t count = FXmlParser::normalizeText(
            out.data(), normalizeCase.text.data(), static_cast<std::int32_t>(normalizeCase.text.size()));
        EXPECT_EQ(std::string(out.data() + 1, std::size_t(count)), normalizeCase.normalized) << normalizeCase.text;
        EXPECT_EQ(out[0], static_cast<char>(normalizeCase.options));
    }
}

} // namespace
