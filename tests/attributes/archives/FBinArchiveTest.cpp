/*
 * Checks the binary form of FAttributes with fixed bytes for writing, hand-built bytes for
 * reading, and a round trip through both. The helpers bodyOf and readBody put a new memory stream
 * and archive around each call, so most tests handle just sets and byte strings. A body is a
 * 32-bit entry count followed by the entries, each a name with its length in front, a 16-bit kind
 * and the data of that kind.
 */
#include "attributes/archives/FBinArchive.h"

#include "attributes/FAttributes.h"
#include "files/streams/FMemoryStream.h"
#include "objects/CmString.h"
#include "tests/files/ArchiveBytes.h"
#include "tests/files/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace TestSupport;

namespace {

std::string bodyOf(FAttributes& set)
{
    FMemoryStream stream;
    EXPECT_TRUE(FBinArchive(stream).writeAttributes(set));
    return contentOf(stream);
}

bool readBody(FAttributes& set, const std::string& bytes)
{
    FMemoryStream stream;
    fillStream(stream, bytes);
    return FBinArchive(stream).readAttributes(set);
}

// Builds a name as a body stores it: a 32-bit length that counts the closing zero, then the
// characters and that zero. "a" gives the length 2, then 'a' and 0.
std::string text8(const char* text)
{
    std::string field = ArchiveBytes().int32(std::int32_t(std::strlen(text)) + 1).str();
    field.append(text, std::strlen(text) + 1);
    return field;
}

std::vector<std::string> namesOf(FAttributes& set)
{
    std::vector<std::string> names;
    for (std::int32_t index = 0; index < set.countAttributes(); ++index)
        names.emplace_back(set.getAttributeName(index));
    return names;
}

TEST(FBinArchive, PublishedBodies)
{
    FAttributes empty;
    EXPECT_EQ(bodyOf(empty), std::string(4, '\0'));

    FAttributes integer;
    ASSERT_TRUE(integer.setInt("a", 7));
    // Count 1, name length 2, "a" with its zero, kind 1, then 7 in eight bytes, low byte first: 4
    // + 4 + 2 + 2 + 8 = 20. The size is passed because the literal holds zeros, and std::string
    // would end at the first one.
    EXPECT_EQ(bodyOf(integer), std::string("\x01\0\0\0\x02\0\0\0a\0\x01\0\x07\0\0\0\0\0\0\0", 20));

    FAttributes wide;
    ASSERT_TRUE(wide.setWideString("t", u"\u00e9", true));
    // The length 6 covers two UTF-8 bytes for the accented letter, the closing zero and the three
    // bytes of the UTF-8 mark, which stands behind the text and not before it.
    EXPECT_EQ(bodyOf(wide),
        std::string("\x01\0\0\0\x02\0\0\0t\0\x08\0", 12) + std::string("\x06\0\0\0\xC3\xA9\0\xEF\xBB\xBF", 10));
}

TEST(FBinArchive, EveryKindItKnowsRoundTrips)
{
    FAttributes set;
    ASSERT_TRUE(set.setInt("i", -3));
    ASSERT_TRUE(set.setFloat("f", 0.5));
    ASSERT_TRUE(set.setString("s", "narrow", true));
    ASSERT_TRUE(set.setWideString("w", u"\u65e5", true));
    auto nested = makeObject<FAttributes>();
    ASSERT_TRUE(nested->setInt("deep", 1));
    ASSERT_TRUE(set.setObject("n", nested.take(), Ownership::Adopt));
    ASSERT_TRUE(set.appendInt("ints", 1));
    ASSERT_TRUE(set.appendInt("ints", 2));
    ASSERT_TRUE(set.appendFloat("floats", 1.5));
    static const char16_t borrowed[] = u"borrowed";
    ASSERT_TRUE(set.appendWideString("texts", borrowed, false));
    ASSERT_TRUE(set.appendWideString("texts", u"", false));
    auto sub = makeObject<FAttributes>();
    ASSERT_TRUE(sub->setInt("x", 9));
    ASSERT_TRUE(set.appendAttributes("subs", sub.take()));
    ASSERT_EQ(set.setBinary("bytes", "\0\1\2", 3, false), kResultOk);

    FAttributes back;
    ASSERT_TRUE(readBody(back, bodyOf(set)));
    EXPECT_EQ(namesOf(back), namesOf(set));
    EXPECT_EQ(back.getIntValue("i"), -3);
    double real = 0;
    ASSERT_TRUE(back.getFloat("f", real));
    EXPECT_DOUBLE_EQ(real, 0.5);
    EXPECT_STREQ(back.getString("s"), "narrow");
    EXPECT_EQ(std::u16string(back.getWideString("w")), u"\u65e5");
    ASSERT_NE(back.getAttributes("n"), nullptr);
    EXPECT_EQ(back.getAttributes("n")->getIntValue("deep"), 1);
    std::int64_t number = 0;
    ASSERT_TRUE(back.nextInt("ints", number));
    // Each nextInt steps along the list, so it takes the second call to reach the 2.
    ASSERT_TRUE(back.nextInt("ints", number));
    EXPECT_EQ(number, 2);
    ASSERT_TRUE(back.nextFloat("floats", real));
    EXPECT_DOUBLE_EQ(real, 1.5);
    String text;
    ASSERT_TRUE(back.nextString("texts", text));
    EXPECT_EQ(std::u16string(text.text16()), u"borrowed");
    EXPECT_FALSE(back.appendWideString("texts", borrowed, false)) << "a list read back owns its texts";
    const auto subBack = back.nextAttributes("subs");
    ASSERT_TRUE(subBack);
    EXPECT_EQ(subBack->getIntValue("x"), 9);
    ASSERT_EQ(back.getBinarySize("bytes"), 3);
    EXPECT_EQ(std::memcmp(back.getBinaryPointer("bytes"), "\0\1\2", 3), 0);
}

TEST(FBinArchive, NamesReadTwiceGiveTwoEntriesExceptNestedSets)
{
    const std::string twoIntegers = ArchiveBytes().int32(2).str() + text8("a") + ArchiveBytes().int16(1).str()
        + std::string(8, '\1') + text8("a") + ArchiveBytes().int16(1).str() + std::string(8, '\2');
    FAttributes integers;
    ASSERT_TRUE(readBody(integers, twoIntegers));
    EXPECT_EQ(namesOf(integers), (std::vector<std::string> { "a", "a" }));

    // Kind 2 is followed by a second 16-bit number that tells the sort of object. After 6 the
    // nested body follows directly, so int32(1) is its entry count, and the single entry "v" with
    // eight bytes of value completes it.
    const auto nestedBody = [](std::int64_t value) {
        return ArchiveBytes().int16(2).int16(6).int32(1).str() + text8("v") + ArchiveBytes().int16(1).str()
            + std::string(reinterpret_cast<const char*>(&value), 8);
    };
    const std::string twoSets = ArchiveBytes().int32(2).str() + text8("n") + nestedBody(1) + text8("n") + nestedBody(2);
    FAttributes sets;
    ASSERT_TRUE(readBody(sets, twoSets));
    EXPECT_EQ(namesOf(sets), std::vector<std::string> { "n" });
    EXPECT_EQ(sets.getAttributes("n")->getIntValue("v"), 2);
}

TEST(FBinArchive, WritingRewindsEveryList)
{
    FAttributes set;
    ASSERT_TRUE(set.appendInt("l", 1));
    ASSERT_TRUE(set.appendInt("l", 2));
    std::int64_t value = 0;
    ASSERT_TRUE(set.nextInt("l", value));
    // The nextInt above has moved past the 1. Writing rewinds the list, so the next call gives 1
    // again and not 2.
    static_cast<void>(bodyOf(set));
    ASSERT_TRUE(set.nextInt("l", value));
    EXPECT_EQ(value, 1);
}

TEST(FBinArchive, UnknownKindsAreDroppedWithoutData)
{
    // Neither 0x100 nor the object number 99 has data behind it, so the next name starts at once.
    // A reader that skipped bytes for them would lose its place and never find "kept".
    const std::string bytes = ArchiveBytes().int32(3).str() + text8("iface") + ArchiveBytes().int16(0x100).str()
        + text8("odd") + ArchiveBytes().int16(2).int16(99).str() + text8("kept") + ArchiveBytes().int16(1).str()
        + std::string(8, '\0');
    FAttributes set;
    ASSERT_TRUE(readBody(set, bytes));
    EXPECT_EQ(namesOf(set), std::vector<std::string> { "kept" });
}

TEST(FBinArchive, MalformedBodiesFail)
{
    const std::string cutNumber = ArchiveBytes().int32(1).str() + text8("a") + ArchiveBytes().int16(1).str() + "\1";
    const std::string hugeCount = ArchiveBytes().int32(0x7FFFFFFF).int32(0).str();
    const std::string hugeList = ArchiveBytes().int32(1).str() + text8("l") + ArchiveBytes().int16(2).int16(2).str()
        + ArchiveBytes().int32(0x10000000).str();
    const std::string hugeBytes = ArchiveBytes().int32(1).str() + text8("b") + ArchiveBytes().int16(2).int16(7).str()
        + ArchiveBytes().int32(0x7FFFFFF0).str();
    const std::string cutListRecord = ArchiveBytes().int32(1).str() + text8("o")
        + ArchiveBytes().int16(2).int16(201).int32(1).int16(20).str() + text8("CmString");
    std::string deep;
    // Each round adds an entry "n" with a list of one set, and the count written by the next round
    // begins the body of that set. Two levels more than kMaxNesting pass the limit even if the
    // outermost set is not counted as nested.
    for (int level = 0; level < FBinArchive::kMaxNesting + 2; ++level)
        deep += ArchiveBytes().int32(1).str() + text8("n") + ArchiveBytes().int16(2).int16(5).int32(1).str();
    // Complete: only the depth is wrong.
    deep += ArchiveBytes().int32(0).str();
    const std::string* malformed[] = { &cutNumber, &hugeCount, &hugeList, &hugeBytes, &cutListRecord, &deep };
    for (const std::string* bytes : malformed) {
        FAttributes set;
        EXPECT_FALSE(readBody(set, *bytes)) << bytes->size();
    }
}

TEST(FBinArchive, AnObjectThatStoresNothingFailsTheWrite)
{
    FAttributes set;
    // A plain CmObject has no state to write, and this one entry makes writeAttributes answer
    // false for the whole set.
    ASSERT_TRUE(set.setObject("o", makeObject<CmObject>().take(), Ownership::Adopt));
    FMemoryStream stream;
    EXPECT_FALSE(FBinArchive(stream).writeAttributes(set));
}

} // namespace
