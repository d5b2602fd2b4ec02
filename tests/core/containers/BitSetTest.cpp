/*
 * Exercises BitSet through single-bit access, resizing, raw word access, word-wise operations,
 * searching, copying and change notification. Bits live in 32-bit words, and the expectations rest
 * on one invariant: no bit at or beyond the count is ever left set in the last word, so equality,
 * counting and searching can work on whole words. Single-bit writes grow the set on demand, while
 * reads outside it just answer false or zero. CountingBitSet overrides the bitsChanged hook to
 * show which operations announce themselves.
 */
#include "core/containers/BitSet.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts the notifications it gets.
class CountingBitSet : public BitSet {
public:
    using BitSet::BitSet;
    int changes = 0;

protected:
    void bitsChanged() override { ++changes; }
};

// Builds the expected sets for the word-wise tests. The count must exceed the highest listed bit,
// since setBit would otherwise grow the set and the counts would no longer match in equals.
BitSet setWithBits(std::uint32_t count, std::initializer_list<std::uint32_t> bits)
{
    BitSet set(count);
    for (std::uint32_t bit : bits)
        set.setBit(bit);
    return set;
}

} // namespace

TEST(BitSet, SingleBitsAndTheirWords)
{
    BitSet set(40);
    EXPECT_EQ(set.wordCount(), 2u);
    set.setBit(0);
    // Bit 33 falls in word 33 / 32 = 1 at position 33 % 32 = 1, hence the 1u << 1 expected from
    // wordAt(1) below.
    set.setBit(33);
    set.toggleBit(5);
    set.toggleBit(0);
    EXPECT_EQ(set.wordAt(0), 1u << 5) << "bit i is bit i % 32 of word i / 32";
    EXPECT_EQ(set.wordAt(1), 1u << 1);
    // Forty bits need two words, so index 2 is past the end and reads as zero.
    EXPECT_EQ(set.wordAt(2), 0u);
    EXPECT_TRUE(set.testBit(33));
    EXPECT_FALSE(set.testBit(0));
    set.clearBit(33);
    EXPECT_FALSE(set.testBit(33));
    EXPECT_FALSE(set.testBit(1000));
    EXPECT_FALSE(BitSet().testBit(0));
}

TEST(BitSet, AnIndexBeyondTheCountGrowsTheSet)
{
    BitSet set(10);
    // Index 100 needs a count of 101. The growth happens although the new bit is clear anyway.
    set.clearBit(100);
    EXPECT_EQ(set.bitCount(), 101u) << "clearing grows too";
    set.setBit(200);
    EXPECT_EQ(set.bitCount(), 201u);
    EXPECT_TRUE(set.testBit(200));
    EXPECT_EQ(set.countSet(), 1u);

    // The highest valid index is kMaxBitCount - 1, because index i needs a count of i + 1. The
    // refused setBit leaves the count alone, and setBitCount reports the same limit by returning
    // false.
    set.setBit(BitSet::kMaxBitCount);
    EXPECT_EQ(set.bitCount(), 201u) << "an index past the limit is ignored";
    EXPECT_FALSE(set.setBitCount(BitSet::kMaxBitCount + 1));
}

TEST(BitSet, ShrinkingClearsTheBitsItDrops)
{
    BitSet withinWord(64);
    withinWord.setAll();
    ASSERT_TRUE(withinWord.setBitCount(20));
    EXPECT_EQ(withinWord.wordCount(), 1u);
    EXPECT_FALSE(withinWord.testBit(25));
    EXPECT_EQ(withinWord.countSet(-1), 20u);
    // Growing again is the real check: testBit(25) alone could answer false from the count, but
    // stale ones left in the word would now be counted and give more than 20.
    ASSERT_TRUE(withinWord.setBitCount(64));
    EXPECT_EQ(withinWord.countSet(), 20u) << "dropped bits do not come back when the set grows";

    // Going from 30 to 10 bits stays within one word, so no word is released and bits 10 to 29
    // have to be cleared individually.
    BitSet sameWord(30);
    sameWord.setAll();
    ASSERT_TRUE(sameWord.setBitCount(10));
    ASSERT_TRUE(sameWord.setBitCount(30));
    EXPECT_EQ(sameWord.countSet(), 10u);

    BitSet emptied(50);
    emptied.setAll();
    ASSERT_TRUE(emptied.setBitCount(0));
    EXPECT_EQ(emptied.wordCount(), 0u);
    // The searches tell two failures apart: -2 means the set has no bits at all, -1 means it has
    // bits but none matches.
    EXPECT_EQ(emptied.findFirstSet(), -2);
}

TEST(BitSet, SetsWithTheSameBitsAreEqual)
{
    BitSet all(20);
    all.setAll();
    BitSet oneByOne(20);
    for (std::uint32_t i = 0; i < 20; ++i)
        oneByOne.setBit(i);
    EXPECT_TRUE(all.equals(oneByOne)) << "setAll sets no bit beyond the count";
    EXPECT_EQ(all.wordAt(0), 0xFFFFFu);

    BitSet raw(20);
    // All 32 bits are written into a set of 20. The top 12 must be masked off, or raw would differ
    // from a set filled by setAll.
    raw.setWordAt(0, 0xFFFFFFFF);
    EXPECT_TRUE(raw.equals(all));
    // Unlike setBit, a raw word write outside the set does not grow it; the write is dropped.
    raw.setWordAt(5, 1);
    EXPECT_EQ(raw.wordAt(5), 0u);

    EXPECT_TRUE(BitSet(20).notEquals(BitSet(21)));
    EXPECT_TRUE(BitSet(20).equals(BitSet(20)));
}

