/*
 * Checks the record that holds a string in a stream: an int32 byte length, then the characters and
 * a terminating zero. Wide text is stored as UTF-8 with the mark EF BB BF behind it, which tells
 * the reader to make it wide again. Helpers write to a memory stream or build records by hand; the
 * tests compare bytes, read them back and try damaged, over-long and cut-off records.
 */
#include "objects/StringRecord.h"

#include "core/streaming/IBStreamer.h"
#include "core/text/String.h"
#include "objects/CmObject.h"
#include "tests/core/MemoryByteStream.h"
#include "tests/objects/MemoryArchive.h"

#include <gtest/gtest.h>

#include <vector>

using Bytes = std::vector<std::uint8_t>;
using TestSupport::appendInt32;
using TestSupport::MemoryByteStream;

namespace {

template <typename Write> Bytes written(Write write)
{
    MemoryByteStream stream;
    IBStreamer streamer(&stream);
    EXPECT_TRUE(write(streamer));
    return stream.bytes();
}

// The length is given apart from the content so that the two can disagree, as in a record that
// claims 10 bytes and holds 2.
Bytes record(std::int32_t length, const Bytes& content)
{
    Bytes bytes;
    appendInt32(bytes, length);
    bytes.insert(bytes.end(), content.begin(), content.end());
    return bytes;
}

struct ReadResult {
    bool ok;
    String text;
};

ReadResult readBack(const Bytes& bytes)
{
    MemoryByteStream stream(bytes);
    IBStreamer streamer(&stream);
    // The preset text shows whether a failed read left the target alone or emptied it.
    ReadResult result { false, String("unchanged") };
    result.ok = readString(result.text, streamer);
    return result;
}

} // namespace

TEST(StringRecord, WritesTheRecordsBytes)
{
    // The length counts the zero and the mark: wide abc takes 3 + 1 + 3 = 7, and U+00E9 is two
    // bytes in UTF-8, so 2 + 1 + 3 = 6. Empty text is a bare length of 0 in either width.
    const struct {
        const char* what;
        String text;
        Bytes bytes;
    } cases[] = {
        { "8-bit abc", String("abc"), { 4, 0, 0, 0, 'a', 'b', 'c', 0 } },
        { "16-bit abc", String(u"abc"), { 7, 0, 0, 0, 'a', 'b', 'c', 0, 0xEF, 0xBB, 0xBF } },
        { "16-bit e acute", String(u"\u00E9"), { 6, 0, 0, 0, 0xC3, 0xA9, 0, 0xEF, 0xBB, 0xBF } },
        { "8-bit byte above 127, unconverted", String("\xE9"), { 2, 0, 0, 0, 0xE9, 0 } },
        { "empty 8-bit", String(""), { 0, 0, 0, 0 } },
        { "empty 16-bit", String(u""), { 0, 0, 0, 0 } },
        { "no buffer", String(), { 0, 0, 0, 0 } },
    };
    for (const auto& test : cases)
        EXPECT_EQ(written([&](FStreamer& out) { return writeString(out, test.text); }), test.bytes) << test.what;
}

TEST(StringRecord, TextWritersTakeTheGivenLengthAndNullAsEmpty)
{
    EXPECT_EQ(
        written([](FStreamer& out) { return writeText(out, "abcdef", 3); }), Bytes({ 4, 0, 0, 0, 'a', 'b', 'c', 0 }));
    EXPECT_EQ(written([](FStreamer& out) { return writeText(out, nullptr, 5); }), Bytes({ 0, 0, 0, 0 }));
    EXPECT_EQ(written([](FStreamer& out) { return writeWideText(out, u"abcdef", 2); }),
        Bytes({ 6, 0, 0, 0, 'a', 'b', 0, 0xEF, 0xBB, 0xBF }));
    EXPECT_EQ(written([](FStreamer& out) { return writeWideText(out, nullptr, -1); }), Bytes({ 0, 0, 0, 0 }));
}

TEST(StringRecord, LengthFollowsTheStreamersByteOrder)
{
    MemoryByteStream stream;
    IBStreamer streamer(&stream, FStreamer::kBigEndian);
    ASSERT_TRUE(writeString(streamer, String("ab")));
    EXPECT_EQ(stream.bytes(), Bytes({ 0, 0, 0, 3, 'a', 'b', 0 }));
    // Writing and reading share the stream's position, so it has to go back to the start first.
    ASSERT_EQ(streamer.seek(0, kSeekFromStart), 0);
    String text;
    ASSERT_TRUE(readString(text, streamer));
    EXPECT_STREQ(text.text8(), "ab");
}

TEST(StringRecord, RoundTripsTextAndWidth)
{
    // The bytes 80 FF are not valid UTF-8 and survive because 8-bit text is stored unconverted;
    // U+1F600 needs a surrogate pair in UTF-16.
    const String texts[] = { String("plain"), String("\x80\xFF bytes"), String(u"wide"),
        String(u"\u00E9t\u00E9 \u65E5\u672C \U0001F600"), String(u"") };
    for (const String& text : texts) {
        const Bytes bytes = written([&](FStreamer& out) { return writeString(out, text); });
        ReadResult back = readBack(bytes);
        EXPECT_TRUE(back.ok);
        // An empty record carries no mark, so an empty wide text comes back as 8-bit.
        EXPECT_EQ(back.text.isWide(), text.isWide() && !text.isEmpty());
        EXPECT_EQ(back.text.compare(text), 0);
    }
}

