/*
 * Computes MD5 digests, in one call or piece by piece. md5Init must come first; md5Update then
 * gathers input in the state's block and runs transform() on each full one, folding it into the
 * four chaining words. md5Final sends the padding and the length through md5Update as well, which
 * completes the last block, and writes out the chaining words. How full the block is follows from
 * the bit count alone, so the two must stay in step.
 */
#include "files/text/Md5.h"

#include "core/text/String.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr std::size_t kBlockBytes = 64;

// Per round: the shift of each of the four steps, which message word step i takes, and the sine
// constants T[1..64] of the RFC.
constexpr int kShifts[4][4] = { { 7, 12, 17, 22 }, { 5, 9, 14, 20 }, { 4, 11, 16, 23 }, { 6, 10, 15, 21 } };

constexpr std::uint32_t kSines[64] = { 0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a,
    0xa8304613, 0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e,
    0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942,
    0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244, 0x432aff97, 0xab9423a7,
    0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1, 0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1,
    0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391 };

// Built byte by byte, so the result depends neither on the machine's byte order nor on the
// alignment of the input.
std::uint32_t loadLittleEndian(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16
        | std::uint32_t(bytes[3]) << 24;
}

void storeLittleEndian(std::uint32_t word, std::uint8_t* bytes)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
}

// The auxiliary function of the step's round and the message word the step takes.
std::uint32_t roundFunction(int step, std::uint32_t b, std::uint32_t c, std::uint32_t d, int& wordIndex)
{
    // Steps 0 to 63 fall into four rounds of 16. Each round takes all 16 message words once, in
    // its own order: step 16 takes word 1, step 32 word 5 and step 48 word 0.
    switch (step / 16) {
    case 0:
        wordIndex = step;
        return (b & c) | (~b & d);
    case 1:
        wordIndex = (5 * step + 1) % 16;
        return (b & d) | (c & ~d);
    case 2:
        wordIndex = (3 * step + 5) % 16;
        return b ^ c ^ d;
    default:
        wordIndex = (7 * step) % 16;
        return c ^ (b | ~d);
    }
}

void transform(std::uint32_t (&chain)[4], const std::uint8_t* block)
{
    std::uint32_t words[16];
    for (int i = 0; i < 16; ++i)
        words[i] = loadLittleEndian(block + 4 * i);
    std::uint32_t a = chain[0], b = chain[1], c = chain[2], d = chain[3];
    for (int step = 0; step < 64; ++step) {
        int wordIndex = 0;
        const std::uint32_t mixed = roundFunction(step, b, c, d, wordIndex) + a + kSines[step] + words[wordIndex];
        // The words move on one place, and the order matters: each is copied before it is
        // overwritten. b is still the old value when the rotated sum is added to it.
        a = d;
        d = c;
        c = b;
        b += std::rotl(mixed, kShifts[step / 16][step % 4]);
    }
    // The block's result is added to the earlier chaining values, not put in their place, so each
    // block builds on those before it.
    chain[0] += a;
    chain[1] += b;
    chain[2] += c;
    chain[3] += d;
}

std::uint64_t bitLength(const Md5State& state)
{
    return std::uint64_t(state.bitCount[1]) << 32 | state.bitCount[0];
}

} // namespace

void md5Init(Md5State& state)
{
    // A bit count of 0 also marks the block as empty, so its bytes need no clearing.
    state.bitCount[0] = 0;
    state.bitCount[1] = 0;
    state.chain[0] = 0x67452301;
    state.chain[1] = 0xefcdab89;
    state.chain[2] = 0x98badcfe;
    state.chain[3] = 0x10325476;
}

void md5Update(Md5State& state, const void* bytes, std::size_t count)
{
    // Returns before memcpy, so bytes may be null when count is 0.
    if (count == 0)
        return;
    const std::uint64_t before = bitLength(state);
    // Bytes waiting in the block: after 70 bytes the count is 560 bits, and 70 modulo 64 leaves 6.
    std::size_t filled = (before / 8) % kBlockBytes;
    const std::uint64_t after = before + (std::uint64_t(count) << 3); // modulo 2^64, as the RFC counts
    state.bitCount[0] = static_cast<std::uint32_t>(after);
    state.bitCount[1] = static_cast<std::uint32_t>(after >> 32);

    const auto* input = static_cast<const std::uint8_t*>(bytes);
    while (count > 0) {
        const std::size_t taken = std::min(count, kBlockBytes - filled);
        std::memcpy(state.block + filled, input, taken);
        filled += taken;
        input += taken;
        count -= taken;
        // A full block is used up at once, so fewer than 64 bytes wait between calls.
        if (filled == kBlockBytes) {
            transform(state.chain, state.block);
            filled = 0;
        }
    }
}

Md5Digest md5Final(Md5State& state)
{
    // Saved before padding, because md5Update adds the padding to the bit count too.
    std::uint8_t length[8];
    storeLittleEndian(state.bitCount[0], length);
    storeLittleEndian(state.bitCount[1], length + 4);
    // A 0x80 byte, then zeros up to 56 bytes modulo 64, then the length.
    static constexpr std::uint8_t kPadding[kBlockBytes] = { 0x80 };
    const std::size_t filled = (bitLength(state) / 8) % kBlockBytes;
    // Padding is 1 to 64 bytes, leaving 8 for the length: 3 waiting bytes get 53, while 60 get 60
    // and spill into a second block.
    md5Update(state, kPadding, filled < 56 ? 56 - filled : 120 - filled);
    // These 8 bytes fill the block exactly, so its transform has run before the chaining words are
    // read.
    md5Update(state, length, sizeof length);

    Md5Digest digest;
    for (int i = 0; i < 4; ++i)
        storeLittleEndian(state.chain[i], digest.data() + 4 * i);
    return digest;
}

Md5Digest computeMd5(const void* bytes, std::size_t count)
{
    Md5State state;
    md5Init(state);
    md5Update(state, bytes, count);
    return md5Final(state);
}

Md5Digest computeMd5(String& text)
{
    // Must precede length(), which may change when the text is converted.
    const char* bytes = text.text8();
    return computeMd5(bytes, std::size_t(text.length()));
}
