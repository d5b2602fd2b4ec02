/*
 * Checks the MD5 functions against known digests written as lowercase hex. Two tables supply the
 * messages: the published suite, and lengths around the 64-byte block and its padding. Both tables
 * run through computeMd5 in one call and through init, three updates and final, so the two ways
 * must reach the same literals. The last tests cover a zero byte inside the data and the String
 * overload with narrow and wide text.
 */
#include "files/text/Md5.h"

#include "core/text/String.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string hexOf(const Md5Digest& digest)
{
    std::string hex;
    for (const std::uint8_t byte : digest) {
        // Room for two digits and the terminator that snprintf adds. The width in the format keeps
        // a leading zero: the byte 10 gives "0a".
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

struct DigestCase {
    // A std::string keeps its own length, which the boundary messages need: their first byte is 0
    // and would end a C string at once.
    std::string message;
    const char* digest;
};

// The test suite of RFC 1321, appendix A.5.
const std::vector<DigestCase>& rfc1321Suite()
{
    static const std::vector<DigestCase> suite = {
        { "", "d41d8cd98f00b204e9800998ecf8427e" },
        { "a", "0cc175b9c0f1b6a831c399e269772661" },
        { "abc", "900150983cd24fb0d6963f7d28e17f72" },
        { "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
        { "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b" },
        { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f" },
        { "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
            "57edf4a22be3c955ac49da2e2107b67a" },
    };
    return suite;
}

// Messages whose lengths sit on the padding and block boundaries; digests from an independent
// implementation (Python's hashlib) of the bytes i * 7 % 251.
const std::vector<DigestCase>& boundarySuite()
{
    // MD5 appends one marker byte and an 8-byte length. So 55 bytes just fill a block (55 + 1 + 8
    // = 64), while 56 need a second one; 119 and 120 are the same edge one block later.
    static const std::vector<DigestCase> suite = [] {
        const std::vector<std::pair<std::size_t, const char*>> lengths = {
            { 55, "a3c81137436036ad8b477da25301a150" },
            { 56, "64c7901679c62fee89dae9fdc90f6cdc" },
            { 57, "de3640741df50a25ebfbf7bfad1df856" },
            { 63, "ca2a2c51613f550d77bfa700fa71b2f3" },
            { 64, "c1e181645d10867b9810b9ab454f39fd" },
            { 65, "8ce7034cd47c2e5766f920d9f6cd25b2" },
            { 119, "bbee0fa54927be9cec551823419525d6" },
            { 120, "bec94d18929378fdb98c26a97f1dba72" },
            { 127, "5fb11d06c9273fdf705c65afd0a39694" },
            { 128, "3eba58a155f6aa0ef467626f0e78d53b" },
            { 129, "a80321e4a33967fbffb1b55d8a9382a3" },
        };
        std::vector<DigestCase> cases;
        for (const auto& [length, digest] : lengths) {
            std::string message;
            for (std::size_t i = 0; i < length; ++i)
                message.push_back(static_cast<char>(i * 7 % 251));
            cases.push_back({ message, digest });
        }
        return cases;
    }();
    return suite;
}

// Needs firstCut <= secondCut <= message.size(), since the piece lengths are unsigned differences
// and would wrap. Equal cuts give an update of zero bytes, which must not change the digest.
Md5Digest digestInPieces(const std::string& message, std::size_t firstCut, std::size_t secondCut)
{
    Md5State state;
    md5Init(state);
    md5Update(state, message.data(), firstCut);
    md5Update(state, message.data() + firstCut, secondCut - firstCut);
    md5Update(state, message.data() + secondCut, message.size() - secondCut);
    return md5Final(state);
}

TEST(Md5, MatchesTheRfcSuiteAndTheBoundaryLengthsInOnePiece)
{
    for (const auto* suite : { &rfc1321Suite(), &boundarySuite() })
        for (const DigestCase& c : *suite)
            EXPECT_EQ(hexOf(computeMd5(c.message.data(), c.message.size())), c.digest) << "length " << c.message.size();
}

TEST(Md5, GivesTheSameDigestFedInPiecesCutAnywhere)
{
    for (const auto* suite : { &rfc1321Suite(), &boundarySuite() })
        for (const DigestCase& c : *suite)
            for (std::size_t first = 0; first <= c.message.size(); ++first)
                for (std::size_t second = first; second <= c.message.size(); second += 9)
                    ASSERT_EQ(hexOf(digestInPieces(c.message, first, second)), c.digest)
                        << "length " << c.message.size() << " cut at " << first << " and " << second;
}

TEST(Md5, DigestsZeroBytesAsPartOfTheData)
{
    const char bytes[] = { 'p', 'a', 's', 's', 0, 'w', 'o', 'r', 'd' };
    EXPECT_EQ(hexOf(computeMd5(bytes, sizeof bytes)), "0a45ee03925ef3cab71483d018a4317c");

    String text(bytes, sizeof bytes, false);
    EXPECT_EQ(hexOf(computeMd5(text)), "0a45ee03925ef3cab71483d018a4317c");
}

TEST(Md5, DigestsAWideStringAsItsTextInTheSystemCodePage)
{
    // The system code page is Mac Roman, where é is the byte 0x8E.
    String wide(u"\u00E9");
    // The digest call changes its argument: the String is no longer wide afterwards.
    EXPECT_EQ(hexOf(computeMd5(wide)), "f1663aba9ffae5338b6382a24b2e5377");
    EXPECT_FALSE(wide.isWide());

    String ascii(u"abc");
    EXPECT_EQ(hexOf(computeMd5(ascii)), "900150983cd24fb0d6963f7d28e17f72");
}

} // namespace