TEST(StringRecord, ReadsHandMadeRecords)
{
    // The mark counts in front as well as at the end, but not in a record of three bytes: EF BB BF
    // alone is text, while a zero before it makes an empty wide string. A length of zero or below
    // succeeds as empty text.
    const struct {
        const char* what;
        Bytes bytes;
        bool wide;
        String text;
    } cases[] = {
        { "mark in front", record(6, { 0xEF, 0xBB, 0xBF, 'a', 'b', 0 }), true, String(u"ab") },
        { "no terminating zero", record(3, { 'a', 'b', 'c' }), false, String("abc") },
        { "three bytes are never UTF-8", record(3, { 0xEF, 0xBB, 0xBF }), false, String("\xEF\xBB\xBF") },
        { "mark only", record(4, { 0, 0xEF, 0xBB, 0xBF }), true, String(u"") },
        { "zero inside: the text ends there", record(5, { 'a', 'b', 0, 'c', 'd' }), false, String("ab") },
        { "zero inside UTF-8", record(8, { 0xC3, 0xA9, 0, 'x', 0, 0xEF, 0xBB, 0xBF }), true, String(u"\u00e9") },
        { "negative length", record(-7, {}), false, String("") },
        { "zero length", record(0, {}), false, String("") },
    };
    for (const auto& test : cases) {
        ReadResult back = readBack(test.bytes);
        EXPECT_TRUE(back.ok) << test.what;
        EXPECT_EQ(back.text.isWide(), test.wide) << test.what;
        EXPECT_EQ(back.text.compare(test.text), 0) << test.what;
    }
}

TEST(StringRecord, BadRecordsFail)
{
    // C3 opens a two-byte UTF-8 sequence that 28 cannot continue, so the conversion fails.
    ReadResult notUtf8 = readBack(record(6, { 0xC3, 0x28, 0, 0xEF, 0xBB, 0xBF }));
    EXPECT_FALSE(notUtf8.ok);
    EXPECT_FALSE(notUtf8.text.isWide()) << "the bytes stay as read";
    EXPECT_EQ(notUtf8.text.compare(String("\xC3\x28")), 0);

    // Once the length is read, missing bytes leave the text empty; a length that is itself cut
    // short leaves the text untouched.
    ReadResult shortBytes = readBack(record(10, { 'a', 'b' }));
    EXPECT_FALSE(shortBytes.ok);
    EXPECT_TRUE(shortBytes.text.isEmpty());

    ReadResult noLength = readBack({ 1, 0 });
    EXPECT_FALSE(noLength.ok);
    EXPECT_STREQ(noLength.text.text8(), "unchanged");
}

TEST(StringRecord, OverLongRecordsArePassedOverSoTheNextFieldReads)
{
    // The last byte becomes the terminating zero, so a record at the limit gives length - 1
    // characters, while one byte more is refused and keeps the 9 characters of "unchanged". The
    // number behind the record reads as 1234 only if the refused bytes were skipped.
    for (const std::int32_t length : { kMaxRecordBytes, kMaxRecordBytes + 1 }) {
        Bytes bytes = record(length, Bytes(std::size_t(length), 'x'));
        bytes.back() = 0;
        appendInt32(bytes, 1234);
        MemoryByteStream stream(bytes);
        IBStreamer streamer(&stream);
        String text("unchanged");
        const bool accepted = length <= kMaxRecordBytes;
        EXPECT_EQ(readString(text, streamer), accepted) << length;
        EXPECT_EQ(text.length(), accepted ? length - 1 : 9) << length;
        std::int32_t next = 0;
        EXPECT_TRUE(streamer.readInt32(next));
        EXPECT_EQ(next, 1234);
    }
}

TEST(StringRecord, WriteFailuresAreReported)
{
    // The wide record needs 4 + 6 = 10 bytes and the 8-bit one 4 + 9 = 13, so even 9 is too
    // little. For the wide record these sizes end within the length, after it, before and after
    // the zero, and inside the mark.
    for (const std::int64_t room : { 0, 3, 4, 6, 7, 9 }) {
        MemoryByteStream stream;
        stream.limitSizeTo(room);
        IBStreamer streamer(&stream);
        EXPECT_FALSE(writeString(streamer, String(u"\u00E9"))) << room;
        EXPECT_FALSE(writeString(streamer, String("abcdefgh"))) << room;
    }
}

TEST(StringRecord, ArchiveFormsUseTheArchivesStream)
{
    TestSupport::MemoryArchive archive;
    ASSERT_TRUE(writeString(archive, String(u"\u00E9")));
    EXPECT_EQ(archive.bytes(), Bytes({ 6, 0, 0, 0, 0xC3, 0xA9, 0, 0xEF, 0xBB, 0xBF }));
    archive.rewind();
    String text;
    ASSERT_TRUE(readString(text, archive));
    EXPECT_TRUE(text.isWide());
    EXPECT_EQ(text.compare(String(u"\u00E9")), 0);
}
