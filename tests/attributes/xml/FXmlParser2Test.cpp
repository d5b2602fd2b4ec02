/*
 * Drives FXmlParser2, a wrapper around expat, over memory streams and checks what reaches the
 * handler, where the stream is left and which error text results. RecordingHandler turns callbacks
 * into lines of text that can be compared as a list, and parseText runs one document through a new
 * handler and parser and collects the outcome in Parsed. Tests that look at the stream, or use a
 * parser more than once, set these objects up themselves. A parser that has finished or failed
 * needs a reset before its next document, and a suspended one goes on with resume. The last test
 * covers the object stack of the XmlHandler base class.
 */
#include "attributes/xml/FXmlParser2.h"

#include "attributes/xml/XmlHandler.h"
#include "core/base/ClassFactory.h"
#include "core/text/StringObject.h"
#include "files/streams/FMemoryStream.h"
#include "objects/CmString.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Records every callback as a line of text; may stop or suspend the parse at an element.
class RecordingHandler : public XmlHandler {
public:
    enum class Action { None, Stop, Suspend };

    std::vector<std::string> events;
    // Name of the element at which the action is taken; with Action::None it has no effect.
    std::string actAt;
    Action action = Action::None;

    // The attributes come as name and value pointers in turn, ended by a null name, hence the step
    // of two. The event is stored before stop or suspend is called, so the element that triggers
    // the action is part of the record.
    void startElement(INewXmlParser* parser, const char* name, const char** attributes) override
    {
        std::string event = std::string("<") + name;
        for (; attributes[0]; attributes += 2)
            event += std::string(" ") + attributes[0] + "=" + attributes[1];
        events.push_back(event + ">");
        if (actAt == name && action == Action::Stop)
            parser->stop();
        if (actAt == name && action == Action::Suspend) {
            EXPECT_TRUE(parser->suspend());
        }
    }
    void endElement(INewXmlParser* /*parser*/, const char* name) override
    {
        events.push_back(std::string("</") + name + ">");
    }
    // expat may hand over one run of text in several pieces, for instance at a line end, a
    // reference or a block boundary. A piece that follows another is put in before the closing
    // quote, so 'ab' and then "c" become 'abc', and expected lists do not depend on where the text
    // was split. The text has no terminator, so the length must be used.
    void characterData(INewXmlParser* /*parser*/, const char* text, std::int32_t length) override
    {
        if (!events.empty() && events.back().starts_with("'"))
            events.back().insert(events.back().size() - 1, text, std::size_t(length));
        else
            events.push_back("'" + std::string(text, std::size_t(length)) + "'");
    }
    void comment(INewXmlParser* /*parser*/, const char* text) override
    {
        events.push_back(std::string("<!--") + text + "-->");
    }
};

// A memory stream that remembers how many bytes each read handed out.
class RecordingStream : public FMemoryStream {
public:
    using FMemoryStream::FMemoryStream;
    std::vector<std::int64_t> reads;

    // Stores what the read returned and not what was asked for, so a short last block and the
    // final read of 0 bytes can both be seen.
    std::int64_t readRaw(void* buffer, std::int32_t count) override
    {
        const std::int64_t read = FMemoryStream::readRaw(buffer, count);
        reads.push_back(read);
        return read;
    }
};

// The defaults describe a parse that did not succeed; errorText stays empty when the parser has no
// error to report.
struct Parsed {
    bool ok = false;
    std::vector<std::string> events;
    std::string errorText;
    std::int32_t line = 0;
};

// Takes the document by value because the stream is built on a non-const pointer to its bytes,
// which a const string or a literal would not give.
Parsed parseText(std::string document, RecordingHandler::Action action = RecordingHandler::Action::None,
    const std::string& actAt = {})
{
    auto handler = makeObject<RecordingHandler>();
    handler->action = action;
    handler->actAt = actAt;
    auto parser = makeObject<FXmlParser2>(handler.get());
    FMemoryStream stream(document.data(), static_cast<std::int32_t>(document.size()));
    Parsed parsed;
    parsed.ok = parser->parse(&stream);
    parsed.events = handler->events;
    auto text = makeObject<StringObject>();
    // Asked after successful parses too; a false return means there was no error, and the text
    // object is then not looked at.
    if (parser->getErrorText(*text))
        parsed.errorText = text->text8();
    parsed.line = parser->getLineNumber();
    return parsed;
}

