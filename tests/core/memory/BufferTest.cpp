/*
 * Checks Buffer, a growable block of bytes with two lengths: the allocated size and the fill size,
 * which counts the bytes in use. Appending writes at the fill size and get reads from it, so the
 * same number serves as end mark and as cursor. The helpers read a buffer back either up to the
 * fill size or over the whole allocation, and which one a test uses decides what it proves. Later
 * tests cover shifting, byte swapping, hex text and conversion between encodings.
 */
#include "core/memory/Buffer.h"

#include "core/text/ConstString.h"
#include "core/text/String.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes usedBytes(const Buffer& buffer)
{
    return Bytes(buffer.data(), buffer.data() + buffer.fillSize());
}

// Includes the bytes past the fill size, for operations that work on the whole allocation.
Bytes allBytes(const Buffer& buffer)
{
    return Bytes(buffer.data(), buffer.data() + buffer.size());
}

// Passes the length explicitly, so zero bytes inside the text are kept and no terminator is added.
// Size and fill size both equal the text length.
Buffer bufferOf(const std::string& text)
{
    return Buffer(text.data(), static_cast<std::uint32_t>(text.size()));
}

std::u16string unitsOf(const Buffer& buffer)
{
    // An odd last byte would be dropped by the division. Copying the bytes avoids reading them
    // through a 16-bit pointer.
    std::u16string units(buffer.fillSize() / 2, u'\0');
    std::memcpy(units.data(), buffer.data(), units.size() * 2);
    return units;
}

} // namespace

TEST(Buffer, GrowsInWholeStepsOfItsGrowthStep)
{
    Buffer buffer;
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(buffer.data(), nullptr);
    ASSERT_TRUE(buffer.put(std::uint8_t(1)));
    EXPECT_EQ(buffer.size(), 4096u);
    EXPECT_EQ(buffer.fillSize(), 1u);
    // 4095 bytes after the first one make exactly 4096, the edge at which no growth may happen
    // yet.
    const Bytes block(4095, 7);
    ASSERT_TRUE(buffer.put(block.data(), 4095));
    EXPECT_EQ(buffer.size(), 4096u) << "exactly full";
    ASSERT_TRUE(buffer.put(std::uint8_t(2)));
    EXPECT_EQ(buffer.size(), 8192u) << "the 4097th byte takes one more step, not a doubling";

    Buffer stepped;
    stepped.setGrowthStep(10);
    // 11 bytes at a step of 10 round up to two steps, 20 bytes.
    ASSERT_TRUE(stepped.put(block.data(), 11));
    EXPECT_EQ(stepped.size(), 20u);

    Buffer zeroStep;
    // A step of 0 cannot be rounded to, so the default of 4096 takes its place.
    zeroStep.setGrowthStep(0);
    ASSERT_TRUE(zeroStep.put(std::uint8_t(1)));
    EXPECT_EQ(zeroStep.growthStep(), 4096u);
    EXPECT_EQ(zeroStep.size(), 4096u);
}

TEST(Buffer, Constructors)
{
    const Buffer filled(5, 0xAB);
    EXPECT_EQ(allBytes(filled), Bytes(5, 0xAB));
    // Filling sets the contents but marks nothing as in use, so a later put starts at offset 0.
    // Construction from memory, below, counts every copied byte as used.
    EXPECT_EQ(filled.fillSize(), 0u);

    const Buffer copied("xyz", 3);
    EXPECT_EQ(usedBytes(copied), (Bytes { 'x', 'y', 'z' }));
    EXPECT_EQ(copied.size(), 3u);

    // With no source there is nothing to copy, and the requested 8 bytes are not allocated either.
    const Buffer fromNull(nullptr, 8);
    EXPECT_EQ(fromNull.size(), 0u);
    EXPECT_EQ(fromNull.fillSize(), 0u);

    Buffer original(6, 0x11);
    ASSERT_TRUE(original.setFillSize(2));
    original.setGrowthStep(64);
    const Buffer copy(original);
    EXPECT_EQ(allBytes(copy), Bytes(6, 0x11)) << "the whole allocated size, not just the bytes in use";
    EXPECT_EQ(copy.fillSize(), 2u);
    EXPECT_EQ(copy.growthStep(), 64u);
    EXPECT_NE(copy.data(), original.data());
}

