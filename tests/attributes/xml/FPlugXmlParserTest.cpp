/*
 * Drives an XML parser through its component interface: open binds a stream and a handler, and
 * parse then pushes the elements and texts to that handler. The recording handler turns each call
 * into a short string, so the content and order of a whole parse are compared as one list. Further
 * tests cover the results of open and parse, stopping from inside a callback, the position of the
 * stream afterwards and creation through the class registry.
 */
#include "attributes/xml/FPlugXmlParser.h"

#include "attributes/xml/IXmlParserHandler.h"
#include "attributes/xml/IXmlWriter.h"
#include "core/base/ClassFactory.h"
#include "tests/files/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestSupport::LimitedStream;

namespace {

// Writes an element as its tag with the attribute values unquoted, ends it with "/>" when the
// parser calls it empty, and adds "+" when user data came along. A text stands between single
// quotes, which keeps an empty one visible.
class RecordingHandler : public IXmlParserHandler {
public:
    std::vector<std::string> events;
    // Empty by default, which equals no element name, so the parse runs through.
    std::string stopAt;
    std::int32_t stopMode = 0;

    bool startElement(IXmlParser2* parser, const char* name, std::int32_t count, const char* const* names,
        const char* const* values, std::int32_t isEmpty, void* userData) override
    {
        std::string event = std::string("<") + name;
        for (std::int32_t i = 0; i < count; ++i)
            event += std::string(" ") + names[i] + "=" + values[i];
        events.push_back(event + (isEmpty ? "/>" : ">") + (userData ? "+" : ""));
        // The event is already recorded, so the element that triggers the stop is the last one in
        // the list.
        if (stopAt == name) {
            EXPECT_EQ(parser->stop(stopMode), 0);
        }
        // True even after a stop, so a failed parse is the work of stop and not of this result.
        return true;
    }
    bool endElement(IXmlParser2* /*parser*/, const char* name, void* /*userData*/) override
    {
        events.push_back(std::string("</") + name + ">");
        return true;
    }
    void text(IXmlParser2* /*parser*/, const char* text, std::int32_t length, void* /*userData*/) override
    {
        // The text is taken by its length and not up to a zero.
        events.push_back("'" + std::string(text, std::size_t(length)) + "'");
    }
};

// A component's own stream: an IBStream with no object of this system behind it.
class ForeignStream : public IBStream {
public:
    // Answers for its two interfaces and nothing else, so a query for one of this system's own
    // types finds nothing.
    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IBStream::iid)) {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    std::uint32_t addRef() override { return 1; }
    std::uint32_t release() override { return 1; }
    // The test just offers this stream to open, so reading, writing and seeking have no need to
    // succeed.
    ResultCode read(void*, std::int32_t, std::int32_t*) override { return kResultFalse; }
    ResultCode write(const void*, std::int32_t, std::int32_t*) override { return kResultFalse; }
    ResultCode seek(std::int64_t, std::int32_t, std::int64_t*) override { return kResultFalse; }
    ResultCode tell(std::int64_t*) override { return kResultFalse; }
};

// Builds an empty element with numbered attributes; a count of 2 gives n0="0" and n1="1". The
// names differ because XML forbids the same attribute twice in a tag.
std::string tagWithAttributes(std::int32_t count)
{
    std::string tag = "<a";
    for (std::int32_t i = 0; i < count; ++i)
        tag += " n" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return tag + "/>";
}

TEST(FPlugXmlParser, ForwardsStartEndAndTextButNotComments)
{
    LimitedStream stream;
    TestSupport::fillStream(stream, R"(<a x="&lt;1"><!-- c -->t</a>)");
    auto parser = makeObject<FPlugXmlParser>();
    RecordingHandler handler;
    ASSERT_EQ(parser->open(&stream, &handler), IXmlParser::kOpened);
    int userData = 0;
    EXPECT_EQ(parser->parse(&userData), 0);
    // The value of x arrives with its entity resolved, and "+" shows that the user data was passed
    // on. An empty text call comes before the end tag, so a handler has to cope with a length of
    // 0.
    EXPECT_EQ(handler.events, (std::vector<std::string> { "<a x=<1>+", "'t'", "''", "</a>" }));
}

TEST(FPlugXmlParser, HandlerTakesAtMostFiftyAttributes)
{
    for (std::int32_t count : { 50, 51 }) {
        LimitedStream stream;
        TestSupport::fillStream(stream, tagWithAttributes(count));
        auto parser = makeObject<FPlugXmlParser>();
        RecordingHandler handler;
        ASSERT_EQ(parser->open(&stream, &handler), IXmlParser::kOpened);
        EXPECT_EQ(parser->parse(nullptr), count == 50 ? 0 : 1);
        // With 51 attributes the element is withheld altogether; the handler doesn't get a
        // shortened list of 50.
        EXPECT_EQ(handler.events.size(), count == 50 ? 1U : 0U);
        EXPECT_EQ(parser->getError(), count == 50 ? FXmlParser::Error::None : FXmlParser::Error::Refused);
    }
}

