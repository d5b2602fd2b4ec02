/*
 * Round-trips attribute sets through FXmlArchive on memory streams and pins the exact bytes
 * written, the values read back and the error reported for bad input. writeDocument turns a set
 * into document bytes, and readDocument parses such bytes into a fresh set, so nothing but the
 * string passes from one to the other. Both check the archive's result themselves, which lets a
 * test go straight to comparing contents. Tests that need the error code, the stream size or an
 * archive per table row build the stream and archive on the spot.
 */
#include "attributes/xml/FXmlArchive.h"

#include "attributes/FAttributes.h"
#include "attributes/FStringIDAttribute.h"
#include "attributes/lists/FFloatList.h"
#include "attributes/lists/FIntList.h"
#include "attributes/lists/FStringList.h"
#include "attributes/lists/FSubList.h"
#include "objects/CmString.h"
#include "tests/attributes/xml/XmlWellFormed.h"
#include "tests/files/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using TestSupport::expectWellFormed;

namespace {

// The check on the write is non-fatal: after a failed write the bytes that did reach the stream
// are still returned, so the caller's own comparison shows how far the output got.
std::string writeDocument(FAttributes& set, const char* root = "Settings")
{
    auto stream = makeObject<FMemoryStream>();
    FXmlArchive archive(*stream);
    EXPECT_TRUE(archive.writeAttributes(root, set));
    return TestSupport::contentOf(*stream);
}

// Hands back the set even when the read fails, so a caller passing expectRead as false can still
// look at what the failed read left in it. The archive's error text is added to the failure
// message.
IPtr<FAttributes> readDocument(const std::string& document, bool expectRead = true, const char* root = "Settings")
{
    auto stream = makeObject<FMemoryStream>();
    TestSupport::fillStream(*stream, document);
    auto set = makeObject<FAttributes>();
    FXmlArchive archive(*stream);
    EXPECT_EQ(archive.readAttributes(root, *set), expectRead) << String(archive.getErrorText()).text8();
    return set;
}

TEST(FXmlArchive, WritesTheDocumentByteForByte)
{
    auto set = makeObject<FAttributes>();
    EXPECT_TRUE(set->setInt("a", -5));
    EXPECT_TRUE(set->setFloat("b", 0.1));
    EXPECT_TRUE(set->setString("c", "x&y", true));
    const std::string document = writeDocument(*set);
    // Pins the layout: lines end in a lone carriage return, a nesting level adds three blanks, and
    // members come in the order they were set. The float is the double nearest to 0.1 written far
    // beyond 17 digits, so a shorter but equally exact spelling would still break this comparison.
    EXPECT_EQ(document,
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r"
        "<Settings>\r"
        "   <int name=\"a\" value=\"-5\"/>\r"
        "   <float name=\"b\" value=\"0.1000000000000000055511151231257827021181583404541\"/>\r"
        "   <string name=\"c\" value=\"x&amp;y\"/>\r"
        "</Settings>\r");
    expectWellFormed(document);
}

TEST(FXmlArchive, WritesNestedSetsListsAndBytesByteForByte)
{
    auto set = makeObject<FAttributes>();
    EXPECT_TRUE(set->setWideString("w", u"\u00E9<\U0001F3B9", true));
    auto nested = makeObject<FAttributes>();
    EXPECT_TRUE(nested->setInt("n", 1));
    EXPECT_TRUE(set->setObject("m", nested.take(), Ownership::Adopt));
    // Appending twice under one name builds a single list, which comes out below as one list
    // element with two items.
    EXPECT_TRUE(set->appendInt("i", 7));
    EXPECT_TRUE(set->appendInt("i", -8));
    EXPECT_TRUE(set->appendFloat("f", -0.0));
    EXPECT_TRUE(set->appendWideString("s", u"a\"b", true));
    auto item = makeObject<FAttributes>();
    EXPECT_TRUE(item->setString("t", "u", true));
    EXPECT_TRUE(set->appendAttributes("l", item.take()));
    std::vector<std::uint8_t> bytes(40);
    // The values wrap at 256: index 36 gives 252 (FC) and index 37 gives 259 - 256 = 3 (03). That
    // puts high and low bytes in the block, including ones whose hex form needs a leading zero.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    EXPECT_EQ(set->setBinary("b", bytes.data(), std::uint32_t(bytes.size()), true), kResultOk);
    // A list without items leaves no element in the document. Eight members are set, so seven come
    // back and "empty" is not among them.
    auto emptyList = makeObject<FIntList>();
    EXPECT_TRUE(set->setObject("empty", emptyList.take(), Ownership::Adopt));

    const std::string document = writeDocument(*set);
    // Details that are easy to lose: the wide string member is marked wide="true" while string
    // list items carry no such mark, negative zero keeps its sign, and binary data is upper-case
    // hex with 32 bytes to a row, so 40 bytes make one full row and one of eight.
    EXPECT_EQ(document,
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r"
        "<Settings>\r"
        "   <string name=\"w\" value=\"\xC3\xA9&lt;\xF0\x9F\x8E\xB9\" wide=\"true\"/>\r"
        "   <member name=\"m\">\r"
        "      <int name=\"n\" value=\"1\"/>\r"
        "   </member>\r"
        "   <list name=\"i\" type=\"int\">\r"
        "      <item value=\"7\"/>\r"
        "      <item value=\"-8\"/>\r"
        "   </list>\r"
        "   <list name=\"f\" type=\"float\">\r"
        "      <item value=\"-0\"/>\r"
        "   </list>\r"
        "   <list name=\"s\" type=\"string\">\r"
        "      <item value=\"a&quot;b\"/>\r"
        "   </list>\r"
        "   <list name=\"l\" type=\"list\">\r"
        "      <item>\r"
        "         <string name=\"t\" value=\"u\"/>\r"
        "      </item>\r"
        "   </list>\r"
        "   <bin name=\"b\">\r"
        "\t\t00070E151C232A31383F464D545B626970777E858C939AA1A8AFB6BDC4CBD2D9\r"
        "\t\tE0E7EEF5FC030A11\r"
        "   </bin>\r"
        "</Settings>\r");
    expectWellFormed(document);

    IPtr<FAttributes> read = readDocument(document);
    EXPECT_EQ(read->countAttributes(), 7);
    EXPECT_FALSE(read->contains("empty"));
    // Binary data comes back as a stream object. The class name in the request is what makes the
    // static_cast below valid, and the assertion stops the test before a null pointer is used.
    IPtr<CmObject> block = read->getObject("b", "FMemoryStream");
    ASSERT_TRUE(block);
    auto* stream = static_cast<FMemoryStream*>(block.get());
    // The stream has to stand at its start, or whoever reads the block next would miss its first
    // bytes.
    EXPECT_EQ(stream->tell(), 0);
    EXPECT_EQ(TestSupport::contentOf(*stream), std::string(bytes.begin(), bytes.end()));
}

// Every cut of a document before its root's end tag is a failure, never the part before the cut.
TEST(FXmlArchive, NoCutDocumentReadsAsSuccess)
{
    auto set = makeObject<FAttributes>();
    EXPECT_TRUE(set->setWideString("w", u"\u00E9<", true));
    auto nested = makeObject<FAttributes>();
    EXPECT_TRUE(nested->setInt("n", 1));
    EXPECT_TRUE(set->setObject("m", nested.take(), Ownership::Adopt));
    EXPECT_TRUE(set->appendInt("i", 7));
    EXPECT_TRUE(set->appendFloat("f", 0.5));
    EXPECT_TRUE(set->appendWideString("s", u"a", true));
    auto item = makeObject<FAttributes>();
    // 3000 bytes is more than the longest text that goes inline (2047 bytes, see the next test),
    // so cuts also fall inside a long text and not just inside tags and short values.
    const std::string longText(3000, 't');
    EXPECT_TRUE(item->setString("t", longText.c_str(), true));
    EXPECT_TRUE(set->appendAttributes("l", item.take()));
    const std::uint8_t bytes[] = { 1, 2, 3 };
    EXPECT_EQ(set->setBinary("b", bytes, 3, true), kResultOk);
    const std::string document = writeDocument(*set);
    // Index of the first byte after the root's end tag. The document closes with one carriage
    // return after that tag, so among the cuts below just the last, which drops that single byte,
    // may read as success.
    const std::size_t rootEnd = document.rfind("</Settings>") + std::strlen("</Settings>");
    // Length 0 is the empty stream, which has to fail as well. Stream, set and archive are new for
    // each cut, so no state from a shorter one can hide a failure.
    for (std::size_t length = 0; length < document.size(); ++length) {
        auto stream = makeObject<FMemoryStream>();
        TestSupport::fillStream(*stream, document.substr(0, length));
        auto read = makeObject<FAttributes>();
        FXmlArchive archive(*stream);
        EXPECT_EQ(archive.readAttributes("Settings", *read), length >= rootEnd) << "cut at byte " << length;
    }
    EXPECT_EQ(readDocument(document)->countAttributes(), 7);
}

// Up to the tokenizer's value limit a text goes inline; beyond, on a line of its own, and both
// read back with their blanks and line ends.
TEST(FXmlArchive, TextsInlineUpToTheReadersLimitThenOnTheirOwnLine)
{
    struct TextCase {
        std::u16string text;
        bool inlineValue;
    };
    const std::u16string leading = u"  \t lead\r\nline\n";
    // The limit counts UTF-8 bytes, not characters: 682 euro signs of three bytes plus one x make
    // 2047 and stay inline, while 683 euro signs make 2049 and do not. The two cases built on the
    // leading blanks check that tabs, blanks, CR LF and LF survive in both forms.
    const std::vector<TextCase> cases = {
        { std::u16string(2047, u'x'), true },
        { std::u16string(2048, u'x'), false },
        { std::u16string(682, u'\u20AC') + u"x", true }, // 2047 bytes of UTF-8
        { std::u16string(683, u'\u20AC'), false },
        { leading + std::u16string(5000, u'&'), false },
        { leading, true },
    };
    for (const TextCase& textCase : cases) {
        SCOPED_TRACE(textCase.text.size());
        auto set = makeObject<FAttributes>();
        EXPECT_TRUE(set->setWideString("t", textCase.text.c_str(), true));
        const std::string document = writeDocument(*set);
        // The value attribute directly after the name marks the inline form; a text on its own
        // line has no such attribute, so the search fails.
        EXPECT_EQ(document.find("<string name=\"t\" value=") != std::string::npos, textCase.inlineValue);
        IPtr<FAttributes> read = readDocument(document);
        const char16_t* text = read->getWideString("t");
        ASSERT_NE(text, nullptr);
        // Comparing inside EXPECT_TRUE keeps a failure message down to the text's length instead
        // of printing thousands of characters.
        EXPECT_TRUE(text == textCase.text) << textCase.text.size();
    }

    auto set = makeObject<FAttributes>();
    // Narrow strings get their own check of leading blanks, CR LF and length. The dollar sign is a
    // character that the writer's entity mode spells as a reference, so the text is much longer in
    // that form than in memory.
    const std::string eightBit = "  x\r\n" + std::string(3000, '$');
    EXPECT_TRUE(set->setString("e", eightBit.c_str(), true));
    IPtr<FAttributes> read = readDocument(writeDocument(*set));
    const char* text = read->getString("e");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), eightBit);
}

