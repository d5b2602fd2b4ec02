#pragma once

#include <cstdint>
#include <vector>

// A resizable set of bits in 32-bit words: bit i lives in word i / 32 at bit i % 32 (least
// significant first). Bits beyond the bit count are always clear, so sets with the same bits
// compare equal word by word.
//
// Every change of single bits, setAll, clearAll and freeing an ID ends with bitsChanged, the hook
// for subclasses; resizing without clearing bits and the word-wise operations do not call it.
//
// Bit counts are limited to kMaxBitCount, so that every index fits the int32 search results; an
// index that would pass it is ignored. Not locked: one thread at a time per set.
class BitSet {
public:
    static constexpr std::uint32_t kMaxBitCount = 0x7FFFFFFF;

    BitSet() = default;
    explicit BitSet(std::uint32_t bitCount);
    BitSet(const BitSet& other) = default;
    BitSet& operator=(const BitSet& other);
    virtual ~BitSet() = default;

    void assign(const BitSet& other);

    [[nodiscard]] std::uint32_t bitCount() const { return m_bitCount; }
    [[nodiscard]] std::uint32_t wordCount() const { return static_cast<std::uint32_t>(m_words.size()); }
    // Grows with clear bits or shrinks; bits dropped within the last word are cleared one by one
    // (each followed by bitsChanged). False, nothing changed, above kMaxBitCount.
    [[nodiscard]] bool setBitCount(std::uint32_t bitCount);

    // An index at or beyond the bit count first grows the set to index + 1 bits (clearing too).
    void setBit(std::uint32_t index);
    void clearBit(std::uint32_t index);
    void toggleBit(std::uint32_t index);
    // False beyond the bit count.
    [[nodiscard]] bool testBit(std::uint32_t index) const;
    void clearAll();
    void setAll();

    [[nodiscard]] bool equals(const BitSet& other) const;
    [[nodiscard]] bool notEquals(const BitSet& other) const { return !equals(other); }
    // Word-wise into this set, only when both have the same bit count; otherwise nothing happens.
    void andWith(const BitSet& other);
    void orWith(const BitSet& other);
    void xorWith(const BitSet& other);

    [[nodiscard]] bool isEmpty() const;
    // Set bits among the first count bits (-1: all of them).
    [[nodiscard]] std::uint32_t countSet(std::int32_t count = -1) const;
    // Lowest set bit; -1 when none is set, -2 when the bit count is 0.
    [[nodiscard]] std::int32_t findFirstSet() const;
    // Lowest clear bit below the bit count; -1 when every bit is set, -2 when the bit count is 0.
    [[nodiscard]] std::int32_t findFirstClear() const;
    // Highest set bit; -1 when none is set, -2 when the bit count is 0.
    [[nodiscard]] std::int32_t findLastSet() const;

    // Raw word access; reads beyond the word count give 0, writes there are ignored. Bits of the
    // last word beyond the bit count are not stored.
    [[nodiscard]] std::uint32_t wordAt(std::uint32_t index) const;
    void setWordAt(std::uint32_t index, std::uint32_t value);

protected:
    // Called after the bits were changed; does nothing here.
    virtual void bitsChanged() { }

private:
    // Makes room for the index; false when it passes the limit.
    [[nodiscard]] bool holdIndex(std::uint32_t index);
    // Clears the bits of the last word beyond the bit count.
    void clearTail();
    [[nodiscard]] std::uint32_t tailMask() const;

    std::uint32_t m_bitCount = 0;
    std::vector<std::uint32_t> m_words;
};
