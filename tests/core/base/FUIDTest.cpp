/*
 * Checks the 16-byte identifier class: how four 32-bit words map to bytes and text, how both text
 * forms are parsed, which value counts as invalid, and how ids are ordered, assigned, compared and
 * generated. Many tests start from kCounting, whose bytes run from 1 to 16, so that a swapped or
 * dropped byte shows in the result. The helpers turn an id into standard strings and vectors,
 * which compare by content. Generated ids are also read by libuuid, so the class is not judged by
 * its own parser alone.
 */
#include "core/base/FUID.h"
#include "core/base/FUnknown.h"
#include "core/base/IDependent.h"
#include "core/base/IUpdateHandler.h"
#include "core/base/IUpdateManager.h"
#include "core/base/InterfaceIds.h"

#include <gtest/gtest.h>
#include <uuid/uuid.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

const FUID kCounting { 0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10 };

std::string plainText(const FUID& id)
{
    // The buffer must hold the 32 digits and the terminator, because the return builds the
    // std::string by reading up to the null.
    char text[FUID::kPlainTextSize];
    id.toString(text);
    return text;
}

std::string bracedText(const FUID& id)
{
    char text[FUID::kBracedTextSize];
    id.toBracedString(text);
    return text;
}

std::vector<std::uint8_t> bytesOf(const FUID& id)
{
    // bytes() is called twice and must refer to the same array both times, or the two iterators
    // would not form a range. The braces still select the iterator-range constructor, since
    // pointers do not convert to byte elements.
    return { std::begin(id.bytes()), std::end(id.bytes()) };
}

} // namespace

