/*
 * Checks FStream::readLine, which puts the next line into a Buffer without its line break and
 * answers false once no bytes are left. A run of CR and LF counts as a single break, so blank
 * lines inside a text vanish. linesOf reads until that false answer and checks on the way how each
 * line is stored.
 */
#include "files/streams/FStream.h"

#include "files/streams/FMemoryStream.h"

#include "core/memory/Buffer.h"

#include "tests/files/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestSupport::fillStream;

namespace {

// The length comes from fillSize, not from the zero byte behind the line, so a zero byte inside a
// line survives.
std::string lineOf(const Buffer& line)
{
    return { reinterpret_cast<const char*>(line.data()), line.fillSize() };
}

// Every line readLine gives until it answers false; each must be stored with a zero byte behind it.
std::vector<std::string> linesOf(const std::string& bytes, bool trim)
{
    FMemoryStream stream;
    fillStream(stream, bytes);
    std::vector<std::string> lines;
    Buffer line;
    while (stream.readLine(line, trim)) {
        EXPECT_GT(line.size(), line.fillSize());
        EXPECT_EQ(line.data()[line.fillSize()], 0);
        lines.push_back(lineOf(line));
    }
    return lines;
}

TEST(FStreamLine, ReadsLinesAndPassesWholeRunsOfLineBreaks)
{
    struct Case {
        std::string bytes;
        bool trim;
        std::vector<std::string> lines;
    };
    // An empty line still counts when the text opens with a break or when trimming leaves nothing;
    // only an empty stream gives no line at all.
    const std::vector<Case> cases = {
        { "ab\r\n\r\ncd", false, { "ab", "cd" } },
        { "  x y \t\n", true, { "x y" } },
        { "  x y \t\n", false, { "  x y \t" } },
        { "\nz", false, { "", "z" } },
        { "\r\n\r\n", false, { "" } },
        { "a\rb\n\n\nc\r", false, { "a", "b", "c" } },
        { "last line", false, { "last line" } },
        { " \t \nword", true, { "", "word" } },
        { "\t", true, { "" } },
        { "", false, {} },
        { std::string("a\0b\n", 4), false, { std::string("a\0b", 3) } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(linesOf(c.bytes, c.trim), c.lines) << c.bytes << " trim " << c.trim;
}

TEST(FStreamLine, LeavesTheStreamJustAfterTheLineBreaks)
{
    FMemoryStream stream;
    fillStream(stream, "ab\r\n\ncd");
    Buffer line;
    ASSERT_TRUE(stream.readLine(line, false));
    // "ab" takes 2 bytes and the run of breaks 3, so the next line starts at 5.
    EXPECT_EQ(stream.tell(), 5);
    ASSERT_TRUE(stream.readLine(line, false));
    EXPECT_EQ(stream.tell(), 7);
}

TEST(FStreamLine, LeavesTheBufferAloneAtTheEnd)
{
    FMemoryStream stream;
    // The buffer starts with content, so that clearing it on a false answer would show.
    Buffer line("kept", 4);
    EXPECT_FALSE(stream.readLine(line, false));
    EXPECT_EQ(lineOf(line), "kept");
}

TEST(FStreamLine, ReadsALineLongerThanTheBuffersGrowthStep)
{
    const std::string longLine(10000, 'q');
    EXPECT_EQ(linesOf(longLine + "\nz", false), (std::vector<std::string> { longLine, "z" }));
}

} // namespace