TEST(FXmlParser2, HandsEveryEventToTheHandlerInUtf8)
{
    // The document declares Latin-1, so the byte E9 must arrive as C3 A9, and the reference to
    // U+263A as E2 98 BA. The line end after the declaration lies outside the root element and
    // gives no event.
    const Parsed parsed = parseText("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                    "<a x=\"1\" y=\"&lt;\"><!-- note -->caf\xE9 &#x263A;<b/></a>");
    ASSERT_TRUE(parsed.ok) << parsed.errorText;
    EXPECT_EQ(parsed.events,
        (std::vector<std::string> {
            "<a x=1 y=<>", "<!-- note -->", "'caf\xC3\xA9 \xE2\x98\xBA'", "<b>", "</b>", "</a>" }));
}

TEST(FXmlParser2, LeavesTheStreamOnTheFirstByteAfterTheDocument)
{
    struct Case {
        std::string before; // bytes already read by someone else
        std::string document;
        std::string after;
    };
    const Case cases[] = {
        { "", "<a/>", "junk" },
        { "", "<a><b>x</b></a>", "<second/>" },
        { "HEADER:", "<a><b>x</b></a>", "rest of the stream" },
        { "0123456789", "<?xml version=\"1.0\"?><a/>", "]]>" },
    };
    // The parser reads in blocks and so takes in bytes beyond the root's end tag. It has to treat
    // those as not its own, although "junk" after a root is an XML error, and set the stream back.
    // For "HEADER:" that means 7 bytes before plus 15 of document, position 22.
    for (const Case& test : cases) {
        std::string bytes = test.before + test.document + test.after;
        FMemoryStream stream(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        ASSERT_EQ(stream.seek(std::int64_t(test.before.size()), 0), std::int64_t(test.before.size()));
        auto handler = makeObject<RecordingHandler>();
        auto parser = makeObject<FXmlParser2>(handler.get());
        EXPECT_TRUE(parser->parse(&stream)) << test.document;
        EXPECT_EQ(stream.tell(), std::int64_t(test.before.size() + test.document.size())) << test.document;
        EXPECT_EQ(handler->events.back(), "</a>") << test.document;
    }
}

TEST(FXmlParser2, ReadsTheStreamInBlocksOf32KiB)
{
    const std::string open = "<a>";
    const std::string close = "</a>";
    // The filler is 100000 - 3 - 4 = 99993 characters, which makes the document exactly 100000
    // bytes.
    std::string document = open + std::string(100000 - open.size() - close.size(), 'x') + close;
    ASSERT_EQ(document.size(), 100000U);
    RecordingStream stream(document.data(), static_cast<std::int32_t>(document.size()));
    auto handler = makeObject<RecordingHandler>();
    auto parser = makeObject<FXmlParser2>(handler.get());
    ASSERT_TRUE(parser->parse(&stream));
    // Three full blocks cover 98304 bytes and the fourth the remaining 1696. The closing 0 is the
    // read that tells the parser the stream has ended.
    EXPECT_EQ(stream.reads, (std::vector<std::int64_t> { 32768, 32768, 32768, 1696, 0 }));
    EXPECT_EQ(handler->events.back(), "</a>");
}

TEST(FXmlParser2, StopFromACallbackFailsWithParsingAbortedOnTheLineBefore)
{
    const Parsed parsed = parseText("<a>\n<b/>\n<stop/>\n<c/></a>", RecordingHandler::Action::Stop, "stop");
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.errorText, "Xml Error: parsing aborted \r\nLine: 2");
    EXPECT_EQ(parsed.line, 2);
    // expat still reports the end of the empty element, then nothing more.
    EXPECT_EQ(parsed.events, (std::vector<std::string> { "<a>", "'\n'", "<b>", "</b>", "'\n'", "<stop>", "</stop>" }));
}

TEST(FXmlParser2, ErrorsGiveTheLibrarysTextAndLine)
{
    struct Case {
        const char* document;
        const char* text;
    };
    // Lines count from 1, even for an empty document. The blank before the CR LF is part of the
    // message, so the comparison is exact down to white space.
    const Case cases[] = {
        { "<a>\n\n<b></a>", "Xml Error: mismatched tag \r\nLine: 3" },
        { "", "Xml Error: no element found \r\nLine: 1" },
        { "<a>\n<b", "Xml Error: unclosed token \r\nLine: 2" },
        { "<a>&nothing;</a>", "Xml Error: undefined entity \r\nLine: 1" },
        { "<a x=\"1\" x=\"2\"/>", "Xml Error: duplicate attribute \r\nLine: 1" },
        { "<a>\x01</a>", "Xml Error: not well-formed (invalid token) \r\nLine: 1" },
    };
    for (const Case& test : cases) {
        const Parsed parsed = parseText(test.document);
        EXPECT_FALSE(parsed.ok) << test.document;
        EXPECT_EQ(parsed.errorText, test.text) << test.document;
    }
}

