/*
 * Checks the text forms of FStreamer: lines, zero-terminated strings in 8-bit and UTF-8 form, and
 * records with a byte count in front. Most tests put known bytes into a stream in memory, read a
 * text and then look at the position or the next value, which shows whether the text was consumed
 * whole. Tests that bound memory use put an AllocationWatch around the read and are skipped where
 * it isn't available.
 */
#include "core/streaming/FStreamer.h"

#include "core/streaming/IBStreamer.h"

#include "tests/core/AllocationWatch.h"
#include "tests/core/MemoryByteStream.h"
#include "tests/core/SystemCodePageScope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestSupport::AllocationWatch;
using TestSupport::MemoryByteStream;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes the length from the string object, so zero bytes inside the text are kept.
Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The line texts and lengths readLine8 gives over the bytes until it reads nothing more.
std::vector<std::pair<std::string, std::int32_t>> linesOf(const std::string& bytes, std::int32_t bufferSize)
{
    MemoryByteStream stream(bytesOf(bytes));
    IBStreamer streamer(&stream);
    std::vector<std::pair<std::string, std::int32_t>> lines;
    // Filled with 'X' so that a missing terminator would show up in the text.
    std::vector<char> buffer(std::size_t(bufferSize), 'X');
    // Goes by the position because a length of 0 may also be an empty line. bufferSize must be at
    // least 2: a one-byte buffer reads nothing, and the loop would never end.
    while (stream.position() < std::int64_t(bytes.size())) {
        const std::int32_t length = streamer.readLine8(buffer.data(), bufferSize);
        // The text is taken up to the zero byte and the length as returned, so a mismatch between
        // the two is noticed.
        lines.emplace_back(buffer.data(), length);
    }
    return lines;
}

} // namespace

TEST(FStreamerText, WriteString8WithAndWithoutTerminator)
{
    MemoryByteStream stream;
    IBStreamer streamer(&stream);
    // The result counts the bytes written, terminator included: 3 for "ab" with it, 2 for "cd"
    // without. A null text writes nothing, not even the terminator asked for.
    EXPECT_EQ(streamer.writeString8("ab", true), 3);
    EXPECT_EQ(streamer.writeString8("cd", false), 2);
    EXPECT_EQ(streamer.writeString8(nullptr, true), 0);
    EXPECT_EQ(stream.bytes(), (Bytes { 'a', 'b', 0, 'c', 'd' }));
}

TEST(FStreamerText, ReadLine8)
{
    using Lines = std::vector<std::pair<std::string, std::int32_t>>;
    EXPECT_EQ(linesOf("ab\r\ncd", 16), (Lines { { "ab", 2 }, { "cd", 2 } })) << "CR LF is cut off";
    EXPECT_EQ(linesOf("ab\n", 16), (Lines { { "ab\n", 3 } })) << "a lone LF stays";
    EXPECT_EQ(linesOf("ab\rcd\n", 16), (Lines { { "ab\rcd\n", 6 } })) << "a lone CR is text";
    // The explicit length 5 is needed, since a string built from the literal alone would end at
    // the zero byte.
    EXPECT_EQ(linesOf(std::string("ab\0cd", 5), 16), (Lines { { "ab", 2 }, { "cd", 2 } })) << "a zero byte ends it";
    // A CR LF on its own is an empty line of length 0, and its two bytes are still consumed.
    EXPECT_EQ(linesOf("\r\n", 16), (Lines { { "", 0 } }));
}

TEST(FStreamerText, ReadLine8LosesNoByteOfALongLine)
{
    using Lines = std::vector<std::pair<std::string, std::int32_t>>;
    // Four bytes hold three characters and the terminator, so the eight bytes arrive as 3 + 3 + 2.
    // The pieces joined together give the whole line, LF included.
    EXPECT_EQ(linesOf("abcdefg\n", 4), (Lines { { "abc", 3 }, { "def", 3 }, { "g\n", 2 } }));

    MemoryByteStream stream(bytesOf("xy"));
    IBStreamer streamer(&stream);
    char one = 'X';
    EXPECT_EQ(streamer.readLine8(&one, 1), 0) << "only room for the terminator";
    EXPECT_EQ(one, 0);
    EXPECT_EQ(stream.position(), 0) << "nothing was read";
    EXPECT_EQ(streamer.readLine8(nullptr, 10), 0);
}

