/*
 * Builds documents that sit just inside or just past the parser's size limits and checks what
 * comes out. They go through parse(), which runs a recording parser over a new stream and copies
 * out the result, the error and the recorded calls, so the tests share no state. Passing a limit
 * ends in Malformed, while input that runs out inside open comments ends in UnexpectedEnd.
 */
#include "attributes/xml/FXmlParser.h"

#include "tests/attributes/xml/RecordingXmlParser.h"
#include "tests/files/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestSupport::LimitedStream;
using TestSupport::RecordingXmlParser;
using Error = FXmlParser::Error;

namespace {

struct Outcome {
    bool parsed;
    Error error;
    std::vector<std::string> events;
    std::vector<std::int32_t> textLengths;
};

Outcome parse(const std::string& document)
{
    LimitedStream stream;
    TestSupport::fillStream(stream, document);
    RecordingXmlParser parser(&stream);
    // The run must come before the outcome is put together, since the error and the recorded calls
    // are its products.
    const bool parsed = parser.parse(nullptr);
    return { parsed, parser.getError(), parser.events, parser.textLengths };
}

// The running number keeps the names distinct and short, so only the count can be at issue: a
// count of 2 gives <a n0="v" n1="v"/>.
std::string tagWithAttributes(std::int32_t count)
{
    std::string tag = "<a";
    for (std::int32_t i = 0; i < count; ++i)
        tag += " n" + std::to_string(i) + "=\"v\"";
    return tag + "/>";
}

TEST(FXmlParserLimits, AttributeNameAndValueLengthsAtTheirEdges)
{
    struct LengthCase {
        std::string document;
        bool accepted;
    };
    // The longest accepted name has 47 bytes and the longest accepted value 2047. The case with
    // references has 2040 + 2 * 5 = 2050 bytes as written, but would be only 2042 after
    // replacement.
    const std::vector<LengthCase> cases = {
        { "<a " + std::string(47, 'n') + "=\"v\"/>", true },
        { "<a " + std::string(48, 'n') + "=\"v\"/>", false },
        { "<a n=\"" + std::string(2047, 'v') + "\"/>", true },
        { "<a n=\"" + std::string(2048, 'v') + "\"/>", false },
        // The limit is on the value as written, before references are replaced.
        { "<a n=\"" + std::string(2040, 'v') + "&amp;&amp;\"/>", false },
        // A value longer than a whole token.
        { "<a n=\"" + std::string(5000, 'v') + "\"/>", false },
    };
    for (const LengthCase& lengthCase : cases) {
        const Outcome outcome = parse(lengthCase.document);
        // The size tells the cases apart in a failure message, where the documents themselves
        // would be too long to read.
        EXPECT_EQ(outcome.parsed, lengthCase.accepted) << lengthCase.document.size();
        EXPECT_EQ(outcome.error, lengthCase.accepted ? Error::None : Error::Malformed);
        EXPECT_EQ(outcome.events.size(), lengthCase.accepted ? 1U : 0U);
    }
}

TEST(FXmlParserLimits, LongTextArrivesInChunksOfTheTokenSize)
{
    const Outcome outcome = parse("<a>" + std::string(10000, 't') + "</a>");
    ASSERT_TRUE(outcome.parsed);
    // 10000 bytes come as 4096 + 4096 + 1808, and the call of length 0 closes the run.
    EXPECT_EQ(outcome.textLengths, (std::vector<std::int32_t> { 4096, 4096, 1808, 0 }));
    EXPECT_EQ(outcome.events.back(), "</a>");
}

TEST(FXmlParserLimits, AttributeCountPerTag)
{
    EXPECT_TRUE(parse(tagWithAttributes(FXmlParser::kMaxAttributes)).parsed);
    const Outcome refused = parse(tagWithAttributes(FXmlParser::kMaxAttributes + 1));
    EXPECT_FALSE(refused.parsed);
    EXPECT_EQ(refused.error, Error::Malformed);
    // A tag with one attribute too many is not delivered with a shortened list: the callback isn't
    // called.
    EXPECT_TRUE(refused.events.empty());
}

TEST(FXmlParserLimits, ElementNameLongerThanAToken)
{
    const Outcome outcome = parse("<" + std::string(5000, 'n') + "/>");
    EXPECT_FALSE(outcome.parsed);
    EXPECT_EQ(outcome.error, Error::Malformed);
}

TEST(FXmlParserLimits, NestingDepthAtItsEdge)
{
    std::string deepest;
    for (std::int32_t i = 0; i < FXmlParser::kMaxDepth; ++i)
        deepest += "<e>";
    // An empty element doesn't stay open, so it still fits when kMaxDepth elements are open. Those
    // left open at the end are no error.
    const Outcome atLimit = parse(deepest + "<leaf/>");
    EXPECT_TRUE(atLimit.parsed);
    EXPECT_EQ(atLimit.events.back(), "<leaf/>");

    const Outcome beyond = parse(deepest + "<e>");
    EXPECT_FALSE(beyond.parsed);
    EXPECT_EQ(beyond.error, Error::Malformed);
    // The start tags up to the limit were delivered before the one that failed.
    EXPECT_EQ(beyond.events.size(), std::size_t(FXmlParser::kMaxDepth));
}

// Input made to exhaust the stack or the memory fails with an error instead.
TEST(FXmlParserLimits, HostileNestingFailsCleanly)
{
    // Comments nest, so this opens 200000 levels and closes none. The expected error shows that
    // the depth limit for elements doesn't apply to them.
    std::string comments;
    for (int i = 0; i < 200000; ++i)
        comments += "<!--";
    const Outcome endlessComment = parse(comments);
    EXPECT_FALSE(endlessComment.parsed);
    EXPECT_EQ(endlessComment.error, Error::UnexpectedEnd);

    std::string elements;
    for (int i = 0; i < 100000; ++i)
        elements += "<e>";
    const Outcome deepElements = parse(elements);
    EXPECT_FALSE(deepElements.parsed);
    EXPECT_EQ(deepElements.error, Error::Malformed);
}

TEST(FXmlParserLimits, LongEndTagLookAheadDoesNotLoseBytes)
{
    // The end-tag test looks as far ahead as the element's name; a near miss is text.
    const std::string name(3000, 'n');
    // The name differs from the open element's in its last byte only. The leading t makes it text,
    // and its 3004 bytes fit in one piece, so one event holds it whole.
    const std::string nearMiss = "t</" + std::string(2999, 'n') + "x>";
    const Outcome outcome = parse("<" + name + ">" + nearMiss + "</" + name + ">");
    ASSERT_TRUE(outcome.parsed);
    ASSERT_EQ(outcome.events.size(), 4U);
    EXPECT_EQ(outcome.events[1], "'" + nearMiss + "'");
}

} // namespace