TEST(FXmlParser2, ErrorTextBeforeAnyErrorLeavesTheResultAlone)
{
    auto parser = makeObject<FXmlParser2>();
    auto text = makeObject<StringObject>();
    // A known content makes it visible whether the call wrote to the object: without an error it
    // must return false and leave the text as it was, not clear it.
    text->assign("untouched");
    EXPECT_FALSE(parser->getErrorText(*text));
    EXPECT_STREQ(text->text8(), "untouched");
}

TEST(FXmlParser2, EntityExpansionFailsEarly)
{
    std::string document = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
    document += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n";
    // Each level holds ten references to the one below: lol1 stands for 10 copies, lol2 for 100
    // and lol9 for 10^9, all from a document of less than a kilobyte.
    for (int level = 2; level <= 9; ++level) {
        const std::string previous = "&lol" + std::to_string(level - 1) + ";";
        std::string expansion;
        for (int copy = 0; copy < 10; ++copy)
            expansion += previous;
        document += "<!ENTITY lol" + std::to_string(level) + " \"" + expansion + "\">\n";
    }
    document += "]>\n<lolz>&lol9;</lolz>";
    auto handler = makeObject<RecordingHandler>();
    auto parser = makeObject<FXmlParser2>(handler.get());
    FMemoryStream stream(document.data(), static_cast<std::int32_t>(document.size()));
    EXPECT_FALSE(parser->parse(&stream));
    auto text = makeObject<StringObject>();
    ASSERT_TRUE(parser->getErrorText(*text));
    // Looks for one word of the message, so the test does not hang on the rest of the wording.
    EXPECT_NE(std::string(text->text8()).find("amplification"), std::string::npos) << text->text8();
    std::size_t delivered = 0;
    // Adds up the text that reached the handler, names and brackets included. Staying below 64 MiB
    // shows that the parse ended during the expansion and not after it.
    for (const std::string& event : handler->events)
        delivered += event.size();
    // A billion "lol"s would be 3 GB; the library's limit stops it within a few megabytes.
    EXPECT_LT(delivered, std::size_t(64) << 20);
}

TEST(FXmlParser2, NeverReadsAnExternalEntity)
{
    TestSupport::TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string secretPath = (folder.path() / "secret.txt").string();
    std::ofstream(secretPath) << "SECRET-CONTENT";
    const std::string dtdPath = (folder.path() / "outside.dtd").string();
    std::ofstream(dtdPath) << "<!ENTITY fromDtd \"DTD-CONTENT\">";
    // Four ways to point outside the document: an entity with a file URL, one with a plain path,
    // an external DTD, and a parameter entity that pulls the DTD in.
    const std::string documents[] = {
        "<!DOCTYPE a [<!ENTITY secret SYSTEM \"file://" + secretPath + "\">]><a>&secret;</a>",
        "<!DOCTYPE a [<!ENTITY secret SYSTEM \"" + secretPath + "\">]><a>&secret;</a>",
        "<!DOCTYPE a SYSTEM \"" + dtdPath + "\"><a>&fromDtd;</a>",
        "<!DOCTYPE a [<!ENTITY % p SYSTEM \"" + dtdPath + "\"> %p;]><a>&fromDtd;</a>",
    };
    for (const std::string& document : documents) {
        // The result of the parse is not checked, since refusing the document and skipping the
        // entity are both acceptable. What counts is that no content of the two files turns up in
        // an event.
        const Parsed parsed = parseText(document);
        for (const std::string& event : parsed.events) {
            EXPECT_EQ(event.find("SECRET-CONTENT"), std::string::npos) << document;
            EXPECT_EQ(event.find("DTD-CONTENT"), std::string::npos) << document;
        }
    }
}