TEST(FXmlArchive, EightBitTextsComeBackAsAsciiOrAsTheSystemCodePage)
{
    auto set = makeObject<FAttributes>();
    EXPECT_TRUE(set->setString("ascii", "plain", true));
    EXPECT_TRUE(set->setString("roman", "caf\x8E", true));
    const std::string document = writeDocument(*set);
    // A bare 0x8E is not valid UTF-8, and the document declares UTF-8, so the byte has to go out
    // as a numeric reference.
    EXPECT_NE(document.find("value=\"caf&#x8e;\""), std::string::npos);
    IPtr<FAttributes> read = readDocument(document);
    String ascii;
    ASSERT_TRUE(read->getText("ascii", ascii));
    // Pure ASCII stays an 8-bit string. One byte above 0x7F is enough to make the text wide, with
    // 0x8E converted to U+00E9.
    EXPECT_FALSE(ascii.isWide());
    EXPECT_STREQ(ascii.text8(), "plain");
    String roman;
    ASSERT_TRUE(read->getText("roman", roman));
    EXPECT_TRUE(roman.isWide());
    EXPECT_EQ(std::u16string(roman.text16()), u"caf\u00E9");
}

TEST(FXmlArchive, ReadingFailures)
{
    struct FailureCase {
        std::string document;
        FXmlParser::Error error;
    };
    // The 100000 open elements are never closed, yet the table expects Malformed and not
    // UnexpectedEnd: the reader has to give up on the depth long before it reaches the end of the
    // data.
    std::string deep = "<Settings>";
    for (int i = 0; i < 100000; ++i)
        deep += "<member name=\"m\">";
    // Three kinds of failure are told apart: a wrong root or too much depth is Malformed,
    // well-formed XML with content the archive does not take is Refused, such as a list without a
    // name or an item with both value and text, and data that stops inside an open element is
    // UnexpectedEnd.
    const std::vector<FailureCase> cases = {
        { "<Other><int name=\"a\" value=\"1\"/></Other>", FXmlParser::Error::Malformed },
        { "<Settings><rootObjects/></Settings>", FXmlParser::Error::Refused },
        { "<Settings><root name=\"r\" ID=\"1\"/></Settings>", FXmlParser::Error::Refused },
        { "<Settings><list name=\"o\" type=\"obj\"><item value=\"1\">x</item></list></Settings>",
            FXmlParser::Error::Refused },
        { "<Settings><list name=\"i\" type=\"int\"><item value=\"1\">x</item></list></Settings>",
            FXmlParser::Error::Refused },
        { "<Settings><list type=\"int\"/></Settings>", FXmlParser::Error::Refused },
        { "<Settings><member name=\"m\"><int name=\"a\" value=\"1\"/>", FXmlParser::Error::UnexpectedEnd },
        { deep, FXmlParser::Error::Malformed },
    };
    for (const FailureCase& failure : cases) {
        auto stream = makeObject<FMemoryStream>();
        TestSupport::fillStream(*stream, failure.document);
        auto set = makeObject<FAttributes>();
        FXmlArchive archive(*stream);
        const bool read = archive.readAttributes("Settings", *set);
        EXPECT_EQ(read, failure.error == FXmlParser::Error::None) << failure.document.substr(0, 80);
        EXPECT_EQ(archive.getError(), failure.error) << failure.document.substr(0, 80);
    }

    auto stream = makeObject<FMemoryStream>();
    TestSupport::fillStream(*stream, "<Other/>");
    auto set = makeObject<FAttributes>();
    FXmlArchive archive(*stream);
    EXPECT_FALSE(archive.readAttributes("Settings", *set));
    EXPECT_EQ(std::u16string(String(archive.getErrorText()).text16()), u"Xml data malformed!");

    // A document without its root element is no settings file.
    EXPECT_EQ(readDocument("<?xml version=\"1.0\"?>\r", false)->countAttributes(), 0);
}

