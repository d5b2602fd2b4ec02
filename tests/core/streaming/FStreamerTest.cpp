/*
 * Checks how FStreamer turns typed values into bytes and back, using an IBStreamer over a stream
 * in memory. A table pairs each value with its big-endian bytes, and one test writes, compares,
 * rewinds and reads back every entry in several byte orders. The other tests cover single bytes,
 * short reads, arrays, NaN, skipping and padding. Each step starts at the stream position the step
 * before it left, so statements can't be reordered freely.
 */
#include "core/streaming/FStreamer.h"

#include "core/streaming/IBStreamer.h"

#include "tests/core/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using TestSupport::MemoryByteStream;

namespace {

using Bytes = std::vector<std::uint8_t>;

// One typed value: how to write it, how to read it back and compare, and its bytes in the
// big-endian order (IEEE 754 for the floating types).
struct TypedCase {
    std::string name;
    std::function<bool(FStreamer&)> write;
    // Reads from the current position, so the caller has to rewind to the start of the value
    // first.
    std::function<bool(FStreamer&)> readBackMatches;
    Bytes bigEndian;
};

// Packs a pair of member functions and a value into a TypedCase. Callers name T explicitly,
// because a literal such as -2 would deduce int and clash with the std::int16_t of the member
// functions.
template <typename T>
TypedCase typedCase(
    const std::string& name, bool (FStreamer::*write)(T), bool (FStreamer::*read)(T&), T value, Bytes bigEndian)
{
    // The lambdas capture by copy, so a case stays usable after this function has returned.
    return { name, [=](FStreamer& s) { return (s.*write)(value); },
        [=](FStreamer& s) {
            T back {};
            // Compares bits, not values: -0.0 read back as 0.0 would pass an == test but fails
            // here.
            return (s.*read)(back) && std::memcmp(&back, &value, sizeof(T)) == 0;
        },
        std::move(bigEndian) };
}

std::vector<TypedCase> typedCases()
{
    // Negative integers appear in two's complement, so -2 is FF FE. For -2.5f, which is -1.25
    // times 2, the sign and the exponent 128 give C0 and the fraction .25 gives 20. A bool takes
    // two bytes, as a 16-bit word of 0 or 1.
    return {
        typedCase<char16_t>("char16", &FStreamer::writeChar16, &FStreamer::readChar16, u'\u00E9', { 0x00, 0xE9 }),
        typedCase<std::int16_t>("int16", &FStreamer::writeInt16, &FStreamer::readInt16, -2, { 0xFF, 0xFE }),
        typedCase<std::uint16_t>("uint16", &FStreamer::writeUInt16, &FStreamer::readUInt16, 0xABCD, { 0xAB, 0xCD }),
        typedCase<std::int32_t>(
            "int32", &FStreamer::writeInt32, &FStreamer::readInt32, 0x01020304, { 0x01, 0x02, 0x03, 0x04 }),
        typedCase<std::uint32_t>(
            "uint32", &FStreamer::writeUInt32, &FStreamer::readUInt32, 0xFEDCBA98, { 0xFE, 0xDC, 0xBA, 0x98 }),
        typedCase<std::int64_t>("int64", &FStreamer::writeInt64, &FStreamer::readInt64, -0x0102030405060708,
            { 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8, 0xF8 }),
        typedCase<std::uint64_t>("uint64", &FStreamer::writeUInt64, &FStreamer::readUInt64, 0x0102030405060708,
            { 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08 }),
        typedCase<float>("float one", &FStreamer::writeFloat, &FStreamer::readFloat, 1.0f, { 0x3F, 0x80, 0x00, 0x00 }),
        typedCase<float>(
            "float -2.5", &FStreamer::writeFloat, &FStreamer::readFloat, -2.5f, { 0xC0, 0x20, 0x00, 0x00 }),
        typedCase<float>("float 0.1", &FStreamer::writeFloat, &FStreamer::readFloat, 0.1f, { 0x3D, 0xCC, 0xCC, 0xCD }),
        typedCase<float>("float infinity", &FStreamer::writeFloat, &FStreamer::readFloat,
            std::numeric_limits<float>::infinity(), { 0x7F, 0x80, 0x00, 0x00 }),
        typedCase<double>("double one", &FStreamer::writeDouble, &FStreamer::readDouble, 1.0,
            { 0x3F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 }),
        typedCase<double>("double 0.1", &FStreamer::writeDouble, &FStreamer::readDouble, 0.1,
            { 0x3F, 0xB9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A }),
        typedCase<double>("double -0", &FStreamer::writeDouble, &FStreamer::readDouble, -0.0,
            { 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 }),
        typedCase<bool>("bool", &FStreamer::writeBool, &FStreamer::readBool, true, { 0x00, 0x01 }),
    };
}

} // namespace