TEST(FStreamerText, WriteStringUtf8MarksOnlyNonAsciiText)
{
    struct Case {
        const char16_t* text;
        Bytes expected;
    };
    // Text beyond ASCII gets the mark EF BB BF in front, then its UTF-8 bytes, such as C3 A9 for
    // é. One such character is enough to mark the whole text. Empty and null texts look the same
    // in the stream: a lone zero byte.
    const Case cases[] = {
        { u"abc", { 'a', 'b', 'c', 0 } },
        { u"é", { 0xEF, 0xBB, 0xBF, 0xC3, 0xA9, 0 } },
        { u"a日", { 0xEF, 0xBB, 0xBF, 'a', 0xE6, 0x97, 0xA5, 0 } },
        { u"", { 0 } },
        { nullptr, { 0 } },
    };
    for (const Case& c : cases) {
        MemoryByteStream stream;
        IBStreamer streamer(&stream);
        EXPECT_TRUE(streamer.writeStringUtf8(c.text));
        EXPECT_EQ(stream.bytes(), c.expected);
    }

    MemoryByteStream limited;
    // The whole text needs 3 bytes for the mark, 4 for the two letters and 1 for the zero byte, 8
    // in all.
    limited.limitSizeTo(4);
    IBStreamer limitedStreamer(&limited);
    EXPECT_FALSE(limitedStreamer.writeStringUtf8(u"éé")) << "the zero byte did not fit";
}

TEST(FStreamerText, ReadStringUtf8RoundTripsAndStaysInStep)
{
    MemoryByteStream stream;
    IBStreamer streamer(&stream);
    for (const char16_t* text : { u"plain", u"日本語 é", u"" })
        ASSERT_TRUE(streamer.writeStringUtf8(text));
    // This number can be read back correctly only if every text before it was consumed exactly,
    // with its terminator.
    ASSERT_TRUE(streamer.writeInt32(1234));
    streamer.seek(0, kSeekFromStart);

    char16_t buffer[32];
    EXPECT_EQ(streamer.readStringUtf8(buffer, 32), 5);
    EXPECT_EQ(std::u16string(buffer), u"plain");
    // Three Japanese characters, a space and é make 5; the mark in front is not counted.
    EXPECT_EQ(streamer.readStringUtf8(buffer, 32), 5);
    EXPECT_EQ(std::u16string(buffer), u"日本語 é");
    EXPECT_EQ(streamer.readStringUtf8(buffer, 32), 0) << "a lone zero byte";
    EXPECT_EQ(std::u16string(buffer), u"");
    std::int32_t after = 0;
    EXPECT_TRUE(streamer.readInt32(after));
    EXPECT_EQ(after, 1234);
}

TEST(FStreamerText, ReadStringUtf8CutsToTheBufferAndReadsTheRest)
{
    // The length 8 keeps the zero byte and the 'z' behind it.
    MemoryByteStream stream(bytesOf(std::string("abcdef\0z", 8)));
    IBStreamer streamer(&stream);
    char16_t small[4];
    // Four units hold three characters and the terminator. The rest, "def" and the zero byte, is
    // read and dropped so that the next read starts at 'z'.
    EXPECT_EQ(streamer.readStringUtf8(small, 4), 3);
    EXPECT_EQ(std::u16string(small), u"abc");
    char next = 0;
    EXPECT_TRUE(streamer.readChar8(next));
    EXPECT_EQ(next, 'z') << "the whole text was read";
}

TEST(FStreamerText, ReadStringUtf8WithoutMarkUsesTheSystemCodePage)
{
    // Text without a mark is decoded with the system code page, so the test sets one itself. In
    // Mac Roman the byte 0x8E is é.
    SystemCodePageScope macRoman(SystemCodePage::MacRoman);
    MemoryByteStream stream({ 'c', 'a', 'f', 0x8E, 0 });
    IBStreamer streamer(&stream);
    char16_t buffer[8];
    EXPECT_EQ(streamer.readStringUtf8(buffer, 8), 4);
    EXPECT_EQ(std::u16string(buffer), u"café");

    MemoryByteStream unterminated(bytesOf("end"));
    IBStreamer unterminatedStreamer(&unterminated);
    EXPECT_EQ(unterminatedStreamer.readStringUtf8(buffer, 8), 3) << "the end of the stream ends the text";
    EXPECT_EQ(std::u16string(buffer), u"end");

    // C3 opens a two-byte sequence, but '(' can't continue it. Because of the mark, the code page
    // is no fallback here and the result is an empty text.
    MemoryByteStream broken({ 0xEF, 0xBB, 0xBF, 0xC3, '(', 0 });
    IBStreamer brokenStreamer(&broken);
    EXPECT_EQ(brokenStreamer.readStringUtf8(buffer, 8), 0) << "marked text that is no UTF-8";
    EXPECT_EQ(std::u16string(buffer), u"");
}

