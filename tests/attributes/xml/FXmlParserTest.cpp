/*
 * Checks which callbacks the parser makes for a document, in which order, and with which error it
 * ends. Most documents stand in one table that is run with whole reads, with small reads and
 * unbuffered, and the recorded calls must be the same each time. The remaining tests cover
 * options, error texts, code pages and the file type, or derive a parser whose callbacks act on
 * the running parse: they start a nested one, pass over an element, stop or refuse. Those
 * overrides also call the recording base class, so the events still show the order of the calls.
 */
#include "attributes/xml/FXmlParser.h"

#include "core/base/OneTimeProcedure.h"
#include "files/paths/FFileType.h"

#include "tests/attributes/xml/RecordingXmlParser.h"
#include "tests/files/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestSupport::LimitedStream;
using TestSupport::RecordingXmlParser;
using Error = FXmlParser::Error;

namespace {

struct ParseCase {
    // Becomes part of the test's name, so it has to be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::string document;
    // Written in the notation of RecordingXmlParser. With an error expected, these are the calls
    // made before the parser gave up.
    std::vector<std::string> events;
    Error error;
};

struct ParseResult {
    bool parsed;
    Error error;
    std::vector<std::string> events;
};

// Runs one document through a new stream and parser and copies the results out, as both are gone
// on return. A readLimit of INT32_MAX leaves reads practically unlimited.
ParseResult parseWith(
    const std::string& document, std::int32_t readLimit, FXmlParser::Buffering buffering, std::int32_t options = 0)
{
    LimitedStream stream;
    TestSupport::fillStream(stream, document);
    stream.limitReadsTo(readLimit);
    RecordingXmlParser parser(&stream, buffering);
    // Set before parsing starts, so that the options hold from the first byte on.
    parser.setOptions(options);
    const bool parsed = parser.parse(nullptr);
    return { parsed, parser.getError(), parser.events };
}

// Elements still open at the end are no error, but text broken off inside an element is, and that
// text is not delivered. An end tag needs only to begin with the open name: </ab> closes a and is
// reported as </a>. The zero byte ends the input, and its document needs the explicit length 12,
// because the string would otherwise stop at that byte. References with an unknown name or a
// number such as 0 or 256 stay as written, while &eacute; becomes 0x8E by default.
const std::vector<ParseCase> kCases = {
    { "EmptyElement", R"(<a b="1"/>)", { "<a b=1/>" }, Error::None },
    { "MarkupInsideTextIsText", "<a>x<b/>y</a>", { "<a>", "'x<b/>y'", "'|", "</a>" }, Error::None },
    { "ElementAfterBlanksIsAnElement", "<a> <b/></a>", { "<a>", "<b/>", "</a>" }, Error::None },
    { "EndTagMatchedByPrefix", "<a></ab>", { "<a>", "</a>" }, Error::None },
    { "EndTagOfAnotherElement", "<a></b>", { "<a>" }, Error::Malformed },
    { "EndTagWithoutElement", "</a>", {}, Error::Malformed },
    { "EndTagWithBlank", "<a></a >", { "<a>" }, Error::Malformed },
    { "OpenElementAtEnd", "<a><b>", { "<a>", "<b>" }, Error::None },
    { "EndInsideText", "<a>text", { "<a>" }, Error::UnexpectedEnd },
    { "ZeroByteInsideText", std::string("<a>te\0xt</a>", 12), { "<a>" }, Error::UnexpectedEnd },
    { "TextAfterTheRootEndsWithTheInput", "<a/>tail", { "<a/>", "'tail'", "'|" }, Error::None },
    { "EndInsideComment", "<a><!-- open", { "<a>" }, Error::UnexpectedEnd },
    { "EndInsideCommentStart", "<!-", {}, Error::UnexpectedEnd },
    { "EndInsideCData", "<a><![CDATA[ x ]]", { "<a>" }, Error::UnexpectedEnd },
    { "EndInsideDocType", R"(<!DOCTYPE a [ <!ENTITY x ">"> )", {}, Error::UnexpectedEnd },
    { "EndInsideTag", "<a b=\"1\"", {}, Error::Malformed },
    { "CommentsNest", "<a><!-- x <!-- y --> z --><b/></a>", { "<a>", "<b/>", "</a>" }, Error::None },
    { "NestedCommentNeedsItsOwnEnd", "<!-- x <!-- y --> <a/>", {}, Error::UnexpectedEnd },
    { "HyphensInsideComment", "<!-- a -- b --- c ---><a/>", { "<a/>" }, Error::None },
    { "CDataDeliversNothing", "<a><![CDATA[<b>text</b>]]></a>", { "<a>", "</a>" }, Error::None },
    { "DocTypeSubsetWithQuotedBracket", R"(<!DOCTYPE a [ <!ENTITY x "]>"> ]><a/>)", { "<a/>" }, Error::None },
    { "SingleQuotes", R"(<a b='x"y' c="p'q"/>)", { R"(<a b=x"y c=p'q/>)" }, Error::None },
    { "BlanksAroundEquals", "<a b = \"1\"\r\n c=\"2\"/>", { "<a b=1 c=2/>" }, Error::None },
    { "ValueReferences", R"(<a v="&lt;&#x41;&eacute;"/>)", { "<a v=<A\\x8E/>" }, Error::None },
    { "UnknownReferencesStay", R"(<a v="&bogus;&#0;&#256;&#99999999999;"/>)",
        { "<a v=&bogus;&#0;&#256;&#99999999999;/>" }, Error::None },
    { "AttributeWithoutEquals", "<a b/>", {}, Error::Malformed },
    { "AttributeWithoutQuote", "<a b=1/>", {}, Error::Malformed },
    { "SlashNotClosingTag", "<a / >", {}, Error::Malformed },
    { "EmptyElementName", "<>", {}, Error::Malformed },
    { "BangWithoutComment", "<!x>", {}, Error::Malformed },
    { "ProcessingInstructionIsPassed", R"(<?xml version="1.0"?><a/>)", { "<a/>" }, Error::None },
    { "ProcessingInstructionOverTwoLines", "<?xml version=\"1.0\"\n encoding=\"utf-8\"?>", {}, Error::Malformed },
    { "TextRunsAtTopLevel", "x<a/>", { "'x'", "'|", "<a/>" }, Error::None },
    { "StartTagInsideTextIsText", "<a>1<b>2</a>", { "<a>", "'1<b>2'", "'|", "</a>" }, Error::None },
};

class FXmlParserCases : public testing::TestWithParam<ParseCase> { };

TEST_P(FXmlParserCases, GivesTheCallsAndTheError)
{
    const ParseCase& parseCase = GetParam();
    const ParseResult result = parseWith(parseCase.document, INT32_MAX, FXmlParser::Buffering::Buffered);
    EXPECT_EQ(result.events, parseCase.events);
    EXPECT_EQ(result.error, parseCase.error);
    // The return value and the error must agree: true goes with None and false with any other
    // error.
    EXPECT_EQ(result.parsed, parseCase.error == Error::None);
}

// The stream may hand the bytes over in any pieces, and unbuffered reading takes one at a time:
// the calls must not change.
TEST_P(FXmlParserCases, GivesTheSameCallsWhateverPiecesTheStreamReads)
{
    const ParseCase& parseCase = GetParam();
    // Small limits put the borders between reads inside names, quotes and markers. With 5, <a
    // b="1"/> splits after the equals sign, so the value's opening quote comes with the next read.
    for (std::int32_t limit : { 1, 2, 3, 5, 7, 13 }) {
        SCOPED_TRACE(limit);
        const ParseResult result = parseWith(parseCase.document, limit, FXmlParser::Buffering::Buffered);
        EXPECT_EQ(result.events, parseCase.events);
        EXPECT_EQ(result.error, parseCase.error);
    }
    // Here the parser itself reads byte by byte, so the stream needs no limit.
    const ParseResult unbuffered = parseWith(parseCase.document, INT32_MAX, FXmlParser::Buffering::Unbuffered);
    EXPECT_EQ(unbuffered.events, parseCase.events);
    EXPECT_EQ(unbuffered.error, parseCase.error);
}

// The generator names each test after its case instead of its index, so a failure points at the
// row.
INSTANTIATE_TEST_SUITE_P(Documents, FXmlParserCases, testing::ValuesIn(kCases),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(FXmlParser, EmptyElementLeavesNoElementOpen)
{
    LimitedStream stream;
    TestSupport::fillStream(stream, R"(<a b="1"/>)");
    RecordingXmlParser parser(&stream);
    ASSERT_TRUE(parser.parse(nullptr));
    // An empty name means that no element is open. An empty element has no end tag that could
    // close it later, so it must not remain as the current one.
    EXPECT_STREQ(parser.getCurrentElement(), "");
}

TEST(FXmlParser, ErrorTextsAndLine)
{
    const std::vector<std::pair<Error, std::u16string>> texts = {
        { Error::None, u"" },
        { Error::Malformed, u"Xml data malformed!" },
        { Error::Refused, u"Unexpected tag or invalid attributes!" },
        { Error::UnexpectedEnd, u"Unexpected end of file!" },
        { Error::NotEnoughAttributes, u"Not enough actual attributes in tag!" },
        { Error::UnexpectedTag, u"Unexpected Tag!" },
    };
    for (const auto& [error, text] : texts) {
        String errorText = FXmlParser::errorText(error);
        EXPECT_EQ(std::u16string(errorText.text16()), text);
    }

    LimitedStream stream;
    TestSupport::fillStream(stream, "<a>\r\n<!-- one\ntwo -->\r\n\n<b></c>");
    RecordingXmlParser parser(&stream);
    EXPECT_FALSE(parser.parse(nullptr));
    String errorText = parser.getErrorText();
    EXPECT_EQ(std::u16string(errorText.text16()), u"Xml data malformed!");
    String line = parser.getLineText();
    EXPECT_EQ(std::u16string(line.text16()), u"Line 5");
}

TEST(FXmlParser, EncodingDeclarationChoosesUtf8)
{
    // Only the lower-case spelling utf-8 selects UTF8. The upper-case one, a missing encoding and
    // a bare declaration all leave the code page at System, and none of them is an error.
    const std::vector<std::pair<std::string, CodePage>> declarations = {
        { R"(<?xml version="1.0" encoding="utf-8"?>)", CodePage::UTF8 },
        { R"(<?xml version="1.0" encoding="UTF-8"?>)", CodePage::System },
        { R"(<?xml version="1.0"?>)", CodePage::System },
        { R"(<?xml?>)", CodePage::System },
    };
    for (const auto& [declaration, codePage] : declarations) {
        LimitedStream stream;
        TestSupport::fillStream(stream, declaration + "<a/>");
        RecordingXmlParser parser(&stream);
        EXPECT_TRUE(parser.parse(nullptr)) << declaration;
        EXPECT_EQ(parser.getCodePage(), codePage) << declaration;
        EXPECT_EQ(parser.events, std::vector<std::string> { "<a/>" }) << declaration;
    }
}

TEST(FXmlParser, OptionsChangeWhatIsDelivered)
{
    struct OptionCase {
        std::int32_t options;
        std::string document;
        std::vector<std::string> events;
    };
    // An escaped quote doesn't end the value, and its backslash stays in it, shown as \x5C.
    // Delivered comments lose their hyphens, their < signs and the markers of nested comments.
    // With kNestedCommentEndsDelivery an inner start closes the outer piece as final, and a single
    // end marker then ends both. A value turns wide only where it needs to: &lt; alone stays
    // narrow under kWideValues. Without kStopAtRootEnd a second root element is read as well.
    const std::vector<OptionCase> cases = {
        { FXmlParser::kPreserveWhitespace, "<a> x</a>", { "<a>", "' x'", "'|", "</a>" } },
        { 0, "<a> x</a>", { "<a>", "'x'", "'|", "</a>" } },
        { FXmlParser::kPreserveWhitespace, "<a  b=\"1\"\t/>", { "<a b=1/>" } },
        { FXmlParser::kBackslashEscapes, R"(<a b="x\"y"/>)", { R"(<a b=x\x5C"y/>)" } },
        { FXmlParser::kLatin1References, R"(<a v="&eacute;&Agrave;&nbsp;"/>)", { "<a v=\\xE9\\xC0\\xA0/>" } },
        { 0, R"(<a v="&Agrave;&nbsp;"/>)", { "<a v=\\xCB\\xFF/>" } },
        { FXmlParser::kWideValues, R"(<a v="&eacute;" w="&lt;"/>)", { "<a v=(wide) w=</>" } },
        { FXmlParser::kDeliverComments, "<!-- a-b <c> --><a/>", { "!! ab c> ", "<a/>" } },
        { FXmlParser::kDeliverComments, "<!-- x <!-- y --> z --><a/>", { "!! x  y  z ", "<a/>" } },
        { FXmlParser::kDeliverComments | FXmlParser::kNestedCommentEndsDelivery, "<!-- x <!-- y --><a/>",
            { "!! x ", "!! y ", "<a/>" } },
        { FXmlParser::kStopAtRootEnd, "<a></a><b/>", { "<a>", "</a>" } },
        { 0, "<a></a><b/>", { "<a>", "</a>", "<b/>" } },
    };
    for (const OptionCase& optionCase : cases) {
        SCOPED_TRACE(optionCase.document);
        // The option values are compared through the recorded calls alone, with unlimited buffered
        // reads, so a difference can come only from the options.
        const ParseResult result
            = parseWith(optionCase.document, INT32_MAX, FXmlParser::Buffering::Buffered, optionCase.options);
        EXPECT_TRUE(result.parsed);
        EXPECT_EQ(result.events, optionCase.events);
    }
}

TEST(FXmlParser, WideValueIsTheCharacterOfTheSystemCodePage)
{
    // The recording parser shows a wide value only as "(wide)", so this one keeps the characters
    // themselves.
    class WideValueParser : public RecordingXmlParser {
    public:
        using RecordingXmlParser::RecordingXmlParser;
        std::u16string value;
        bool startElement(const char* name, CmArray& attributes, bool isEmpty, void* userData) override
        {
            // Copied into a string of its own during the call, so the check after parsing doesn't
            // depend on the attribute. Reading index 0 relies on the document's single tag having
            // an attribute.
            value = static_cast<FXmlAttribute*>(attributes.at(0))->getValue().text16();
            return RecordingXmlParser::startElement(name, attributes, isEmpty, userData);
        }
    };
    LimitedStream stream;
    TestSupport::fillStream(stream, R"(<a v="x&eacute;"/>)");
    WideValueParser parser(&stream);
    parser.setOptions(FXmlParser::kWideValues);
    ASSERT_TRUE(parser.parse(nullptr));
    // The reference arrives as U+00E9 and not as the bare number 0x8E that a narrow value holds
    // for it.
    EXPECT_EQ(parser.value, u"x\u00E9");
}

TEST(FXmlParser, LongCommentArrivesInChunks)
{
    const std::string body(5000, 'c');
    LimitedStream stream;
    TestSupport::fillStream(stream, "<!--" + body + "--><a/>");
    RecordingXmlParser parser(&stream);
    parser.setOptions(FXmlParser::kDeliverComments);
    ASSERT_TRUE(parser.parse(nullptr));
    ASSERT_EQ(parser.events.size(), 3U);
    // The 5000 bytes arrive as 4094 + 906, and only the last piece is marked final. A receiver has
    // to join the pieces until then.
    EXPECT_EQ(parser.events[0], "!" + std::string(4094, 'c'));
    EXPECT_EQ(parser.events[1], "!!" + std::string(906, 'c'));
}

// A start-element callback may parse the element's content itself: the nested call returns right
// after that element's end tag, and the outer call goes on after it.
TEST(FXmlParser, NestedParseReturnsAfterTheElementsEndTag)
{
    // Both calls run on one parser and one stream, so the nested one takes <x/></inner> and leaves
    // <after/> for the outer one. Their events land in the same list.
    class NestingParser : public RecordingXmlParser {
    public:
        using RecordingXmlParser::RecordingXmlParser;
        std::vector<std::string> innerElements;
        bool startElement(const char* name, CmArray& attributes, bool isEmpty, void* userData) override
        {
            // Recorded before the nested call, or <inner> would be listed after its own content.
            static_cast<void>(RecordingXmlParser::startElement(name, attributes, isEmpty, userData));
            if (std::string(name) == "inner") {
                // The element is already open when its callback runs, which lets the nested call
                // find its end tag.
                innerElements.push_back(getCurrentElement());
                const bool parsed = parse(nullptr);
                innerElements.push_back(parsed ? "parsed" : "failed");
                // The nested call has closed the element, so the current one is its parent again.
                innerElements.push_back(getCurrentElement());
            }
            // Returning true lets the outer call go on. False would end it as refused.
            return true;
        }
    };
    LimitedStream stream;
    TestSupport::fillStream(stream, "<a><inner><x/></inner><after/></a>");
    NestingParser parser(&stream);
    ASSERT_TRUE(parser.parse(nullptr));
    EXPECT_EQ(parser.innerElements, (std::vector<std::string> { "inner", "parsed", "a" }));
    EXPECT_EQ(parser.events, (std::vector<std::string> { "<a>", "<inner>", "<x/>", "</inner>", "<after/>", "</a>" }));
}

TEST(FXmlParser, PassingOverAnElementTellsNoTextOrEnd)
{
    class SkippingParser : public RecordingXmlParser {
    public:
        using RecordingXmlParser::RecordingXmlParser;
        bool startElement(const char* name, CmArray& attributes, bool isEmpty, void* userData) override
        {
            static_cast<void>(RecordingXmlParser::startElement(name, attributes, isEmpty, userData));
            // Start tags inside the passed-over element still come to this callback, as <x> does
            // in the expected events. The check keeps such a tag from starting a second pass
            // within the first.
            if (std::string(name) == "skip" && !isPassingOver())
                return passOverElement();
            return true;
        }
    };
    LimitedStream stream;
    TestSupport::fillStream(stream, "<a><skip><x>more</x>text</skip><b/></a>");
    SkippingParser parser(&stream);
    ASSERT_TRUE(parser.parse(nullptr));
    // Missing are both texts and the end tags of x and skip. Normal delivery resumes with <b/>.
    EXPECT_EQ(parser.events, (std::vector<std::string> { "<a>", "<skip>", "<x>", "<b/>", "</a>" }));
}

TEST(FXmlParser, StopEndsThisAndEveryLaterParse)
{
    class StoppingParser : public RecordingXmlParser {
    public:
        using RecordingXmlParser::RecordingXmlParser;
        bool startElement(const char* name, CmArray& attributes, bool isEmpty, void* userData) override
        {
            // Stopping doesn't cut the callback short: the element is still recorded below, and
            // the parser halts once the callback has returned.
            if (std::string(name) == "stop")
                setStop();
            return RecordingXmlParser::startElement(name, attributes, isEmpty, userData);
        }
    };
    LimitedStream stream;
    TestSupport::fillStream(stream, "<a><stop/><b/></a>");
    StoppingParser parser(&stream);
    EXPECT_TRUE(parser.parse(nullptr));
    // The stop outlasts the call that it ended. A second call succeeds at once without reading on
    // to <b/>, so a parser can't be resumed this way.
    EXPECT_TRUE(parser.parse(nullptr));
    EXPECT_EQ(parser.events, (std::vector<std::string> { "<a>", "<stop/>" }));
}

TEST(FXmlParser, RefusingCallbackFailsWithRefused)
{
    class RefusingParser : public RecordingXmlParser {
    public:
        using RecordingXmlParser::RecordingXmlParser;
        bool startElement(const char* name, CmArray& attributes, bool isEmpty, void* userData) override
        {
            // The base class result is dropped because this class decides itself. Recording first
            // puts the refused element into the events.
            static_cast<void>(RecordingXmlParser::startElement(name, attributes, isEmpty, userData));
            return std::string(name) != "no";
        }
        bool endElement(const char* name, void* userData) override
        {
            static_cast<void>(RecordingXmlParser::endElement(name, userData));
            return std::string(name) != "refuse-end";
        }
    };
    // The first document is refused at a start tag, the second at an end tag. Both must lead to
    // the same error.
    for (const char* document : { "<a><no/><b/></a>", "<a><refuse-end></refuse-end><b/></a>" }) {
        LimitedStream stream;
        TestSupport::fillStream(stream, document);
        RefusingParser parser(&stream);
        EXPECT_FALSE(parser.parse(nullptr)) << document;
        EXPECT_EQ(parser.getError(), Error::Refused) << document;
        // Nothing after the refusal may be delivered. Taking the last event is possible because
        // <a> is recorded in both documents before anything is refused.
        EXPECT_NE(parser.events.back(), "<b/>") << document;
    }
}

TEST(FXmlParser, XmlFileTypeIsRegisteredAtStart)
{
    // The file type is set up by the init procedures, so they have to run before it is asked for.
    ASSERT_TRUE(runInitProcedures(0));
    const FFileType& type = FXmlParser::fileType();
    EXPECT_EQ(std::u16string(String(type.getName()).text16()), u"XML File");
    EXPECT_EQ(type.getMacType(), 0U);
    EXPECT_EQ(std::u16string(String(type.getDosExtension()).text16()), u"xml");
    EXPECT_EQ(std::u16string(String(type.getUnixExtension()).text16()), u"xml");
    EXPECT_EQ(std::u16string(String(type.getMimeType()).text16()), u"text/xml");
    EXPECT_TRUE(String(type.getTypeIdentifier()).isEmpty());
    // The lookup accepts the MIME type too. Comparing addresses makes sure that it gives the
    // registered object and not an equal one.
    EXPECT_EQ(FFileType::findByExtension(u"text/xml"), &type);
}

TEST(FXmlParser, NullStreamReadsAsEmpty)
{
    // A parser without a stream behaves as with an empty document: success, no error and no calls.
    RecordingXmlParser parser(nullptr);
    EXPECT_TRUE(parser.parse(nullptr));
    EXPECT_TRUE(parser.events.empty());
}

} // namespace
