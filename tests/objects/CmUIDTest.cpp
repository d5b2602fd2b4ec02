/*
 * Checks the text forms of CmUID: a 26-character base-32 form, a hex record in archives that is
 * read leniently, and a hex attribute that is read strictly. Most reading tests start from
 * kSample, so that bytes a read leaves alone, or a failed read that changed something, can be
 * seen. The container test relies on equality, order and hash all going by the same 16 bytes.
 */
#include "objects/CmUID.h"

#include "core/text/String.h"
#include "objects/CmOrderedArray.h"
#include "tests/objects/FakeAttributeSet.h"
#include "tests/objects/MemoryArchive.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace TestSupport;

// gtest would print an ID as the 16-byte array it converts to.
void PrintTo(const CmUID& id, std::ostream* out)
{
    char text[FUID::kPlainTextSize];
    id.toString(text);
    *out << text;
}

namespace {

// The digits run up and then down, so swapped bytes or half-bytes would change the text.
const CmUID kSample(0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210);

std::string base32Of(const CmUID& id)
{
    char text[CmUID::kBase32TextSize];
    id.toBase32(text);
    return text;
}

// Builds a string record by hand: a 32-bit length that counts the closing zero, the characters,
// then the zero. 32 digits give a length of 33.
std::vector<std::uint8_t> recordOf(const std::string& text)
{
    std::vector<std::uint8_t> bytes;
    appendInt32(bytes, std::int32_t(text.size() + 1));
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

} // namespace

TEST(CmUID, Base32FormRoundTrips)
{
    std::uint8_t firstByteOne[16] = { 1 };
    std::uint8_t allOnes[16];
    std::fill(std::begin(allOnes), std::end(allOnes), 0xFF);
    EXPECT_EQ(base32Of(CmUID()), std::string(26, '0'));
    // The lowest bits come first: a 1 in the first byte shows up in the first character.
    EXPECT_EQ(base32Of(CmUID(firstByteOne)), "1" + std::string(25, '0'));
    // 128 bits are 25 groups of five with 3 bits over. Five set bits give V, which is 31, and the
    // last three give 7.
    EXPECT_EQ(base32Of(CmUID(allOnes)), std::string(25, 'V') + "7") << "the last character holds 3 bits";

    for (const CmUID& id : { kSample, CmUID(allOnes), CmUID(firstByteOne), CmUID(0x80000000, 0, 0, 1) }) {
        CmUID read;
        ASSERT_TRUE(read.fromBase32(base32Of(id).c_str()));
        EXPECT_EQ(read, id) << base32Of(id);
    }
    CmUID random;
    ASSERT_TRUE(random.generate());
    CmUID read;
    ASSERT_TRUE(read.fromBase32(base32Of(random).c_str()));
    EXPECT_EQ(read, random);
}

TEST(CmUID, Base32ReadingTakesFiveBitsAndRefusesShortText)
{
    CmUID id = kSample;
    // Four characters are too few for an ID, and the refusal must come before any byte is changed.
    EXPECT_FALSE(id.fromBase32("0123"));
    EXPECT_FALSE(id.fromBase32(nullptr));
    EXPECT_EQ(id, kSample) << "unchanged";
    std::string lower = base32Of(kSample);
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_TRUE(id.fromBase32(lower.c_str()));
    EXPECT_EQ(id, kSample) << "a lower-case letter differs only in a bit that is not used";
    ASSERT_TRUE(id.fromBase32(("W" + std::string(25, '0')).c_str()));
    EXPECT_EQ(id, CmUID()) << "W is 32, whose low 5 bits are 0";
}

TEST(CmUID, HexRecordIsAStringRecordOf32Digits)
{
    MemoryArchive archive;
    ASSERT_TRUE(kSample.writeTo(archive));
    EXPECT_EQ(archive.bytes(), recordOf("0123456789ABCDEFFEDCBA9876543210"));

    archive.rewind();
    CmUID read;
    ASSERT_TRUE(read.readFrom(archive));
    EXPECT_EQ(read, kSample);
    String text;
    kSample.toString(text);
    EXPECT_STREQ(text.text8(), "0123456789ABCDEFFEDCBA9876543210");
}

TEST(CmUID, HexReadingIsLenient)
{
    struct Row {
        const char* text;
        const char* expected;
    };
    // Each row is read over kSample, two characters to a byte. In zz1z the first pair gives 00 and
    // the second 10, and the bytes from 45 on stay. 123 gives 12 and 30.
    const Row rows[] = {
        { "abcdef01", "ABCDEF0189ABCDEFFEDCBA9876543210" }, // 8 digits set 4 bytes, the rest stays
        { "zz1z",
            "0010"
            "456789ABCDEFFEDCBA9876543210" }, // no digit: 0 high, nothing low
        { "123",
            "123045"
            "6789ABCDEFFEDCBA9876543210" }, // an odd digit is the high half
        { "", "0123456789ABCDEFFEDCBA9876543210" },
        { "11111111111111111111111111111111FF", "11111111111111111111111111111111" }, // 32 at most
    };
    for (const Row& row : rows) {
        MemoryArchive archive(recordOf(row.text), {});
        CmUID id = kSample;
        ASSERT_TRUE(id.readFrom(archive)) << row.text;
        char text[FUID::kPlainTextSize];
        id.toString(text);
        EXPECT_STREQ(text, row.expected) << row.text;
    }
    // An empty string record (length 0, as a null text is written) is an ID without digits, and the
    // record after it is read in step.
    std::vector<std::uint8_t> emptyThenFull { 0, 0, 0, 0 };
    const auto full = recordOf("0123456789ABCDEFFEDCBA9876543210");
    emptyThenFull.insert(emptyThenFull.end(), full.begin(), full.end());
    MemoryArchive twoRecords(emptyThenFull, {});
    CmUID empty;
    ASSERT_TRUE(empty.readFrom(twoRecords));
    EXPECT_EQ(empty, CmUID());
    CmUID next;
    ASSERT_TRUE(next.readFrom(twoRecords));
    EXPECT_EQ(next, kSample);

    // The length announces 33 characters but only two follow, so the read fails, and the two
    // digits that did arrive are not applied.
    MemoryArchive truncated(std::vector<std::uint8_t> { 33, 0, 0, 0, '0', '1' }, {});
    CmUID id = kSample;
    EXPECT_FALSE(id.readFrom(truncated));
    EXPECT_EQ(id, kSample);
}

TEST(CmUID, EqualDistinctIDsAreFoundInOrderedAndHashedContainers)
{
    CmOrderedArray sorted;
    sorted.setOwnership(Ownership::Adopt);
    // Added out of order, so the index checked below shows that the array sorts. The adopting
    // array takes over the new objects.
    for (std::uint32_t word : { 5u, 1u, 9u, 3u, 7u })
        ASSERT_TRUE(sorted.add(new CmUID(word, 0, 0, word)));
    // A separate object with equal bytes, so a search by address would not find it.
    const CmUID probe(7, 0, 0, 7);
    CmObject* found = sorted.find(&probe);
    ASSERT_NE(found, nullptr);
    EXPECT_NE(found, &probe);
    EXPECT_TRUE(found->isEqual(&probe));
    EXPECT_EQ(sorted.indexOf(&probe), 3) << "sorted by bytes: 1 3 5 7 9";
    EXPECT_EQ(sorted.indexOf(CmUID(8, 0, 0, 8).clone()), -1);

    // Equal IDs need equal hashes, or a hashed container would look in the wrong place.
    EXPECT_EQ(found->hash(101), probe.hash(101));
    EXPECT_LT(probe.hash(7), 7u);
    EXPECT_EQ(probe.compare(found), 0);
    EXPECT_LT(CmUID(1, 0, 0, 0).compare(&probe), 0);
    // The first byte is 0x80 here and 0 in the probe. Read as a signed value it would be negative
    // and sort first.
    EXPECT_GT(CmUID(0x80000000, 0, 0, 0).compare(&probe), 0) << "bytes order unsigned";
    EXPECT_FALSE(probe.isEqual(nullptr));

    std::set<CmUID> ids { CmUID(2, 0, 0, 0), CmUID(1, 0, 0, 0) };
    EXPECT_TRUE(ids.contains(CmUID(1, 0, 0, 0)));
}

TEST(CmUID, AttributeFormIsStrict)
{
    TestSupport::FakeAttributeSet attributes;
    ASSERT_TRUE(kSample.storeAttributes(attributes));
    EXPECT_EQ(attributes.wideText("GUID"), u"0123456789ABCDEFFEDCBA9876543210");
    CmUID read;
    ASSERT_TRUE(read.restoreAttributes(attributes));
    EXPECT_EQ(read, kSample);

    // 31 digits, 33 digits and no hex text at all: unlike the archive form, the attribute must
    // have exactly 32 digits, and a refusal leaves the ID as it was.
    for (const char* text : { "0123456789ABCDEFFEDCBA987654321", "0123456789ABCDEFFEDCBA98765432100", "not an id" }) {
        TestSupport::FakeAttributeSet bad;
        EXPECT_TRUE(bad.setText("GUID", ConstString(text)));
        CmUID id = kSample;
        EXPECT_FALSE(id.restoreAttributes(bad)) << text;
        EXPECT_EQ(id, kSample);
    }
    TestSupport::FakeAttributeSet empty;
    // A missing attribute is a failure too, not an empty ID.
    EXPECT_FALSE(read.restoreAttributes(empty));
    const IPtr<CmObject> copy = kSample.clone();
    EXPECT_TRUE(copy->isEqual(&kSample));
    EXPECT_TRUE(copy->isTypeOf("CmObject"));
}