TEST(FStreamer, TypedValuesHaveTheirExactBytesInEitherOrder)
{
    for (const TypedCase& c : typedCases()) {
        // 7 is neither of the named orders. Since only kLittleEndian reverses the expected bytes
        // below, any other number has to act as big-endian.
        for (std::int16_t order : { FStreamer::kBigEndian, FStreamer::kLittleEndian, std::int16_t(7) }) {
            // A new stream for each round lets the whole content be compared with the bytes of one
            // value.
            MemoryByteStream stream;
            IBStreamer streamer(&stream, order);
            ASSERT_TRUE(c.write(streamer)) << c.name;
            // Works on a copy, as c.bigEndian is needed again for the next order. Reversing
            // everything is right because a case holds a single value: 01 02 03 04 becomes 04 03
            // 02 01.
            Bytes expected = c.bigEndian;
            if (order == FStreamer::kLittleEndian)
                std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(stream.bytes(), expected) << c.name << ", order " << order;
            // The write left the position at the end, where a read would find nothing.
            streamer.seek(0, kSeekFromStart);
            EXPECT_TRUE(c.readBackMatches(streamer)) << c.name << ", order " << order;
        }
    }
}

TEST(FStreamer, SingleBytesAreNeverReordered)
{
    MemoryByteStream stream;
    IBStreamer streamer(&stream, FStreamer::kBigEndian);
    ASSERT_TRUE(streamer.writeChar8('a'));
    ASSERT_TRUE(streamer.writeUChar8(0xF0));
    EXPECT_EQ(stream.bytes(), (Bytes { 'a', 0xF0 }));
    streamer.seek(0, kSeekFromStart);
    char character = 0;
    std::uint8_t byte = 0;
    EXPECT_TRUE(streamer.readChar8(character));
    EXPECT_TRUE(streamer.readUChar8(byte));
    EXPECT_EQ(character, 'a');
    EXPECT_EQ(byte, 0xF0);
}

TEST(FStreamer, BoolReadsAnyNonZeroWordAsTrue)
{
    // Two big-endian words, 0x0002 and 0x0000. The first shows that true is not limited to the
    // value 1.
    MemoryByteStream stream({ 0x00, 0x02, 0x00, 0x00 });
    IBStreamer streamer(&stream, FStreamer::kBigEndian);
    bool value = false;
    EXPECT_TRUE(streamer.readBool(value));
    EXPECT_TRUE(value);
    EXPECT_TRUE(streamer.readBool(value));
    EXPECT_FALSE(value);
}

