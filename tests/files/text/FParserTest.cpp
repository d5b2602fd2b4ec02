/*
 * Checks FParser, which reads text character by character from a stream and splits it into lines,
 * tokens, words and counted pieces. The calls share one reading position, so the tests often
 * follow a read with expect to see exactly where it stopped. It takes no more from the stream than
 * the current call needs, which lets other code go on reading behind it. A length limit, a zero
 * byte and the end of the stream cut a text short.
 */
#include "files/text/FParser.h"

#include "files/streams/FMemoryStream.h"

#include "core/text/String.h"

#include "tests/core/MemoryByteStream.h"
#include "tests/files/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using TestSupport::fillStream;

namespace {

std::string textOf(String& text)
{
    return { text.text8(), std::size_t(text.length()) };
}

// A parser over a memory stream holding the bytes.
class ParserOver {
public:
    // The parser member is already built when this body fills the stream. That works because
    // building a parser reads nothing yet.
    explicit ParserOver(const std::string& bytes) { fillStream(stream, bytes); }

    FMemoryStream stream;
    FParser parser { &stream };
};

TEST(FParser, ReadUntilPassesTheDelimiter)
{
    ParserOver over("GET /\r\nH");
    String line;
    EXPECT_TRUE(over.parser.readUntil("\r\n", line));
    EXPECT_EQ(textOf(line), "GET /");
    // The delimiter is consumed but not stored, so the next character is the one behind it.
    EXPECT_TRUE(over.parser.expect('H'));
}

TEST(FParser, ReadUntilAnswersFalseWhenTheEndComesFirst)
{
    ParserOver over("abc\r\ntail\r");
    String line;
    EXPECT_TRUE(over.parser.readUntil("\r\n", line));
    EXPECT_EQ(textOf(line), "abc");
    EXPECT_FALSE(over.parser.readUntil("\r\n", line));
    // What came before the end is handed out even though the answer is false, including the CR
    // that only began a delimiter.
    EXPECT_EQ(textOf(line), "tail\r");
    EXPECT_FALSE(over.parser.readUntil("\r\n", line));
    EXPECT_EQ(textOf(line), "");

    ParserOver empty("x");
    // An empty delimiter is found at once, so nothing is read and 'x' is still there.
    EXPECT_TRUE(empty.parser.readUntil("", line));
    EXPECT_EQ(textOf(line), "");
    EXPECT_TRUE(empty.parser.expect('x'));
}

TEST(FParser, ReadTokenStopsAtASeparator)
{
    ParserOver leading("  ab");
    String token("before");
    // A leading separator makes the token empty and the answer false, but the separators are
    // passed, so calling again would read "ab".
    EXPECT_FALSE(leading.parser.readToken(token, true));
    EXPECT_EQ(textOf(token), "");
    EXPECT_TRUE(leading.parser.expect('a'));

    ParserOver two("ab  c");
    EXPECT_TRUE(two.parser.readToken(token, true));
    EXPECT_EQ(textOf(token), "ab");
    EXPECT_TRUE(two.parser.expect('c'));

    ParserOver kept("ab  c");
    // With false the separators are not all passed: a space is still there to read.
    EXPECT_TRUE(kept.parser.readToken(token, false));
    EXPECT_TRUE(kept.parser.expect(' '));

    ParserOver custom("a,;b");
    custom.parser.setSeparators(",;");
    EXPECT_TRUE(custom.parser.readToken(token, true));
    EXPECT_EQ(textOf(token), "a");
    EXPECT_TRUE(custom.parser.readToken(token, true));
    EXPECT_EQ(textOf(token), "b");
    EXPECT_FALSE(custom.parser.readToken(token, true));
}

TEST(FParser, ReadLineConsumesOneLineEnd)
{
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // A line end is one CR or LF together with an LF directly behind it. CR LF and LF LF therefore
    // count once, CR CR twice. FStream::readLine differs: it passes the whole run.
    const std::vector<Case> cases = {
        { "a\r\n\nb", { "a", "", "b" } }, // CR LF, then a second line end
        { "a\n\nb", { "a", "b" } }, // LF and the LF after it
        { "a\r\rb\r\n", { "a", "", "b" } },
        { "\r\nx", { "", "x" } },
        { "no end", { "no end" } },
        { "", {} },
    };
    for (const Case& c : cases) {
        ParserOver over(c.bytes);
        std::vector<std::string> lines;
        String line;
        while (over.parser.readLine(line))
            lines.push_back(textOf(line));
        EXPECT_EQ(lines, c.lines) << c.bytes;
    }
}

TEST(FParser, ReadWordTakesLettersDigitsAndTheWordCharacters)
{
    ParserOver plain("x1_y");
    String word("unchanged");
    EXPECT_TRUE(plain.parser.readWord(word));
    EXPECT_EQ(textOf(word), "x1");
    // A failed readWord leaves the text alone, while readToken and readUntil replace it even when
    // they fail.
    EXPECT_FALSE(plain.parser.readWord(word));
    EXPECT_EQ(textOf(word), "x1");
    EXPECT_TRUE(plain.parser.expect('_'));

    ParserOver extended("x1_y-z");
    // The characters set here are added to letters and digits; '-' is not among them and still
    // ends the word.
    extended.parser.setWordCharacters("_");
    EXPECT_TRUE(extended.parser.readWord(word));
    EXPECT_EQ(textOf(word), "x1_y");

    ParserOver accented("\xE9t\xE9");
    EXPECT_FALSE(accented.parser.readWord(word)); // letters in the C library's sense are ASCII
}

TEST(FParser, SplitsAssignments)
{
    struct Case {
        const char* text;
        bool split;
        std::string name;
        std::string value;
    };
    // The split is at the first '='. Without one the whole text becomes the name and the value is
    // cleared, and null counts as empty text.
    const std::vector<Case> cases = {
        { "key=a=b", true, "key", "a=b" },
        { "key=", true, "key", "" },
        { "=value", true, "", "value" },
        { "novalue", false, "novalue", "" },
        { "", false, "", "" },
        { nullptr, false, "", "" },
    };
    for (const Case& c : cases) {
        String name("old name");
        String value("old value");
        EXPECT_EQ(FParser::splitAssignment(c.text, name, value), c.split) << (c.text ? c.text : "null");
        EXPECT_EQ(textOf(name), c.name);
        EXPECT_EQ(textOf(value), c.value);
    }
}

TEST(FParser, LeavesTheBodyAfterAHeadInTheStream)
{
    const std::string head = "POST /RemoteCall HTTP/1.1\r\nContent-Length: 4\r\n\r\n";
    // Both ways of reading a line must show the blank line that ends the head, and neither may
    // touch the first byte of the body.
    const std::vector<std::function<bool(FParser&, String&)>> readers = {
        [](FParser& parser, String& line) { return parser.readUntil("\r\n", line); },
        [](FParser& parser, String& line) { return parser.readLine(line); },
    };
    for (const auto& readLine : readers) {
        ParserOver over(head + "BODY");
        String line;
        do
            ASSERT_TRUE(readLine(over.parser, line));
        while (!line.isEmpty());
        // The head is 27 + 19 + 2 = 48 bytes long. A reader that looked one character further
        // would leave the stream at 49 and "BODY" would lose its first letter.
        EXPECT_EQ(over.stream.tell(), std::int64_t(head.size()));
        char body[4] = {};
        ASSERT_EQ(over.stream.readRaw(body, 4), 4);
        EXPECT_EQ(std::string(body, 4), "BODY");
    }
}

TEST(FParser, ReadsNoCharacterBeforeItIsNeeded)
{
    TestSupport::MemoryByteStream stream({ 'a', '\r', '\n', 'r', 'e', 's', 't' });
    FParser parser(&stream);
    EXPECT_EQ(stream.position(), 0);
    String line;
    EXPECT_TRUE(parser.readLine(line));
    // Having seen CR LF, the parser does not look at the 'r' behind it. On a live connection such
    // a look could wait for data that never comes.
    EXPECT_EQ(stream.position(), 3);
    // No line end follows, so the answer is false, yet the rest is consumed.
    EXPECT_FALSE(parser.passLine());
    EXPECT_EQ(stream.position(), 7);
}

TEST(FParser, StopsReadingIntoATextAtTheLimit)
{
    struct Case {
        std::function<bool(FParser&, String&)> read;
        std::string ending;
    };
    const std::vector<Case> cases = {
        { [](FParser& parser, String& out) { return parser.readUntil("\r\n", out); }, "\r\n" },
        { [](FParser& parser, String& out) { return parser.readLine(out); }, "\n" },
        { [](FParser& parser, String& out) { return parser.readToken(out, true); }, " " },
        { [](FParser& parser, String& out) { return parser.readWord(out); }, "-" },
    };
    for (const Case& c : cases) {
        // Nine is the first length over the limit of 8. The reader then answers false and hands
        // out the first eight characters.
        for (const std::size_t length : { std::size_t(9), std::size_t(20) }) {
            ParserOver over(std::string(length, 'w') + c.ending);
            over.parser.setMaxLength(8);
            String out;
            EXPECT_FALSE(c.read(over.parser, out)) << c.ending << " " << length;
            EXPECT_EQ(out.length(), 8) << c.ending << " " << length;
        }
        // Exactly eight characters still succeed, since the ending does not count towards the
        // limit.
        ParserOver fits(std::string(8, 'w') + c.ending);
        fits.parser.setMaxLength(8);
        String out;
        EXPECT_TRUE(c.read(fits.parser, out)) << c.ending;
        EXPECT_EQ(out.length(), 8) << c.ending;
    }
}

TEST(FParser, AZeroByteEndsTheText)
{
    // The length is given so that the string keeps the zero byte and what follows it.
    const std::string bytes("GET\0 /\r\n", 8);
    ParserOver until(bytes);
    String out;
    EXPECT_FALSE(until.parser.readUntil("\r\n", out));
    EXPECT_EQ(textOf(out), "GET");

    ParserOver line(bytes);
    EXPECT_TRUE(line.parser.readLine(out));
    EXPECT_EQ(textOf(out), "GET");
    // The text stays ended: later calls do not go past the zero byte to the characters behind it.
    EXPECT_FALSE(line.parser.readLine(out));
    EXPECT_FALSE(line.parser.passLine());

    ParserOver count(bytes);
    String appended;
    EXPECT_EQ(count.parser.readCount(appended, 10), 3);
}

TEST(FParser, ReadCountAppends)
{
    ParserOver over("hello");
    String out("x");
    // readCount adds to the text, where the other readers replace it, and answers how many
    // characters it added. A negative count adds none.
    EXPECT_EQ(over.parser.readCount(out, 3), 3);
    EXPECT_EQ(textOf(out), "xhel");
    EXPECT_EQ(over.parser.readCount(out, 10), 2);
    EXPECT_EQ(textOf(out), "xhello");
    EXPECT_EQ(over.parser.readCount(out, 10), 0);
    EXPECT_EQ(over.parser.readCount(out, -1), 0);
}

TEST(FParser, PassesLinesAndExpectsCharacters)
{
    ParserOver over("skip me\r\n(a)\n");
    EXPECT_TRUE(over.parser.passLine());
    EXPECT_TRUE(over.parser.expect('('));
    // A mismatch consumes nothing, so the 'a' is still there for readWord.
    EXPECT_FALSE(over.parser.expect(')'));
    String word;
    EXPECT_TRUE(over.parser.readWord(word));
    EXPECT_TRUE(over.parser.expect(')'));
    EXPECT_TRUE(over.parser.passLine());
    EXPECT_FALSE(over.parser.passLine());
}

TEST(FParser, StartsAgainFromTheStreamStart)
{
    ParserOver over("first\nsecond");
    String line;
    ASSERT_TRUE(over.parser.readLine(line));
    over.parser.rewind();
    ASSERT_TRUE(over.parser.readLine(line));
    EXPECT_EQ(textOf(line), "first");

    FMemoryStream other;
    fillStream(other, "other");
    // A new stream is read from its start wherever it stood, so position 3 has no effect and the
    // line is "other", not "er".
    other.seek(3, kSeekFromStart);
    over.parser.setStream(&other);
    ASSERT_TRUE(over.parser.readLine(line));
    EXPECT_EQ(textOf(line), "other");

    // Without a stream the reads simply answer false.
    over.parser.setStream(nullptr);
    EXPECT_FALSE(over.parser.readLine(line));
    EXPECT_FALSE(over.parser.readToken(line, true));
}

} // namespace