TEST(FPlugXmlParser, OpenAndParseResults)
{
    auto parser = makeObject<FPlugXmlParser>();
    EXPECT_EQ(parser->parse(nullptr), IXmlParser::kNoHandler);
    EXPECT_EQ(parser->stop(1), IXmlParser::kNoHandler);

    RecordingHandler handler;
    // The handler is kept even though the stream is refused, so the next open fails for a
    // different reason. A parser can't be opened again after that, and the cases below each start
    // with a new one.
    EXPECT_EQ(parser->open(nullptr, &handler), IXmlParser::kNotAStream);
    EXPECT_EQ(parser->open(nullptr, &handler), IXmlParser::kHandlerAlreadySet);

    ForeignStream foreign;
    auto second = makeObject<FPlugXmlParser>();
    EXPECT_EQ(second->open(&foreign, &handler), IXmlParser::kNotAStream);

    LimitedStream stream;
    TestSupport::fillStream(stream, "<a/>");
    auto third = makeObject<FPlugXmlParser>();
    EXPECT_EQ(third->open(&stream, &handler), IXmlParser::kOpened);
    EXPECT_EQ(third->parse(nullptr), 0);
    EXPECT_EQ(handler.events, std::vector<std::string> { "<a/>" });
}

TEST(FPlugXmlParser, StopFromTheHandlerFailsTheParse)
{
    // Both modes end the parse after "b", with "c" never reported and the same result of 1. What
    // differs is the error left behind: Refused for mode 1, Malformed for mode 0.
    for (std::int32_t mode : { 1, 0 }) {
        LimitedStream stream;
        TestSupport::fillStream(stream, "<a><b/><c/></a>");
        auto parser = makeObject<FPlugXmlParser>();
        RecordingHandler handler;
        handler.stopAt = "b";
        handler.stopMode = mode;
        ASSERT_EQ(parser->open(&stream, &handler), IXmlParser::kOpened);
        EXPECT_EQ(parser->parse(nullptr), 1);
        EXPECT_EQ(parser->getError(), mode == 1 ? FXmlParser::Error::Refused : FXmlParser::Error::Malformed);
        EXPECT_EQ(handler.events, (std::vector<std::string> { "<a>", "<b/>" }));
    }
}

// After the root element the stream stands on the byte after its end tag, whatever the parser
// had read ahead.
TEST(FPlugXmlParser, StopAtRootEndAndSyncStream)
{
    LimitedStream stream;
    const std::string document = "<a><b>x</b></a>";
    TestSupport::fillStream(stream, document + "TRAILING BYTES");
    auto parser = makeObject<FPlugXmlParser>();
    RecordingHandler handler;
    ASSERT_EQ(parser->open(&stream, &handler), IXmlParser::kOpened);
    // Has to be set before the parse. Bytes after the root element are not well-formed XML, so a
    // parser that read on would fail on them.
    parser->setStopAtRootEnd();
    EXPECT_EQ(parser->parse(nullptr), 0);
    EXPECT_EQ(handler.events.back(), "</a>");
    EXPECT_EQ(parser->syncStream(), 0);
    // The document is 15 bytes long, so the stream stands at 15 and the next read begins with the
    // trailing bytes.
    EXPECT_EQ(stream.tell(), std::int64_t(document.size()));
    EXPECT_EQ(TestSupport::readAll(stream), "TRAILING BYTES");
}

TEST(FPlugXmlParser, PreserveWhitespaceAndCurrentElement)
{
    class ElementHandler : public RecordingHandler {
    public:
        std::string current;
        void text(IXmlParser2* parser, const char* text, std::int32_t length, void* userData) override
        {
            String name;
            // Asked from inside the callback, while the element that holds the text is still open.
            EXPECT_EQ(parser->getCurrentElement(name), 0);
            // Overwritten by each text call, so the value checked at the end comes from the last
            // one, the empty text before the end tag.
            current = name.text8();
            RecordingHandler::text(parser, text, length, userData);
        }
    };
    LimitedStream stream;
    TestSupport::fillStream(stream, "<a>  x</a>");
    auto parser = makeObject<FPlugXmlParser>();
    ElementHandler handler;
    ASSERT_EQ(parser->open(&stream, &handler), IXmlParser::kOpened);
    parser->setPreserveWhitespace(true);
    EXPECT_EQ(parser->parse(nullptr), 0);
    // The two leading spaces stay part of the text because white space was set to be kept before
    // the parse began.
    EXPECT_EQ(handler.events, (std::vector<std::string> { "<a>", "'  x'", "''", "</a>" }));
    EXPECT_EQ(handler.current, "a");
}

TEST(FPlugXmlParser, CreatedByEitherClassIdAndAnswersBothInterfaces)
{
    ClassFactory* factory = ClassFactory::instance(true);
    ASSERT_NE(factory, nullptr);
    // The stream and the parser are made anew for each id, because a parse uses up the stream and
    // a parser keeps its handler.
    for (const FUID& id : { IXmlParser::iid, IXmlParser2::iid }) {
        LimitedStream stream;
        TestSupport::fillStream(stream, "<a/>");
        IPtr<FUnknown> created = factory->createByClassId(id);
        ASSERT_TRUE(created);
        auto parser = queryAs<IXmlParser2>(created.get());
        ASSERT_TRUE(parser);
        EXPECT_TRUE(queryAs<IXmlParser>(created.get()));
        // An interface the parser doesn't offer, which shows that the two queries above can fail.
        EXPECT_FALSE(queryAs<IXmlWriter>(created.get()));
        RecordingHandler handler;
        ASSERT_EQ(parser->open(&stream, &handler), IXmlParser::kOpened);
        EXPECT_EQ(parser->parse(nullptr), 0);
        EXPECT_EQ(handler.events, std::vector<std::string> { "<a/>" });
    }
}

} // namespace