TEST(FStreamer, ShortReadsFailAndStoreZero)
{
    MemoryByteStream stream({ 0x11, 0x22 });
    IBStreamer streamer(&stream);
    // The values start out non-zero, so a 0 afterwards must have been stored by the failed read.
    std::int32_t wide = 77;
    EXPECT_FALSE(streamer.readInt32(wide)) << "two bytes are left, four are needed";
    EXPECT_EQ(wide, 0);

    // The failed readInt32 has used up the two bytes, so even a two-byte read now finds nothing.
    std::int16_t atEnd = 77;
    EXPECT_FALSE(streamer.readInt16(atEnd));
    EXPECT_EQ(atEnd, 0);
    double real = 1.5;
    EXPECT_FALSE(streamer.readDouble(real));
    EXPECT_EQ(real, 0.0);
    bool flag = true;
    EXPECT_FALSE(streamer.readBool(flag));
    EXPECT_FALSE(flag);

    char character = 'k';
    std::uint8_t byte = 9;
    EXPECT_FALSE(streamer.readChar8(character));
    EXPECT_FALSE(streamer.readUChar8(byte));
    EXPECT_EQ(character, 'k') << "the 8-bit reads leave the value as it was";
    EXPECT_EQ(byte, 9);
}

TEST(FStreamer, ArraysStopAtTheFirstFailure)
{
    MemoryByteStream stream;
    IBStreamer streamer(&stream);
    const std::int32_t values[] = { 1, -1, 0x01020304 };
    ASSERT_TRUE(streamer.writeInt32Array(values, 3));
    // Without an order argument the streamer is little-endian, so 1 becomes 01 00 00 00 and
    // 0x01020304 becomes 04 03 02 01.
    EXPECT_EQ(stream.bytes(), (Bytes { 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1 }));
    // With a count of 0 there is nothing to write, so a null array is accepted and counts as
    // success.
    EXPECT_TRUE(streamer.writeInt32Array(nullptr, 0));

    streamer.seek(0, kSeekFromStart);
    std::int32_t back[3] = {};
    ASSERT_TRUE(streamer.readInt32Array(back, 3));
    EXPECT_EQ(std::vector<std::int32_t>(back, back + 3), std::vector<std::int32_t>(values, values + 3));

    // Lands at offset 6 of 12, in the middle of the second element, with FF FF 04 03 02 01 ahead.
    // The first four bytes read as 0x0304FFFF in little-endian order, and the two that remain are
    // too few for the next element.
    streamer.seek(-6, kSeekFromEnd);
    std::int32_t shortOf[3] = { 7, 7, 7 };
    EXPECT_FALSE(streamer.readInt32Array(shortOf, 3));
    EXPECT_EQ(shortOf[0], 0x0304FFFF);
    EXPECT_EQ(shortOf[1], 0) << "the element that failed holds 0";
    EXPECT_EQ(shortOf[2], 7) << "later elements are not touched";

    MemoryByteStream limited;
    // Room for the first double and two bytes of the second, which therefore fails halfway.
    limited.limitSizeTo(10);
    IBStreamer limitedStreamer(&limited);
    const double reals[] = { 1.0, 2.0 };
    EXPECT_FALSE(limitedStreamer.writeDoubleArray(reals, 2));
    EXPECT_EQ(limited.bytes().size(), 10u) << "a partial value stays in the stream";
}