TEST(FXmlParser2, SuspendedParseResumesWhereItStopped)
{
    std::string document = "<a><b/><c/></a>";
    FMemoryStream stream(document.data(), static_cast<std::int32_t>(document.size()));
    auto handler = makeObject<RecordingHandler>();
    handler->action = RecordingHandler::Action::Suspend;
    handler->actAt = "b";
    auto parser = makeObject<FXmlParser2>(handler.get());
    // A suspended parse returns true just like a finished one, so the return value alone does not
    // tell a caller that the document is complete.
    ASSERT_TRUE(parser->parse(&stream));
    // The empty element ends before expat honours the suspension.
    EXPECT_EQ(handler->events, (std::vector<std::string> { "<a>", "<b>", "</b>" }));
    EXPECT_FALSE(parser->setEncoding("UTF-8")); // not while suspended
    handler->action = RecordingHandler::Action::None;
    // Goes on with the same stream, and the list compared below contains no event twice: the
    // parser continues after the empty element and does not start over.
    ASSERT_TRUE(parser->resume(&stream));
    EXPECT_EQ(handler->events, (std::vector<std::string> { "<a>", "<b>", "</b>", "<c>", "</c>", "</a>" }));
    EXPECT_FALSE(parser->resume(&stream)); // not suspended any more
}

TEST(FXmlParser2, ResetReadiesTheParserForTheNextDocument)
{
    auto handler = makeObject<RecordingHandler>();
    auto parser = makeObject<FXmlParser2>(handler.get());
    std::string broken = "<a></b>";
    FMemoryStream first(broken.data(), static_cast<std::int32_t>(broken.size()));
    EXPECT_FALSE(parser->parse(&first));
    // The failed parse leaves the parser unusable until this reset. The encoding is set between
    // reset and parse, as it cannot change once parsing is under way.
    EXPECT_TRUE(parser->reset(nullptr));
    EXPECT_TRUE(parser->setEncoding("UTF-8"));
    // The handler stays attached across the reset, so its old events must be cleared by hand or
    // they would stand before those of the second document.
    handler->events.clear();
    std::string second = "<c>\xC3\xA9</c>";
    FMemoryStream stream(second.data(), static_cast<std::int32_t>(second.size()));
    EXPECT_TRUE(parser->parse(&stream));
    EXPECT_EQ(handler->events, (std::vector<std::string> { "<c>", "'\xC3\xA9'", "</c>" }));
}

TEST(FXmlParser2, CreatedByClassIdWithoutHandler)
{
    ClassFactory* factory = ClassFactory::instance(true);
    ASSERT_NE(factory, nullptr);
    // The interface's own id doubles as the class id, so callers can get a parser without knowing
    // the implementing class.
    IPtr<FUnknown> created = factory->createByClassId(INewXmlParser::iid);
    ASSERT_TRUE(created);
    auto parser = queryAs<INewXmlParser>(created.get());
    ASSERT_TRUE(parser);
    std::string document = "<a/>";
    FMemoryStream stream(document.data(), static_cast<std::int32_t>(document.size()));
    // Without a handler the events go nowhere, but the document is still parsed and the result is
    // still true.
    EXPECT_TRUE(parser->parse(&stream));
    auto handler = makeObject<RecordingHandler>();
    // A handler can be attached after a parse. The reset is needed because the first document is
    // finished, and it must keep the handler just set.
    parser->setHandler(handler.get());
    EXPECT_TRUE(parser->reset(nullptr));
    FMemoryStream again(document.data(), static_cast<std::int32_t>(document.size()));
    EXPECT_TRUE(parser->parse(&again));
    EXPECT_EQ(handler->events, (std::vector<std::string> { "<a>", "</a>" }));
}

TEST(XmlHandler, StackKeepsTheNewestOnTopAndClonesCopyIt)
{
    auto handler = makeObject<XmlHandler>();
    EXPECT_EQ(handler->top(), nullptr);
    auto first = makeObject<CmString>("first");
    auto second = makeObject<CmString>("second");
    // push takes over one reference, so an extra one is added first. That leaves first and second
    // with their own, and the pointers compared below stay valid after the pops.
    first->addRef();
    handler->push(first.get());
    second->addRef();
    handler->push(second.get());
    EXPECT_EQ(handler->top(), second.get());
    // Cloned while both objects are on the stack. The original is then emptied, so the last check
    // passes only if the copy has a stack of its own.
    IPtr<CmObject> copy = handler->clone();
    ASSERT_TRUE(copy);
    handler->pop();
    EXPECT_EQ(handler->top(), first.get());
    handler->pop();
    handler->pop(); // nothing left: nothing happens
    EXPECT_EQ(handler->top(), nullptr);
    EXPECT_NE(static_cast<XmlHandler*>(copy.get())->top(), nullptr);
}

} // namespace
