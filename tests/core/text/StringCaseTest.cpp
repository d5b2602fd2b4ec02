/*
 * Exercises the case mapping and normalisation of String in both widths. Small tests pin down
 * single rules, and the conformance test reads the Unicode data file line by line, parses its
 * columns into UTF-16 and compares them with what normalize produces. The helpers build a String,
 * change it in place and return a copy of its 16-bit content.
 */
#include "core/text/String.h"

#include "tests/core/StringContents.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using TestSupport::narrowOf;
using TestSupport::wideOf;

namespace {

std::u16string lowered(const char16_t* text)
{
    String string(text);
    string.toLower();
    return std::u16string(wideOf(string));
}

std::u16string uppered(const char16_t* text)
{
    String string(text);
    string.toUpper();
    return std::u16string(wideOf(string));
}

// The length is passed explicitly, since a view need not end in a zero. A failed normalize is
// reported here, and the caller still gets the string's content to compare.
std::u16string normalized(std::u16string_view text, std::int32_t form)
{
    String string(text.data(), static_cast<std::int32_t>(text.size()));
    EXPECT_TRUE(string.normalize(form));
    return std::u16string(wideOf(string));
}

// One column of the conformance file: code points in hexadecimal, separated by blanks.
std::u16string parseCodePoints(const std::string& column)
{
    std::u16string text;
    std::istringstream words(column);
    for (std::string word; words >> word;) {
        std::uint32_t codePoint = 0;
        std::from_chars(word.data(), word.data() + word.size(), codePoint, 16);
        // Code points above the basic plane become a surrogate pair. For 0x10428 the offset is
        // 0x428: the upper bits give 0xD800 + 1 = 0xD801, the lower ten give 0xDC00 + 0x28 =
        // 0xDC28.
        if (codePoint >= 0x10000) {
            text.push_back(char16_t(0xD800 + ((codePoint - 0x10000) >> 10)));
            text.push_back(char16_t(0xDC00 + ((codePoint - 0x10000) & 0x3FF)));
        } else {
            text.push_back(char16_t(codePoint));
        }
    }
    return text;
}

// The five columns of a data line: source, NFC, NFD, NFKC, NFKD.
std::array<std::u16string, 5> parseLine(const std::string& line)
{
    std::array<std::u16string, 5> columns;
    std::istringstream fields(line);
    std::string field;
    for (std::u16string& column : columns) {
        // Reading stops after the fifth semicolon, so the remark that ends a data line is never
        // parsed.
        std::getline(fields, field, ';');
        column = parseCodePoints(field);
    }
    return columns;
}

} // namespace

TEST(StringCase, EightBitTextHasCaseInAsciiOnly)
{
    // The ASCII part is 22 characters long, which is where the substr calls below split the text.
    // The bytes from 0x80 to 0xFF follow; zero is not among them, so c_str() passes the whole
    // text.
    std::string bytes = "Hello, World! 09 az AZ";
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        bytes.push_back(static_cast<char>(byte));
    String upper(bytes.c_str()), lower(bytes.c_str());
    upper.toUpper();
    lower.toLower();
    EXPECT_EQ(narrowOf(upper).substr(0, 22), "HELLO, WORLD! 09 AZ AZ");
    EXPECT_EQ(narrowOf(lower).substr(0, 22), "hello, world! 09 az az");
    EXPECT_EQ(narrowOf(upper).substr(22), bytes.substr(22)) << "bytes above 0x7F have no case";
    EXPECT_EQ(narrowOf(lower).substr(22), bytes.substr(22));
}

TEST(StringCase, SixteenBitTextMapsFully)
{
    EXPECT_EQ(uppered(u"stra\u00DFe"), u"STRASSE") << "the string grows";
    EXPECT_EQ(lowered(u"\u00C4\u00D6\u00DC \u0416"), u"\u00E4\u00F6\u00FC \u0436");
    EXPECT_EQ(lowered(u"\u039F\u0394\u039F\u03A3"), u"\u03BF\u03B4\u03BF\u03C2") << "final sigma";
    EXPECT_EQ(uppered(u"\U00010428"), u"\U00010400") << "outside the basic plane";
    EXPECT_EQ(uppered(u"\u65E5\u672C"), u"\u65E5\u672C");

    String empty;
    empty.toUpper();
    EXPECT_EQ(empty.length(), 0);
    EXPECT_TRUE(empty.isWide());
}