TEST(BitSet, WordWiseOperationsNeedEqualCounts)
{
    BitSet a = setWithBits(40, { 1, 2, 35 });
    const BitSet b = setWithBits(40, { 2, 3, 35, 39 });
    BitSet anded = a;
    anded.andWith(b);
    EXPECT_TRUE(anded.equals(setWithBits(40, { 2, 35 })));
    BitSet ored = a;
    ored.orWith(b);
    EXPECT_TRUE(ored.equals(setWithBits(40, { 1, 2, 3, 35, 39 })));
    BitSet xored = a;
    xored.xorWith(b);
    EXPECT_TRUE(xored.equals(setWithBits(40, { 1, 3, 39 })));

    // Counts 40 and 41 both take two words, so a comparison of word counts would not notice the
    // mismatch. The bit counts themselves must agree.
    BitSet other = setWithBits(41, { 1 });
    a.andWith(other);
    a.orWith(other);
    a.xorWith(other);
    EXPECT_TRUE(a.equals(setWithBits(40, { 1, 2, 35 }))) << "different counts change nothing";
}

TEST(BitSet, CountingAndSearching)
{
    struct Case {
        std::uint32_t count;
        std::vector<std::uint32_t> bits;
        std::int32_t firstSet, firstClear, lastSet;
    };
    // The 70-bit rows span three words, so bit 64 is the first bit of the last one. The 64-bit row
    // ends exactly on a word boundary, with no partial word to mask.
    const Case cases[] = {
        { 0, {}, -2, -2, -2 },
        { 10, {}, -1, 0, -1 },
        { 70, { 3, 64 }, 3, 0, 64 },
        { 70, { 0, 1, 2 }, 0, 3, 2 },
        { 64, {}, -1, 0, -1 },
    };
    for (const Case& c : cases) {
        BitSet set(c.count);
        for (std::uint32_t bit : c.bits)
            set.setBit(bit);
        EXPECT_EQ(set.findFirstSet(), c.firstSet) << c.count;
        EXPECT_EQ(set.findFirstClear(), c.firstClear) << c.count;
        EXPECT_EQ(set.findLastSet(), c.lastSet) << c.count;
        EXPECT_EQ(set.isEmpty(), c.bits.empty()) << c.count;
    }

    BitSet full(40);
    full.setAll();
    // The last word holds 8 valid bits and 24 unused zeros. Those zeros must not be reported as a
    // clear bit at 40.
    EXPECT_EQ(full.findFirstClear(), -1);
    full.clearBit(37);
    EXPECT_EQ(full.findFirstClear(), 37) << "whole words of ones are passed over";

    const BitSet counted = setWithBits(70, { 0, 31, 32, 69 });
    EXPECT_EQ(counted.countSet(-1), 4u);
    EXPECT_EQ(counted.countSet(0), 0u);
    // The argument is an exclusive upper index: 32 covers bits 0 and 31, while 33 also takes in
    // bit 32. A value of -1, or one beyond the count, covers the whole set.
    EXPECT_EQ(counted.countSet(32), 2u);
    EXPECT_EQ(counted.countSet(33), 3u);
    EXPECT_EQ(counted.countSet(1000), 4u);
    EXPECT_EQ(BitSet().countSet(), 0u);
}

TEST(BitSet, CopiesAreIndependent)
{
    BitSet original = setWithBits(50, { 7 });
    BitSet copy(original);
    copy.setBit(8);
    BitSet assigned(3);
    assigned = original;
    original.clearAll();
    EXPECT_TRUE(copy.testBit(7));
    EXPECT_FALSE(original.testBit(8));
    EXPECT_EQ(assigned.bitCount(), 50u);
    EXPECT_TRUE(assigned.testBit(7));
    // The reference makes source and destination the same object, so assignment must not discard
    // its words before copying them.
    const BitSet& sameSet = assigned;
    assigned = sameSet;
    EXPECT_TRUE(assigned.testBit(7));
}

TEST(BitSet, ChangesAreAnnounced)
{
    CountingBitSet set(40);
    set.setBit(1);
    set.clearBit(1);
    set.toggleBit(2);
    set.setAll();
    set.clearAll();
    // One announcement per call, including setAll and clearAll, which do not announce bit by bit.
    EXPECT_EQ(set.changes, 5);

    set.changes = 0;
    const BitSet other(40);
    set.andWith(other);
    set.orWith(other);
    set.setWordAt(0, 1);
    ASSERT_TRUE(set.setBitCount(100));
    EXPECT_EQ(set.changes, 0) << "word-wise operations and growth are silent";

    // Shrinking from 100 to 97 drops bits 97, 98 and 99. They were never set here, yet clearing
    // them still gives three announcements.
    ASSERT_TRUE(set.setBitCount(97));
    EXPECT_EQ(set.changes, 3) << "each bit dropped within the last word is cleared and announced";
}