TEST(Buffer, AssignTakeAndDetach)
{
    Buffer source(4, 0x22);
    ASSERT_TRUE(source.setFillSize(3));
    source.setGrowthStep(16);
    Buffer target = bufferOf("longer content");
    // The 14-byte target shrinks to the 4 bytes of the source and takes over its fill size and
    // growth step as well.
    ASSERT_TRUE(target.assign(source));
    EXPECT_EQ(allBytes(target), Bytes(4, 0x22));
    EXPECT_EQ(target.fillSize(), 3u);
    EXPECT_EQ(target.growthStep(), 16u);
    ASSERT_TRUE(target.assign(target));
    EXPECT_EQ(target.fillSize(), 3u);

    Buffer taker;
    taker.setGrowthStep(100);
    // Remembered before the take, to prove that the memory itself changes hands without a copy.
    const std::uint8_t* memory = source.data();
    taker.take(source);
    EXPECT_EQ(taker.data(), memory);
    EXPECT_EQ(taker.size(), 4u);
    EXPECT_EQ(taker.fillSize(), 3u);
    EXPECT_EQ(taker.growthStep(), 100u) << "the taker keeps its own growth step";
    EXPECT_EQ(source.data(), nullptr);
    EXPECT_EQ(source.size(), 0u);
    EXPECT_EQ(source.fillSize(), 0u);

    taker.take(taker);
    EXPECT_EQ(usedBytes(taker), Bytes(3, 0x22)) << "taking from itself keeps the content";

    void* detached = taker.detachBuffer();
    EXPECT_EQ(detached, memory);
    EXPECT_EQ(taker.data(), nullptr);
    EXPECT_EQ(taker.size(), 0u);
    // Detaching passes ownership to the caller, who releases the block with std::free; the
    // buffer's memory must therefore come from the matching C allocation functions.
    std::free(detached);
}

TEST(Buffer, SizesAndFillSize)
{
    Buffer buffer = bufferOf("abcdef");
    ASSERT_TRUE(buffer.setSize(4));
    EXPECT_EQ(buffer.fillSize(), 4u) << "clipped to the new size";
    EXPECT_EQ(usedBytes(buffer), (Bytes { 'a', 'b', 'c', 'd' }));

    // The fill size may not pass the allocated size of 4, and a refused call leaves it as it was.
    EXPECT_FALSE(buffer.setFillSize(5));
    EXPECT_EQ(buffer.fillSize(), 4u);
    ASSERT_TRUE(buffer.setFillSize(1));

    ASSERT_TRUE(buffer.grow(3));
    EXPECT_EQ(buffer.size(), 4u) << "already large enough";
    buffer.setGrowthStep(100);
    // The request is rounded up to whole steps, so 101 at a step of 100 gives 200. The existing
    // bytes must survive the move.
    ASSERT_TRUE(buffer.grow(101));
    EXPECT_EQ(buffer.size(), 200u);
    EXPECT_EQ(buffer.data()[0], 'a');

    // Trimming ignores the growth step and leaves exactly the one byte in use.
    ASSERT_TRUE(buffer.trimToFill());
    EXPECT_EQ(buffer.size(), 1u);
    ASSERT_TRUE(buffer.setSize(0));
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_EQ(buffer.fillSize(), 0u);
}