TEST(FStreamer, EveryArrayFormRoundTrips)
{
    MemoryByteStream stream;
    IBStreamer streamer(&stream, FStreamer::kBigEndian);
    const std::int16_t i16[] = { -3, 300 };
    const std::uint16_t u16[] = { 0xFFFF, 1 };
    const std::uint32_t u32[] = { 0xFFFFFFFF, 2 };
    const std::int64_t i64[] = { std::numeric_limits<std::int64_t>::min(), 3 };
    const std::uint64_t u64[] = { std::numeric_limits<std::uint64_t>::max(), 4 };
    const float f[] = { -0.5f, 1e30f };
    ASSERT_TRUE(streamer.writeInt16Array(i16, 2) && streamer.writeUInt16Array(u16, 2)
        && streamer.writeUInt32Array(u32, 2) && streamer.writeInt64Array(i64, 2) && streamer.writeUInt64Array(u64, 2)
        && streamer.writeFloatArray(f, 2));
    // Two elements of each of the six types: 2 * 28 = 56 bytes, with no counts or padding between
    // the arrays.
    EXPECT_EQ(stream.bytes().size(), 2u * (2 + 2 + 4 + 8 + 8 + 4));

    streamer.seek(0, kSeekFromStart);
    std::int16_t i16b[2];
    std::uint16_t u16b[2];
    std::uint32_t u32b[2];
    std::int64_t i64b[2];
    std::uint64_t u64b[2];
    float fb[2];
    // The stream holds no type information, so the reads must follow the order and the counts of
    // the writes above.
    ASSERT_TRUE(streamer.readInt16Array(i16b, 2) && streamer.readUInt16Array(u16b, 2)
        && streamer.readUInt32Array(u32b, 2) && streamer.readInt64Array(i64b, 2) && streamer.readUInt64Array(u64b, 2)
        && streamer.readFloatArray(fb, 2));
    EXPECT_TRUE(std::equal(i16, i16 + 2, i16b));
    EXPECT_TRUE(std::equal(u16, u16 + 2, u16b));
    EXPECT_TRUE(std::equal(u32, u32 + 2, u32b));
    EXPECT_TRUE(std::equal(i64, i64 + 2, i64b));
    EXPECT_TRUE(std::equal(u64, u64 + 2, u64b));
    // Plain equality is enough here, as neither value is NaN and the bits must come back
    // unchanged.
    EXPECT_TRUE(std::equal(f, f + 2, fb));
}

TEST(FStreamer, NotANumberKeepsItsBits)
{
    MemoryByteStream stream;
    IBStreamer streamer(&stream, FStreamer::kBigEndian);
    const double quiet = std::numeric_limits<double>::quiet_NaN();
    ASSERT_TRUE(streamer.writeDouble(quiet));
    streamer.seek(0, kSeekFromStart);
    double back = 0;
    ASSERT_TRUE(streamer.readDouble(back));
    // NaN is unequal even to itself, so isnan() and a comparison of the bytes take the place of
    // EXPECT_EQ.
    EXPECT_TRUE(std::isnan(back));
    EXPECT_EQ(std::memcmp(&back, &quiet, sizeof back), 0);
}

TEST(FStreamer, DiscardAndPad)
{
    MemoryByteStream pieces({ 1, 2, 3, 4, 5, 6 });
    // Each read now yields one byte at most, so discard(4) has to keep asking until 1, 2, 3 and 4
    // are gone and 5 is next.
    pieces.limitReadsTo(1);
    IBStreamer reader(&pieces);
    EXPECT_TRUE(reader.discard(4)) << "a stream that answers a byte at a time is asked again";
    std::uint8_t next = 0;
    EXPECT_TRUE(reader.readUChar8(next));
    EXPECT_EQ(next, 5);
    // A count of zero or less is a success, not an error.
    EXPECT_TRUE(reader.discard(0));
    EXPECT_TRUE(reader.discard(-3));
    EXPECT_FALSE(reader.discard(2)) << "only one byte is left";

    // Parentheses are needed: they make 5000 bytes of value 1, while braces would list two
    // elements.
    MemoryByteStream large(Bytes(5000, 1));
    IBStreamer largeReader(&large);
    EXPECT_TRUE(largeReader.discard(4999));
    // The position has to match the count exactly. A discard that read whole buffers to the end
    // would stop at 5000.
    EXPECT_EQ(large.position(), 4999);

    MemoryByteStream written;
    IBStreamer writer(&written);
    ASSERT_TRUE(writer.writeUChar8(9));
    EXPECT_TRUE(writer.pad(3000));
    EXPECT_TRUE(writer.pad(-1));
    // One byte of 9 and 3000 zeros; pad(-1) succeeds but adds nothing.
    Bytes expected(3001, 0);
    expected[0] = 9;
    EXPECT_EQ(written.bytes(), expected);

    MemoryByteStream limited;
    // Two of the three zeros fit, so the padding is reported as failed.
    limited.limitSizeTo(2);
    IBStreamer limitedWriter(&limited);
    EXPECT_FALSE(limitedWriter.pad(3));
}