TEST(StringCase, OneCharacterAtAnIndex)
{
    String narrow("abc");
    // The calls chain because each returns the string. Index 3 is the length and -1 lies before
    // the start: both are ignored.
    narrow.toUpperAt(1).toUpperAt(3).toUpperAt(-1);
    EXPECT_EQ(narrowOf(narrow), "aBc");
    narrow.toLowerAt(1);
    EXPECT_EQ(narrowOf(narrow), "abc");

    // The full upper case of U+00DF is "SS", two units, which cannot replace one character in
    // place; compare "STRASSE" in the test above.
    String wide(u"\u00E4\u00DF\u03C3");
    wide.toUpperAt(0).toUpperAt(1).toUpperAt(2);
    EXPECT_EQ(wideOf(wide), u"\u00C4\u00DF\u03A3") << "a mapping that would lengthen leaves the character";
    wide.toLowerAt(2);
    EXPECT_EQ(wideOf(wide), u"\u00C4\u00DF\u03C3");

    String empty;
    empty.toUpperAt(0);
    // An index call on an empty string does not allocate a buffer.
    EXPECT_EQ(empty.rawBuffer(), nullptr);
}

TEST(StringCase, NormalisationForms)
{
    // The ligature U+FB01 has just a compatibility mapping, so forms 0 and 1 keep it and forms 2
    // and 3 turn it into "fi". The accented letters show composing against decomposing.
    const std::u16string composed = u"\u00E9t\u00E9 \uFB01";
    const std::u16string decomposed = u"e\u0301te\u0301 \uFB01";
    EXPECT_EQ(normalized(decomposed, 0), composed);
    EXPECT_EQ(normalized(composed, 1), decomposed);
    EXPECT_EQ(normalized(decomposed, 2), u"\u00E9t\u00E9 fi");
    EXPECT_EQ(normalized(composed, 3), u"e\u0301te\u0301 fi");
    EXPECT_EQ(normalized(composed, 7), decomposed) << "any other form is NFD";

    String narrow("e\xC3\xA9");
    EXPECT_FALSE(narrow.normalize(0));
    EXPECT_EQ(narrowOf(narrow), "e\xC3\xA9") << "8-bit text is left alone";
    String empty;
    EXPECT_TRUE(empty.normalize(0));
}

TEST(StringCase, NormalisationConformance)
{
    std::ifstream data(NORMALIZATION_TEST_DATA);
    ASSERT_TRUE(data.is_open()) << NORMALIZATION_TEST_DATA << ": install unicode-data (scripts/setup.sh)";
    int lines = 0, failures = 0;
    for (std::string line; std::getline(data, line);) {
        // Skips blank lines, remarks and the part headings that begin with '@'.
        if (line.empty() || line[0] == '#' || line[0] == '@')
            continue;
        ++lines;
        const auto [source, nfc, nfd, nfkc, nfkd] = parseLine(line);
        // The columns are also fed back in as input: normalising a text that is already normalised
        // must not change it, and the canonical columns must lead to the same compatibility forms
        // as the source.
        const bool conforms = normalized(source, 0) == nfc && normalized(nfc, 0) == nfc && normalized(nfd, 0) == nfc
            && normalized(nfkc, 0) == nfkc && normalized(nfkd, 0) == nfkc && normalized(source, 1) == nfd
            && normalized(nfc, 1) == nfd && normalized(nfd, 1) == nfd && normalized(nfkc, 1) == nfkd
            && normalized(nfkd, 1) == nfkd && normalized(source, 2) == nfkc && normalized(nfc, 2) == nfkc
            && normalized(nfd, 2) == nfkc && normalized(nfkc, 2) == nfkc && normalized(nfkd, 2) == nfkc
            && normalized(source, 3) == nfkd && normalized(nfkd, 3) == nfkd;
        // The count goes up for each line that does not conform, but only the first ten are
        // printed. The total is checked after the loop.
        if (!conforms && ++failures <= 10)
            ADD_FAILURE() << "line: " << line;
    }
    // Guards against a short or wrongly read file, which would otherwise pass with zero failures.
    EXPECT_GT(lines, 18000) << "the whole file was read";
    EXPECT_EQ(failures, 0);
}