TEST(Buffer, AppendingEachForm)
{
    Buffer buffer;
    ASSERT_TRUE(buffer.put("ab"));
    ASSERT_TRUE(buffer.put(u"c"));
    ASSERT_TRUE(buffer.put(u'd'));
    Bytes expected { 'a', 'b' };
    // The expected bytes are copied from the units' own memory, so the comparison holds on either
    // byte order.
    for (char16_t unit : { u'c', u'd' }) {
        std::uint8_t raw[2];
        std::memcpy(raw, &unit, 2);
        expected.insert(expected.end(), raw, raw + 2);
    }
    EXPECT_EQ(usedBytes(buffer), expected) << "no terminators; 16-bit units in host order";

    EXPECT_FALSE(buffer.put(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(buffer.put(static_cast<const char16_t*>(nullptr)));
    EXPECT_FALSE(buffer.put(static_cast<const void*>(nullptr), 3));
    EXPECT_EQ(usedBytes(buffer), expected) << "failed appends change nothing";
}

TEST(Buffer, AppendingAStringAddsItsWideTextAndTerminator)
{
    Buffer wide;
    ASSERT_TRUE(wide.put(ConstString(u"xy")));
    // Three units, because the terminator counts towards the fill size here; the put calls for
    // plain character pointers add none.
    EXPECT_EQ(unitsOf(wide), std::u16string(u"xy\0", 3));

    Buffer narrow;
    ASSERT_TRUE(narrow.put(ConstString("xy")));
    EXPECT_EQ(unitsOf(narrow), std::u16string(u"xy\0", 3)) << "8-bit text is widened, not dropped";

    Buffer empty;
    ASSERT_TRUE(empty.put(String()));
    // Even an empty string contributes its terminator, one 16-bit unit.
    EXPECT_EQ(empty.fillSize(), 2u);
}

TEST(Buffer, AppendsItsOwnBytesAcrossGrowth)
{
    Buffer buffer;
    buffer.setGrowthStep(4);
    ASSERT_TRUE(buffer.put("abcd"));
    // The source lies inside the buffer, and 4 + 3 bytes exceed the 4 allocated. Growing may move
    // the memory, so put has to find the source bytes again or save them before the old block
    // goes.
    ASSERT_TRUE(buffer.put(buffer.data() + 1, 3));
    EXPECT_EQ(usedBytes(buffer), (Bytes { 'a', 'b', 'c', 'd', 'b', 'c', 'd' }));
}

TEST(Buffer, Prepending)
{
    Buffer buffer = bufferOf("ab");
    ASSERT_TRUE(buffer.prepend("xy"));
    ASSERT_TRUE(buffer.prepend(std::uint8_t('!')));
    // Each prepend goes in front of the earlier ones, so the last one added comes first.
    EXPECT_EQ(usedBytes(buffer), (Bytes { '!', 'x', 'y', 'a', 'b' }));
    // An empty text is refused just like a null pointer.
    EXPECT_FALSE(buffer.prepend(""));
    EXPECT_FALSE(buffer.prepend(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(buffer.prepend(u""));

    Buffer units;
    ASSERT_TRUE(units.put(u'b'));
    ASSERT_TRUE(units.prepend(u'a'));
    ASSERT_TRUE(units.prepend(u"<>"));
    EXPECT_EQ(unitsOf(units), u"<>ab");
}

TEST(Buffer, ShiftAtOpensAndClosesGaps)
{
    Buffer opened = bufferOf("xy");
    ASSERT_TRUE(opened.shiftAt(0, 2));
    EXPECT_EQ(opened.fillSize(), 4u);
    // Only the moved bytes are compared; the test expects nothing of the contents of the opened
    // gap.
    EXPECT_EQ(opened.data()[2], 'x');
    EXPECT_EQ(opened.data()[3], 'y');

    Buffer middle = bufferOf("abcd");
    // A negative count removes bytes from the offset onwards: c at offset 2 goes and d moves down
    // into its place.
    ASSERT_TRUE(middle.shiftAt(2, -1));
    EXPECT_EQ(usedBytes(middle), (Bytes { 'a', 'b', 'd' }));
    // Offset 7 lies behind the 3 bytes in use, so nothing has to move and the fill size goes from
    // 3 to 5.
    ASSERT_TRUE(middle.shiftAt(7, 2));
    EXPECT_EQ(middle.fillSize(), 5u) << "past the fill size only the fill size grows";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(middle.data()), 3), "abd");

    Buffer whole = bufferOf("abc");
    // Removing 3 bytes from offset 1 would need 4 bytes in use. From offset 0 the same count fits
    // exactly.
    EXPECT_FALSE(whole.shiftAt(1, -3)) << "bytes past the fill size cannot be removed";
    EXPECT_EQ(whole.fillSize(), 3u);
    ASSERT_TRUE(whole.shiftAt(0, -3)) << "removing every byte in use is allowed";
    EXPECT_EQ(whole.fillSize(), 0u);
}

TEST(Buffer, ShiftMovesTheWholeAllocatedContent)
{
    struct Case {
        std::int32_t count;
        Bytes expected;
    };
    // Bytes pushed past either end are lost and the freed places hold 0: shifting by 2 turns abcd
    // into 0, 0, a, b. A distance equal to or beyond the size, such as 4 or -9, leaves only zeros,
    // and the fill size stays at 4 throughout.
    const Case cases[] = {
        { 2, { 0, 0, 'a', 'b' } },
        { -1, { 'b', 'c', 'd', 0 } },
        { 0, { 'a', 'b', 'c', 'd' } },
        { 4, { 0, 0, 0, 0 } },
        { -9, { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        Buffer buffer = bufferOf("abcd");
        buffer.shift(c.count, 0);
        EXPECT_EQ(allBytes(buffer), c.expected) << "shift " << c.count;
        EXPECT_EQ(buffer.fillSize(), 4u);
    }
}

TEST(Buffer, CopyWithinHandlesOverlapAndGrows)
{
    Buffer forward = bufferOf("abcdef");
    // The arguments are source, target and count. Source and target overlap at offsets 2 and 3,
    // where a plain front-to-back copy would read bytes it had already overwritten and give
    // ababab.
    ASSERT_TRUE(forward.copyWithin(0, 2, 4));
    EXPECT_EQ(usedBytes(forward), (Bytes { 'a', 'b', 'a', 'b', 'c', 'd' }));

    Buffer backward = bufferOf("abcdef");
    ASSERT_TRUE(backward.copyWithin(2, 0, 4));
    EXPECT_EQ(usedBytes(backward), (Bytes { 'c', 'd', 'e', 'f', 'e', 'f' }));

    Buffer growing = bufferOf("abc");
    ASSERT_TRUE(growing.copyWithin(0, 10, 3));
    // The target range ends at 10 + 3, so the 3-byte buffer has to grow to at least 13.
    EXPECT_GE(growing.size(), 13u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(growing.data()) + 10, 3), "abc");

    // A count of 0 is refused, not treated as a copy with nothing to do.
    EXPECT_FALSE(growing.copyWithin(0, 1, 0));
    EXPECT_FALSE(bufferOf("abc").copyWithin(1, 0, 3)) << "source passes the size";
}

TEST(Buffer, GetReadsFromTheFillSizeAsACursor)
{
    Buffer buffer = bufferOf("abcde");
    // Resetting the fill size keeps the bytes and puts the read position at the start. Each get
    // then moves it forward by the number of bytes returned.
    ASSERT_TRUE(buffer.setFillSize(0));
    char first[3] = {};
    EXPECT_EQ(buffer.get(first, 3), 3u);
    EXPECT_EQ(std::string(first, 3), "abc");
    char rest[8] = {};
    EXPECT_EQ(buffer.get(rest, 8), 2u) << "up to the size";
    EXPECT_EQ(std::string(rest, 2), "de");
    EXPECT_EQ(buffer.get(rest, 8), 0u);
    EXPECT_EQ(buffer.fillSize(), 5u);
}

TEST(Buffer, ByteAtBeyondTheFillSizeIsAZeroOutsideTheMemory)
{
    Buffer buffer = bufferOf("ab");
    EXPECT_EQ(buffer.byteAt(1), buffer.data() + 1);
    // Offset 2 is the first one past the bytes in use. The result points to a separate zero byte,
    // so the write of 9 below cannot reach the buffer's contents.
    std::uint8_t* outside = buffer.byteAt(2);
    EXPECT_NE(outside, buffer.data() + 2);
    EXPECT_EQ(*outside, 0);
    *outside = 9;
    EXPECT_EQ(*buffer.byteAt(100), 0) << "set to zero again on every call";
}

TEST(Buffer, EqualsComparesTheBytesInUseOnly)
{
    Buffer small = bufferOf("abc");
    Buffer large(100, 0x55);
    // The 100 bytes are allocated but unused, so the text lands at offset 0 with 0x55 still behind
    // it.
    ASSERT_TRUE(large.put("abc"));
    EXPECT_TRUE(small.equals(large)) << "allocated sizes may differ";
    // Counts one of the 0x55 bytes as used, which makes the lengths 3 and 4.
    ASSERT_TRUE(large.setFillSize(4));
    EXPECT_FALSE(small.equals(large)) << "different fill sizes";
    ASSERT_TRUE(large.setFillSize(3));
    large.data()[1] = 'X';
    EXPECT_FALSE(small.equals(large));
    EXPECT_TRUE(small.equals(small));
    EXPECT_TRUE(Buffer().equals(Buffer(10)));
}

TEST(Buffer, FillAndFillUnused)
{
    Buffer buffer(4, 0);
    ASSERT_TRUE(buffer.setFillSize(1));
    // Starts at the fill size, so the byte at offset 0 keeps its value; fill, below, overwrites
    // used and unused bytes alike.
    buffer.fillUnused(0xEE);
    EXPECT_EQ(allBytes(buffer), (Bytes { 0, 0xEE, 0xEE, 0xEE }));
    buffer.fill(0x01);
    EXPECT_EQ(allBytes(buffer), Bytes(4, 0x01));
}

TEST(Buffer, SwapBytesReversesEveryWholeElement)
{
    // Nine bytes leave one over for each of the element sizes 2, 4 and 8; an incomplete element
    // must stay untouched.
    const Bytes source { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    struct Case {
        std::int32_t elementSize;
        Bytes expected;
    };
    const Case cases[] = {
        { 2, { 2, 1, 4, 3, 6, 5, 8, 7, 9 } },
        { 4, { 4, 3, 2, 1, 8, 7, 6, 5, 9 } },
        { 8, { 8, 7, 6, 5, 4, 3, 2, 1, 9 } },
    };
    for (const Case& c : cases) {
        Buffer buffer(source.data(), std::uint32_t(source.size()));
        EXPECT_TRUE(buffer.swapBytes(c.elementSize));
        EXPECT_EQ(allBytes(buffer), c.expected) << "element size " << c.elementSize;

        Bytes external = source;
        // The static form works on memory outside a buffer and must give the same result.
        EXPECT_TRUE(Buffer::swapBytes(external.data(), std::uint32_t(external.size()), c.elementSize));
        EXPECT_EQ(external, c.expected);
    }
    // Sizes other than 2, 4 and 8 are refused before any byte changes.
    for (std::int32_t elementSize : { 0, 1, 3, 16 }) {
        Buffer buffer(source.data(), std::uint32_t(source.size()));
        EXPECT_FALSE(buffer.swapBytes(elementSize)) << elementSize;
        EXPECT_EQ(allBytes(buffer), source);
    }
}

TEST(Buffer, HexText)
{
    const std::uint8_t bytes[] = { 0x00, 0xAB };
    String hex;
    EXPECT_TRUE(Buffer(bytes, 2).toHexString(hex));
    // Every byte gives two upper-case digits, leading zeros included.
    EXPECT_STREQ(hex.text8(), "00AB");
    String untouched("keep");
    // An empty buffer gives no text and leaves the target string alone.
    EXPECT_FALSE(Buffer().toHexString(untouched));
    EXPECT_STREQ(untouched.text8(), "keep");

    Buffer buffer;
    EXPECT_TRUE(buffer.fromHexString("0aFf"));
    EXPECT_EQ(usedBytes(buffer), (Bytes { 0x0A, 0xFF }));

    struct Bad {
        const char* text;
        std::uint32_t sizeAfter;
    };
    // Each failure empties the fill size, but the allocation differs. "12zz" has already been
    // sized for two bytes when its bad digit is met, while the odd-length "abc" and the empty text
    // leave the old single byte allocated.
    for (const Bad& bad : { Bad { "abc", 1 }, Bad { "0g", 1 }, Bad { "", 1 }, Bad { "12zz", 2 } }) {
        Buffer refused = bufferOf("x");
        EXPECT_FALSE(refused.fromHexString(bad.text)) << bad.text;
        EXPECT_EQ(refused.fillSize(), 0u) << bad.text;
        EXPECT_EQ(refused.size(), bad.sizeAfter) << bad.text;
    }
    Buffer partial;
    EXPECT_FALSE(partial.fromHexString("12zz"));
    EXPECT_EQ(partial.data()[0], 0x12) << "bytes before the bad digit stay";
    EXPECT_FALSE(partial.fromHexString(nullptr));

    Buffer roundTrip;
    ASSERT_TRUE(roundTrip.fromHexString("00017F80FEFF"));
    String back;
    ASSERT_TRUE(roundTrip.toHexString(back));
    EXPECT_STREQ(back.text8(), "00017F80FEFF");
}

TEST(Buffer, ToWideStringReencodesTheText)
{
    Buffer plain = bufferOf("ab");
    ASSERT_TRUE(plain.toWideString(CodePage::System));
    EXPECT_EQ(plain.fillSize(), 4u);
    EXPECT_EQ(unitsOf(plain), u"ab");
    // The terminator lies at unit 2, behind the 4 bytes in use, so it is readable but not counted.
    EXPECT_EQ(reinterpret_cast<const char16_t*>(plain.data())[2], 0) << "a 16-bit terminator follows";

    // The explicit length of 5 covers é in two bytes and 日 in three; the zero byte is added
    // separately, since a literal alone would end there.
    Buffer utf8 = bufferOf(std::string("\xC3\xA9\xE6\x97\xA5", 5) + '\0' + "ignored");
    ASSERT_TRUE(utf8.toWideString(CodePage::UTF8));
    EXPECT_EQ(unitsOf(utf8), u"é日") << "up to the first zero byte";

    // 0xC3 opens a two-byte sequence, and '(' is not a valid second byte.
    Buffer invalid = bufferOf("\xC3(");
    EXPECT_FALSE(invalid.toWideString(CodePage::UTF8));
    EXPECT_EQ(usedBytes(invalid), (Bytes { 0xC3, '(' })) << "unchanged";

    Buffer empty;
    EXPECT_TRUE(empty.toWideString(CodePage::UTF8));
    Buffer emptyText = bufferOf(std::string(1, '\0'));
    EXPECT_TRUE(emptyText.toWideString(CodePage::UTF8)) << "an empty text converts to an empty text";
    // The single zero byte ends the text at once, so the fill size drops from 1 to 0.
    EXPECT_EQ(emptyText.fillSize(), 0u);
}

TEST(Buffer, ToMultibyteStringNeverTruncatesMultiByteText)
{
    Buffer buffer;
    ASSERT_TRUE(buffer.put(u"日本語"));
    ASSERT_TRUE(buffer.toMultibyteString(CodePage::UTF8));
    EXPECT_EQ(buffer.fillSize(), 9u) << "three bytes per character, more than the six the units took";
    // Reading without a length relies on a zero byte behind the 9 bytes in use.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data())), "日本語");

    Buffer unshowable;
    ASSERT_TRUE(unshowable.put(u"a日"));
    ASSERT_TRUE(unshowable.toMultibyteString(CodePage::MacRoman));
    // MacRoman has no 日, so a question mark replaces it and the conversion still succeeds.
    EXPECT_EQ(usedBytes(unshowable), (Bytes { 'a', '?' }));

    Buffer empty;
    EXPECT_TRUE(empty.toMultibyteString(CodePage::UTF8));
}