TEST(FXmlArchive, WritingFailures)
{
    // An object that stores nothing.
    auto withObject = makeObject<FAttributes>();
    EXPECT_TRUE(withObject->setObject("o", makeObject<CmObject>().get(), Ownership::Share));
    auto stream = makeObject<FMemoryStream>();
    FXmlArchive archive(*stream);
    EXPECT_FALSE(archive.writeAttributes("Settings", *withObject));

    auto plain = makeObject<FAttributes>();
    // Names that cannot stand as an XML element name. The stream size of 0 shows that the name is
    // checked before the XML declaration goes out, so a refused call leaves no partial document.
    for (const char* root : { "", "two words", "a>b", "a/b", "x&y", "q\"" }) {
        auto out = makeObject<FMemoryStream>();
        FXmlArchive rootArchive(*out);
        EXPECT_FALSE(rootArchive.writeAttributes(root, *plain)) << root;
        EXPECT_EQ(out->getSize(), 0) << root;
    }

    // As deep as the reader reads, and not one level more.
    for (const auto& [depth, written] : std::vector<std::pair<int, bool>> { { 63, true }, { 64, false } }) {
        // Builds a chain of sets, one inside the other, with the leaf in the innermost. A depth of
        // 63 means 63 member elements inside the root element, so 64 are open at once; a depth of
        // 64 means 65 and must be refused.
        auto root = makeObject<FAttributes>();
        FAttributes* level = root.get();
        for (int i = 0; i < depth; ++i) {
            auto nested = makeObject<FAttributes>();
            // The raw pointer is saved before take() hands the object over, because the next round
            // adds its set through it.
            FAttributes* next = nested.get();
            EXPECT_TRUE(level->setObject("m", nested.take(), Ownership::Adopt));
            level = next;
        }
        EXPECT_TRUE(level->setInt("leaf", 1));
        auto out = makeObject<FMemoryStream>();
        FXmlArchive deepArchive(*out);
        EXPECT_EQ(deepArchive.writeAttributes("Settings", *root), written) << depth;
        if (written) {
            IPtr<FAttributes> read = readDocument(TestSupport::contentOf(*out));
            FAttributes* found = read.get();
            // The walk ends at the first missing level, so a lost level shows up in the assertion
            // below and not as a null dereference.
            for (int i = 0; i < depth && found; ++i)
                found = found->getAttributes("m");
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->getIntValue("leaf"), 1);
        }
    }

    // The declaration line takes 39 bytes and the root's start tag with its line end 11, so a
    // limit of 50 is used up before the int element. The failed write must reach the caller as
    // false.
    TestSupport::LimitedStream full;
    full.limitSizeTo(50);
    auto small = makeObject<FAttributes>();
    EXPECT_TRUE(small->setInt("a", 1));
    FXmlArchive fullArchive(full);
    EXPECT_FALSE(fullArchive.writeAttributes("Settings", *small));
}

} // namespace
