/*
 * Packs bits into 32-bit words and keeps the vector exactly as long as the bit count needs.
 * Comparing, counting and searching work on whole words and rely on the unused high bits of the
 * last word being zero. Single-bit writers go through holdIndex, which grows the set or refuses
 * the index, so they never touch those bits. Code that fills or overwrites whole words ends with
 * clearTail instead.
 */
#include "core/containers/BitSet.h"

#include <algorithm>
#include <bit>
#include <numeric>

namespace {

constexpr std::uint32_t kWordBits = 32;

std::size_t wordsFor(std::uint32_t bitCount)
{
    // Rounds up: 0 bits need 0 words, 32 need 1, 33 need (33 + 31) / 32 = 2.
    return (std::size_t(bitCount) + kWordBits - 1) / kWordBits;
}

std::uint32_t bitOf(std::uint32_t index)
{
    return std::uint32_t(1) << (index % kWordBits);
}

} // namespace

BitSet::BitSet(std::uint32_t bitCount)
{
    // Beyond the largest size the set starts empty; it grows as bits are set.
    static_cast<void>(setBitCount(bitCount));
}

BitSet& BitSet::operator=(const BitSet& other)
{
    assign(other);
    return *this;
}

void BitSet::assign(const BitSet& other)
{
    if (this == &other)
        return;
    m_words = other.m_words;
    m_bitCount = other.m_bitCount;
}

bool BitSet::setBitCount(std::uint32_t bitCount)
{
    if (bitCount > kMaxBitCount)
        return false;
    const std::uint32_t oldCount = m_bitCount;
    if (wordsFor(bitCount) == m_words.size()) {
        // Runs only when shrinking, say from 40 to 35 bits, clearing 35 to 39. m_bitCount must
        // still be the old count here: lowered first, clearBit would find each index out of range
        // and grow the set again.
        for (std::uint32_t i = bitCount; i < oldCount; ++i)
            clearBit(i);
        m_bitCount = bitCount;
        return true;
    }
    m_words.resize(wordsFor(bitCount), 0);
    m_bitCount = bitCount;
    // Needs the new m_bitCount: going from 70 to 40 bits keeps word 1 whole, with old bits 40 to
    // 63 still in it.
    clearTail();
    return true;
}

bool BitSet::holdIndex(std::uint32_t index)
{
    // The limit is tested before index + 1 is formed, so the sum cannot wrap to 0.
    return index < m_bitCount || (index < kMaxBitCount && setBitCount(index + 1));
}

void BitSet::setBit(std::uint32_t index)
{
    if (!holdIndex(index))
        return;
    m_words[index / kWordBits] |= bitOf(index);
    bitsChanged();
}

void BitSet::clearBit(std::uint32_t index)
{
    if (!holdIndex(index))
        return;
    m_words[index / kWordBits] &= ~bitOf(index);
    bitsChanged();
}

void BitSet::toggleBit(std::uint32_t index)
{
    if (!holdIndex(index))
        return;
    m_words[index / kWordBits] ^= bitOf(index);
    bitsChanged();
}

bool BitSet::testBit(std::uint32_t index) const
{
    return index < m_bitCount && (m_words[index / kWordBits] & bitOf(index)) != 0;
}

void BitSet::clearAll()
{
    std::fill(m_words.begin(), m_words.end(), 0);
    bitsChanged();
}

void BitSet::setAll()
{
    std::fill(m_words.begin(), m_words.end(), ~std::uint32_t(0));
    clearTail();
    bitsChanged();
}

bool BitSet::equals(const BitSet& other) const
{
    return m_bitCount == other.m_bitCount && m_words == other.m_words;
}

void BitSet::andWith(const BitSet& other)
{
    // Equal bit counts mean equal word counts, and two zero tails combine to a zero tail, so
    // clearTail is not needed.
    if (m_bitCount == other.m_bitCount)
        std::transform(m_words.begin(), m_words.end(), other.m_words.begin(), m_words.begin(), std::bit_and<>());
}

void BitSet::orWith(const BitSet& other)
{
    if (m_bitCount == other.m_bitCount)
        std::transform(m_words.begin(), m_words.end(), other.m_words.begin(), m_words.begin(), std::bit_or<>());
}

void BitSet::xorWith(const BitSet& other)
{
    if (m_bitCount == other.m_bitCount)
        std::transform(m_words.begin(), m_words.end(), other.m_words.begin(), m_words.begin(), std::bit_xor<>());
}

bool BitSet::isEmpty() const
{
    return std::all_of(m_words.begin(), m_words.end(), [](std::uint32_t word) { return word == 0; });
}

std::uint32_t BitSet::countSet(std::int32_t count) const
{
    const std::uint32_t limit = count < 0 ? m_bitCount : std::min(std::uint32_t(count), m_bitCount);
    const std::size_t fullWords = limit / kWordBits;
    std::uint32_t set = std::accumulate(m_words.begin(), m_words.begin() + std::ptrdiff_t(fullWords), std::uint32_t(0),
        [](std::uint32_t sum, std::uint32_t word) { return sum + std::popcount(word); });
    // For limit 40, word 0 is counted whole and the mask 0xFF picks bits 32 to 39. A multiple of
    // 32 must skip this, as fullWords may then equal the vector's size.
    if (limit % kWordBits != 0)
        set += std::popcount(m_words[fullWords] & (bitOf(limit) - 1));
    return set;
}

std::int32_t BitSet::findFirstSet() const
{
    if (m_bitCount == 0)
        return -2;
    for (std::size_t w = 0; w < m_words.size(); ++w)
        if (m_words[w] != 0)
            return static_cast<std::int32_t>(w * kWordBits + std::countr_zero(m_words[w]));
    return -1;
}

std::int32_t BitSet::findFirstClear() const
{
    if (m_bitCount == 0)
        return -2;
    for (std::size_t w = 0; w < m_words.size(); ++w) {
        if (m_words[w] == ~std::uint32_t(0))
            continue;
        const std::size_t index = w * kWordBits + std::countr_one(m_words[w]);
        // The zero tail looks clear: with 40 bits all set, word 1 is 0xFF and gives index 40,
        // which is no real bit.
        return index < m_bitCount ? static_cast<std::int32_t>(index) : -1;
    }
    return -1;
}

std::int32_t BitSet::findLastSet() const
{
    if (m_bitCount == 0)
        return -2;
    // Tests w before decrementing, so the unsigned counter stops after word 0.
    for (std::size_t w = m_words.size(); w-- > 0;)
        if (m_words[w] != 0)
            return static_cast<std::int32_t>(w * kWordBits + kWordBits - 1 - std::countl_zero(m_words[w]));
    return -1;
}

std::uint32_t BitSet::wordAt(std::uint32_t index) const
{
    return index < m_words.size() ? m_words[index] : 0;
}

void BitSet::setWordAt(std::uint32_t index, std::uint32_t value)
{
    if (index >= m_words.size())
        return;
    m_words[index] = value;
    clearTail();
}

std::uint32_t BitSet::tailMask() const
{
    // A multiple of 32 uses its whole last word; the formula would give 1 - 1 = 0 and wipe it.
    return m_bitCount % kWordBits == 0 ? ~std::uint32_t(0) : bitOf(m_bitCount) - 1;
}

void BitSet::clearTail()
{
    if (!m_words.empty())
        m_words.back() &= tailMask();
}