TEST(FUID, WordsAreStoredBigEndianAndShownInByteOrder)
{
    // The high byte of each word comes first, so 0x01020304 gives 1, 2, 3, 4 whatever the byte
    // order of the host.
    const std::vector<std::uint8_t> expected { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
    EXPECT_EQ(bytesOf(kCounting), expected);
    EXPECT_EQ(plainText(kCounting), "0102030405060708090A0B0C0D0E0F10");
    // The groups of 8-4-4-4-12 digits do not follow the word borders: the second word splits into
    // 0506-0708, and the third gives 090A and then the first four digits of the last group.
    EXPECT_EQ(bracedText(kCounting), "{01020304-0506-0708-090A-0B0C0D0E0F10}");
    EXPECT_EQ(kCounting.getLong1(), 0x01020304u);
    EXPECT_EQ(kCounting.getLong2(), 0x05060708u);
    EXPECT_EQ(kCounting.getLong3(), 0x090A0B0Cu);
    EXPECT_EQ(kCounting.getLong4(), 0x0D0E0F10u);

    std::uint32_t words[4] = {};
    kCounting.toWords(words[0], words[1], words[2], words[3]);
    EXPECT_EQ(FUID(words[0], words[1], words[2], words[3]), kCounting);

    std::uint8_t raw[16] = {};
    kCounting.toBytes(raw);
    EXPECT_EQ(FUID(raw), kCounting);
}

TEST(FUID, BaseInterfaceIdPrintsInTheComponentObjectModelForm)
{
    // The third word fills bytes 8 to 11, so its upper half prints as the group C000 and its lower
    // half opens the last group, which ends in 46.
    EXPECT_EQ(bracedText(FUID(0, 0, 0xC0000000, 0x46)), "{00000000-0000-0000-C000-000000000046}");
    EXPECT_EQ(FUID(0, 0, 0xC0000000, 0x46), FUnknown::iid);
}

TEST(FUID, FrameworkInterfaceIdsHaveTheirPublishedValues)
{
    // The expected values are written as text, so a mistyped word in a declaration shows as a
    // readable difference in the failure message.
    const struct {
        const FUID& id;
        const char* braced;
    } cases[] = {
        { FUnknown::iid, "{00000000-0000-0000-C000-000000000046}" },
        { InterfaceIds::IString, "{F99DB7A3-0FC1-4821-800B-0CF98E348EDF}" },
        { InterfaceIds::IStringResult, "{550798BC-8720-49DB-8492-0A153B50B7A8}" },
        { IDependent::iid, "{F52B7AAE-DE72-416D-8AF1-8ACE9DD7BD5E}" },
        { IUpdateHandler::iid, "{F5246D56-8654-4D60-B026-AFB57B697B37}" },
        { IUpdateManager::iid, "{030B780C-D6E6-418D-8CE0-0BC209C834D4}" },
        { InterfaceIds::IPersistentState, "{BA1A4637-3C9F-46D0-A65D-BA0EB85DA829}" },
        { InterfaceIds::IAttributes, "{FA1E32F9-CA6D-46F5-A982-F956B1191B58}" },
        { InterfaceIds::IAttributes2, "{1382126A-FECA-4871-97D5-2A45B042AE99}" },
        { InterfaceIds::ICopyable, "{D45406B9-3A2D-4443-9DAD-9BA985A1454B}" },
        { InterfaceIds::ISizeableStream, "{04F9549E-E02F-4E6E-87E8-6A8747F4E17F}" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(bracedText(c.id), c.braced);
}

TEST(FUID, AllZeroIdIsInvalidAndAnyOtherByteMakesItValid)
{
    const FUID zero;
    EXPECT_FALSE(zero.isValid());
    EXPECT_EQ(plainText(zero), std::string(32, '0'));
    // A null byte pointer yields the all-zero id instead of being read.
    EXPECT_FALSE(FUID(nullptr).isValid());
    static_assert(FUnknown::iid.isValid(), "usable in constant expressions");
    // A single set bit at either end is enough: the lowest bit of the last byte here, the highest
    // bit of the first byte below. A check that skipped an outer word would fail one of them.
    EXPECT_TRUE(FUID(0, 0, 0, 1).isValid());
    EXPECT_TRUE(FUID(0x80000000, 0, 0, 0).isValid());
}

TEST(FUID, FromStringAcceptsBothCasesAndToStringWritesUpperCase)
{
    FUID upper, lower;
    ASSERT_TRUE(upper.fromString("F99DB7A30FC14821800B0CF98E348EDF"));
    ASSERT_TRUE(lower.fromString("f99db7a30fc14821800b0cf98e348edf"));
    EXPECT_EQ(upper, InterfaceIds::IString);
    EXPECT_EQ(lower, upper);
    EXPECT_EQ(plainText(lower), "F99DB7A30FC14821800B0CF98E348EDF");
}

TEST(FUID, FromStringRefusesEverythingButExactly32HexDigitsAndKeepsTheId)
{
    // The entries with a leading space, a 0x prefix or a plus sign are 32 characters long, so the
    // length alone does not rule them out. Number parsers such as strtoul accept such prefixes,
    // which is why each character has to be checked as a digit.
    const char* const refused[] = {
        nullptr,
        "",
        "0102030405060708090A0B0C0D0E0F1", // 31
        "0102030405060708090A0B0C0D0E0F100", // 33
        "GHIJKLMNOPQRSTUVWXYZGHIJKLMNOPQR", // 32, no digit at all
        "0102030405060708090A0B0C0D0E0FG0", // one bad character
        " 102030405060708090A0B0C0D0E0F10", // white space
        "0x02030405060708090A0B0C0D0E0F10",
        "+1020304050607080 0A0B0C0D0E0F10",
        "{01020304-0506-0708-090A-0B0C0D0E0F10}",
    };
    for (const char* text : refused) {
        // Starting from a non-zero id makes both a partly written result and a cleared one visible
        // after the refusal.
        FUID id = kCounting;
        EXPECT_FALSE(id.fromString(text)) << (text ? text : "(null)");
        EXPECT_EQ(id, kCounting) << (text ? text : "(null)");
    }
}

TEST(FUID, BracedFormParsesDigitsAndPassesOverTheSeparators)
{
    FUID id;
    ASSERT_TRUE(id.fromBracedString("{01020304-0506-0708-090a-0B0C0D0E0F10}"));
    EXPECT_EQ(id, kCounting);

    FUID other;
    // Separators go by position: offsets 0, 9, 14, 19, 24 and 37 are passed over, and brackets, an
    // x, an underscore, a dot or a space there do not change the result.
    ASSERT_TRUE(other.fromBracedString("(01020304x0506_0708.090A 0B0C0D0E0F10)"));
    EXPECT_EQ(other, kCounting);

    // The entry with the moved dash keeps the full length of 38, but has a dash at offset 8, where
    // a digit belongs, and a digit at offset 9. The last entry shows that the plain form is not
    // accepted here.
    const char* const refused[] = {
        nullptr,
        "",
        "{01020304-0506-0708-090A-0B0C0D0E0F1}",
        "{01020304-0506-0708-090A-0B0C0D0E0F100}",
        "{01020304-0506-0708-090A-0B0C0D0E0FX0}",
        "{0102030-40506-0708-090A-0B0C0D0E0F10}", // a digit where a separator belongs
        "0102030405060708090A0B0C0D0E0F10",
    };
    for (const char* text : refused) {
        FUID kept = InterfaceIds::ICopyable;
        EXPECT_FALSE(kept.fromBracedString(text)) << (text ? text : "(null)");
        EXPECT_EQ(kept, InterfaceIds::ICopyable);
    }
}

TEST(FUID, TextFormsRoundTrip)
{
    // Random ids bring in byte values above 0x10, which kCounting does not contain.
    for (int i = 0; i < 200; ++i) {
        FUID id;
        ASSERT_TRUE(id.generate());
        FUID plain, braced;
        ASSERT_TRUE(plain.fromString(plainText(id).c_str()));
        ASSERT_TRUE(braced.fromBracedString(bracedText(id).c_str()));
        EXPECT_EQ(plain, id);
        EXPECT_EQ(braced, id);
    }
}

TEST(FUID, PrintCodeWritesEachSourceForm)
{
    // Forms 0, 1 and 2 have a text of their own. 7 and -1 give the same class declaration, so the
    // fallback is tried on both sides of that range.
    const struct {
        int form;
        const char* text;
    } cases[] = {
        { 0, "INLINE_UID (0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10)" },
        { 1, "DECLARE_UID (0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10)" },
        { 2, "FUID (0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10)" },
        { 7, "DECLARE_CLASS_IID (Interface, 0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10)" },
        { -1, "DECLARE_CLASS_IID (Interface, 0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10)" },
    };
    for (const auto& c : cases) {
        char buffer[FUID::kCodeTextSize];
        kCounting.printCode(buffer, c.form);
        EXPECT_STREQ(buffer, c.text);
    }

    // Capturing has to begin before the call. With a null buffer the text goes to standard output
    // and gains a newline that the buffer form does not have.
    testing::internal::CaptureStdout();
    kCounting.printCode(nullptr, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "FUID (0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10)\n");
}

TEST(FUID, OrdersByUnsignedBytes)
{
    // The first bytes are 0x7F and 0x80. Read as signed they would be 127 and -128 and the order
    // would turn round; the 0xFF bytes that follow in low must not matter, as the first difference
    // decides.
    const FUID low(0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
    const FUID high(0x80000000, 0, 0, 0);
    EXPECT_LT(low, high);
    EXPECT_LT(FUID(0, 0, 0, 0xFE), FUID(0, 0, 0, 0xFF));
    EXPECT_EQ(FUID(1, 2, 3, 4) <=> FUID(1, 2, 3, 4), std::strong_ordering::equal);

    // The higher id is inserted first, so finding 1 at the front shows that the map sorted by the
    // ids and not by insertion.
    std::map<FUID, int> sorted { { high, 2 }, { low, 1 } };
    EXPECT_EQ(sorted.begin()->second, 1);
}

TEST(FUID, AssignCopiesOrClears)
{
    FUID id;
    EXPECT_EQ(id.assign(kCounting), kCounting);
    // The cast names the byte-pointer overload. The id still holds kCounting from the line above,
    // so an invalid result proves that null clears it.
    EXPECT_FALSE(id.assign(static_cast<const std::uint8_t*>(nullptr)).isValid());
    const std::uint8_t raw[16] = { 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01 };
    EXPECT_EQ(id.assign(raw), FUID(0xFF000000, 0, 0, 1));
}

TEST(FUID, RawIdsCompareByAllSixteenBytes)
{
    // The second id is a copy at another address, so equality has to come from the contents.
    EXPECT_TRUE(iidEqual(kCounting, FUID(kCounting)));
    // Each round flips the top bit of one byte, so a comparison that left out any of the 16
    // positions would fail in that round.
    for (int i = 0; i < 16; ++i) {
        std::uint8_t raw[16];
        kCounting.toBytes(raw);
        raw[i] ^= 0x80;
        EXPECT_FALSE(iidEqual(kCounting, FUID(raw).bytes())) << "byte " << i;
    }
}

TEST(FUID, GeneratedIdsAreRandomVersion4AndParseAlikeWithAnIndependentParser)
{
    FUID first, second;
    ASSERT_TRUE(first.generate());
    ASSERT_TRUE(second.generate());
    EXPECT_NE(first, second);

    for (int i = 0; i < 100; ++i) {
        FUID id;
        ASSERT_TRUE(id.generate());
        const std::string braced = bracedText(id);
        // The braced text has 38 characters; dropping the brace at each end leaves the 36 that
        // uuid_parse expects.
        const std::string canonical = braced.substr(1, 36);
        uuid_t parsed;
        ASSERT_EQ(uuid_parse(canonical.c_str(), parsed), 0) << canonical;
        EXPECT_EQ(std::memcmp(parsed, id.bytes(), 16), 0) << canonical;
        // Version and variant sit in fixed bits of the id, so plain random bytes without them
        // would almost surely fail within the hundred rounds.
        EXPECT_EQ(uuid_type(parsed), UUID_TYPE_DCE_RANDOM) << canonical;
        EXPECT_EQ(uuid_variant(parsed), UUID_VARIANT_DCE) << canonical;
    }
}
