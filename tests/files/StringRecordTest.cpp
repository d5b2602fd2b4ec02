/*
 * Checks the byte form of string records in both directions: a four-byte little-endian count, then
 * that many bytes of text. The write test compares whole records built with int32Bytes, and the
 * read tests feed hand-made records through a memory stream, including short, cut and oversized
 * ones.
 */
#include "files/detail/StringRecord.h"

#include "files/FMemoryStream.h"

#include "core/String.h"

#include "tests/files/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using TestSupport::contentOf;
using TestSupport::fillStream;

namespace {

std::string recordOf(const String& text)
{
    FMemoryStream stream;
    EXPECT_TRUE(StringRecord::write(stream, text));
    return contentOf(stream);
}

// The unsigned cast keeps sign bits out of the shifts; 50001 becomes 51 C3 00 00.
std::string int32Bytes(std::int32_t value)
{
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(char(std::uint32_t(value) >> shift));
    return bytes;
}

TEST(StringRecord, WritesEightBitAndWideTextAsTheRecordSays)
{
    // The count covers the closing zero and, for wide text, a three-byte marker after it: "abc"
    // gives 3 + 1 = 4 or 3 + 1 + 3 = 7. Empty text is a bare count of 0.
    EXPECT_EQ(recordOf(String("")), int32Bytes(0));
    EXPECT_EQ(recordOf(String("abc")), int32Bytes(4) + std::string("abc\0", 4));
    EXPECT_EQ(recordOf(String(u"abc")), int32Bytes(7) + std::string("abc\0\xEF\xBB\xBF", 7));
    EXPECT_EQ(recordOf(String(u"\u00e9")), int32Bytes(6) + std::string("\xC3\xA9\0\xEF\xBB\xBF", 6));
}

TEST(StringRecord, ReadsWhatEachFormOfRecordHolds)
{
    struct Case {
        std::string bytes;
        bool ok;
        bool wide;
        std::string text; // UTF-8 for wide results, the bytes for 8-bit ones
    };
    // The marker and "ab" stay separate literals because a and b are hex digits and would extend
    // the \xBF escape.
    const Case cases[] = {
        { int32Bytes(0), true, false, "" },
        { int32Bytes(4) + std::string("abc\0", 4), true, false, "abc" },
        { int32Bytes(7) + std::string("abc\0\xEF\xBB\xBF", 7), true, true, "abc" },
        // A leading marker is dropped.
        { int32Bytes(6)
                + std::string("\xEF\xBB\xBF"
                              "ab\0",
                    6),
            true, true, "ab" },
        // No zero: every byte is kept.
        { int32Bytes(3) + "xyz", true, false, "xyz" },
        // Short records are never UTF-8.
        { int32Bytes(3) + "\xEF\xBB\xBF", true, false, "\xEF\xBB\xBF" },
        // Fewer bytes than announced.
        { int32Bytes(10) + "ab", false, false, "" },
    };
    for (const Case& test : cases) {
        FMemoryStream stream;
        fillStream(stream, test.bytes);
        // Starting with wide text shows that an 8-bit result replaces the kind of text as well as
        // its characters.
        String text(u"old");
        EXPECT_EQ(StringRecord::read(stream, text), test.ok) << test.bytes;
        if (!test.ok)
            continue;
        EXPECT_EQ(text.isWide(), test.wide);
        String bytes(text);
        if (test.wide)
            bytes.convertTo8Bit(CodePage::UTF8);
        EXPECT_EQ(std::string(bytes.text8()), test.text);
    }
}

TEST(StringRecord, ALengthOverTheLimitIsSteppedOverSoTheNextFieldReads)
{
    std::string bytes = int32Bytes(50001) + std::string(50001, 'x') + int32Bytes(2) + std::string("q\0", 2);
    FMemoryStream stream;
    fillStream(stream, bytes);
    String text(u"kept");
    EXPECT_FALSE(StringRecord::read(stream, text));
    EXPECT_EQ(std::u16string(text.text16()), u"kept");
    ASSERT_TRUE(StringRecord::read(stream, text));
    EXPECT_EQ(std::u16string(text.text16()), u"q");

    // A count of 50000 is still accepted: 49999 characters plus the closing zero.
    FMemoryStream largest;
    fillStream(largest, int32Bytes(50000) + std::string(49999, 'y') + std::string(1, '\0'));
    ASSERT_TRUE(StringRecord::read(largest, text));
    EXPECT_EQ(text.length(), 49999);
}

} // namespace