TEST(FStreamerText, ReadStringUtf8PassesOverATextBeyondTheLimit)
{
    if (!AllocationWatch::isAvailable())
        GTEST_SKIP() << "needs the allocation hooks of a sanitizer build";
    // 1048576 letters, far above kMaxStringBytes, then the terminator and a byte that shows where
    // reading stopped.
    Bytes huge(std::size_t(1) << 20, 'a');
    huge.push_back(0);
    huge.push_back('!');
    MemoryByteStream stream(huge);
    IBStreamer streamer(&stream);
    // Starts with 'x' so that the check for 0 below proves the refused text emptied the buffer.
    char16_t buffer[8] = { u'x' };
    {
        // Lives in its own block and starts after the big stream has been built, so that only the
        // allocations of the read are measured.
        AllocationWatch watch;
        EXPECT_EQ(streamer.readStringUtf8(buffer, 8), 0);
        EXPECT_LE(watch.largest(), std::size_t(FStreamer::kMaxStringBytes) + 1024) << "memory stays bounded";
    }
    EXPECT_EQ(buffer[0], 0);
    char next = 0;
    EXPECT_TRUE(streamer.readChar8(next));
    EXPECT_EQ(next, '!') << "the long text was passed over whole";

    Bytes bytes(std::size_t(FStreamer::kMaxStringBytes) - 1, 'a');
    bytes.push_back(0); // exactly at the limit, terminator included
    MemoryByteStream atLimit(bytes);
    IBStreamer atLimitStreamer(&atLimit);
    // The text is accepted at exactly the limit and then cut to the 7 characters that fit before
    // the terminator.
    EXPECT_EQ(atLimitStreamer.readStringUtf8(buffer, 8), 7);

    MemoryByteStream ignored(bytesOf(std::string("abc\0!", 5)));
    IBStreamer ignoredStreamer(&ignored);
    EXPECT_EQ(ignoredStreamer.readStringUtf8(nullptr, 8), 0);
    // The zero byte is at offset 3, so position 4 is just behind it, with '!' next.
    EXPECT_EQ(ignored.position(), 4) << "read through even with nowhere to store it";
}

TEST(FStreamerText, SizedString8Records)
{
    MemoryByteStream little;
    IBStreamer littleStreamer(&little);
    EXPECT_TRUE(littleStreamer.writeSizedString8("abc"));
    // The count includes the terminator: "abc" announces 4 and takes 4 + 4 = 8 bytes. A null text
    // is a count of 0 with nothing behind it.
    EXPECT_EQ(little.bytes(), (Bytes { 4, 0, 0, 0, 'a', 'b', 'c', 0 }));
    EXPECT_EQ(FStreamer::sizedString8Size("abc"), 8);

    MemoryByteStream big;
    IBStreamer bigStreamer(&big, FStreamer::kBigEndian);
    EXPECT_TRUE(bigStreamer.writeSizedString8("abc"));
    EXPECT_TRUE(bigStreamer.writeSizedString8(nullptr));
    EXPECT_EQ(big.bytes(), (Bytes { 0, 0, 0, 4, 'a', 'b', 'c', 0, 0, 0, 0, 0 }));
    EXPECT_EQ(FStreamer::sizedString8Size(nullptr), 4);

    bigStreamer.seek(0, kSeekFromStart);
    const auto text = bigStreamer.readSizedString8();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text.get(), "abc");
    EXPECT_EQ(bigStreamer.readSizedString8(), nullptr) << "the null text";
}

TEST(FStreamerText, ReadSizedString8RefusesBadCounts)
{
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // The counts are little-endian, so FF FF FF 7F is 2147483647 and 51 C3 00 00 is 50001. "short
    // of bytes" announces 5 with 3 present; "short count" has only two of the count's four bytes.
    const Case cases[] = {
        { "2^31-1 announced, 3 held", { 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', 0 } },
        { "one past the limit", { 0x51, 0xC3, 0, 0, 'a', 0 } },
        { "negative", { 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0 } },
        { "short of bytes", { 5, 0, 0, 0, 'a', 'b', 0 } },
        { "short count", { 5, 0 } },
    };
    if (!AllocationWatch::isAvailable())
        GTEST_SKIP() << "needs the allocation hooks of a sanitizer build";
    for (const Case& c : cases) {
        MemoryByteStream stream(c.bytes);
        IBStreamer streamer(&stream);
        // Created after the stream, so the copy of the test bytes is not measured.
        AllocationWatch watch;
        EXPECT_EQ(streamer.readSizedString8(), nullptr) << c.what;
        EXPECT_LE(watch.largest(), std::size_t(FStreamer::kMaxStringBytes)) << c.what << ": refused before allocating";
    }

    // The count covers three letters and no terminator. The last one gives way to the zero byte,
    // which leaves "ab".
    MemoryByteStream unterminated({ 3, 0, 0, 0, 'a', 'b', 'c' });
    IBStreamer streamer(&unterminated);
    const auto text = streamer.readSizedString8();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text.get(), "ab") << "kept within its own bytes";

    // 50 C3 00 00 is 50000 and has to equal kMaxStringBytes. If that limit changes, these bytes
    // and the "one past the limit" case must change with it.
    Bytes atLimit { 0x50, 0xC3, 0, 0 };
    atLimit.resize(atLimit.size() + std::size_t(FStreamer::kMaxStringBytes), 'z');
    MemoryByteStream largest(atLimit);
    IBStreamer largestStreamer(&largest);
    EXPECT_NE(largestStreamer.readSizedString8(), nullptr);
}
