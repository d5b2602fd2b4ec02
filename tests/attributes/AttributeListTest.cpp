/*
 * Checks the archived form of an attribute list from both sides, along with the lookup, order and
 * ownership rules of the list in memory. Byte strings built by hand from ArchiveBytes, nameRecord
 * and stringObjectRecord act as archives; readInto feeds them to a list and hands back success and
 * archive status, while written turns a list into bytes. The order and sharing tests work on lists
 * directly, without an archive.
 */
#include "attributes/AttributeList.h"

#include "files/archives/FSimpleArchive.h"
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

// Classes the reading archives may create objects of; an object of another class, such as CmArray
// below, is not built.
const std::vector<const char*> kReadable { "CmString" };

// A failed write is reported with EXPECT, as ASSERT cannot be used in a function that returns a
// value.
std::string written(const AttributeList& list)
{
    FMemoryStream stream;
    FSimpleArchive archive(stream, FArchive::kWriting);
    EXPECT_TRUE(list.write(archive));
    return contentOf(stream);
}

// The names of the list in its order.
std::vector<std::string> namesOf(const AttributeList& list)
{
    std::vector<std::string> names;
    for (std::int32_t index = 0; index < list.count(); ++index)
        names.emplace_back(list.at(index)->getName());
    return names;
}

// Kept apart because the status tells the kind of failure: kBadValue for content that is refused,
// kStreamFailure for bytes that are missing.
struct ReadResult {
    bool read;
    std::int32_t status;
};

// The list comes from the caller, so a test can fill it first and see what a read keeps or
// replaces. The status is copied out because the archive ends with this call.
ReadResult readInto(AttributeList& list, const std::string& bytes)
{
    FMemoryStream stream;
    fillStream(stream, bytes);
    FSimpleArchive archive(stream, FArchive::kReading, kReadable);
    const bool read = list.read(archive);
    return { read, archive.getStatus() };
}

// The stored length counts the terminating zero, which is stored too: "a" gives the length 2, the
// letter and a zero, six bytes together.
std::string nameRecord(const char* name)
{
    std::string record = ArchiveBytes().int32(std::int32_t(std::strlen(name)) + 1).str();
    record.append(name, std::strlen(name) + 1);
    return record;
}

// A string object's body is laid out like a name, a counted text with its zero, so nameRecord
// serves for it after the class header.
std::string stringObjectRecord(const char* text)
{
    return ArchiveBytes().newClass("CmString").str() + nameRecord(text);
}

// Compares both directions with one fixed byte string, so a mistake made alike in writing and
// reading cannot cancel out.
TEST(AttributeList, OneIntegerWritesTheDocumentedBytesAndReadsBackEqual)
{
    AttributeList list(AttributeList::Order::Sorted);
    ASSERT_TRUE(list.setInt("a", 7));
    // Count, name length, name with its zero, flag word and value: 4 + 4 + 2 + 2 + 8 = 20 bytes.
    // The size is passed because the text contains zeros, and the literal is split before the
    // letter because a hex escape would take the "a" as a further digit.
    const std::string expected("\x01\x00\x00\x00"
                               "\x02\x00\x00\x00"
                               "a\x00"
                               "\x01\x00"
                               "\x07\x00\x00\x00\x00\x00\x00\x00",
        20);
    EXPECT_EQ(written(list), expected);

    AttributeList back(AttributeList::Order::Sorted);
    const auto result = readInto(back, expected);
    EXPECT_TRUE(result.read);
    EXPECT_EQ(result.status, 0);
    ASSERT_EQ(back.count(), 1);
    EXPECT_EQ(namesOf(back), std::vector<std::string> { "a" });
    EXPECT_EQ(back.find("a")->getFlags(), FAttributeValue::kInt);
    EXPECT_EQ(back.find("a")->getInt(), 7);
}

// There are two ways to stay out of the archive: setPointer marks its entry kNotArchived by
// itself, while the integer below needs kAddNotArchived.
TEST(AttributeList, PointersAndUnarchivedEntriesAreNeitherCountedNorWritten)
{
    int target = 0;
    AttributeList pointerOnly(AttributeList::Order::Insertion);
    ASSERT_TRUE(pointerOnly.setPointer("p", &target));
    EXPECT_EQ(pointerOnly.find("p")->getFlags(), FAttributeValue::kPointer | FAttributeValue::kNotArchived);
    // Four zero bytes are a count of 0. Counting the skipped entry would send a reader after a
    // record that is not there.
    EXPECT_EQ(written(pointerOnly), std::string(4, '\0'));

    AttributeList mixed(AttributeList::Order::Insertion);
    ASSERT_TRUE(mixed.setInt("hidden", 1, AttributeList::kAddNotArchived));
    ASSERT_TRUE(mixed.setFloat("x", 0.5));
    ASSERT_TRUE(mixed.setPointer("p", &target));
    ASSERT_TRUE(mixed.setString("s", "hi", false));
    // The reading list sorts, so the entries come back as s, x although x was added first.
    AttributeList back(AttributeList::Order::Sorted);
    EXPECT_TRUE(readInto(back, written(mixed)).read);
    EXPECT_EQ(namesOf(back), (std::vector<std::string> { "s", "x" }));
    EXPECT_DOUBLE_EQ(back.find("x")->getFloat(), 0.5);
    EXPECT_STREQ(back.find("s")->getString(), "hi");
}

TEST(AttributeList, BorrowedTextCannotBeWritten)
{
    AttributeList list(AttributeList::Order::Sorted);
    // True leaves the text with the caller. The write then fails as a whole instead of skipping
    // the entry as it does for a pointer.
    ASSERT_TRUE(list.setString("s", "borrowed", true));
    FMemoryStream stream;
    FSimpleArchive archive(stream, FArchive::kWriting);
    EXPECT_FALSE(list.write(archive));
}

TEST(AttributeList, ACountOfZeroKeepsTheEntriesAndAnyOtherCountReplacesThem)
{
    AttributeList list(AttributeList::Order::Sorted);
    ASSERT_TRUE(list.setInt("old", 1));
    // Reading a count of 0 succeeds without clearing, so a list that must mirror the archive has
    // to be empty beforehand.
    EXPECT_TRUE(readInto(list, std::string(4, '\0')).read);
    EXPECT_EQ(namesOf(list), std::vector<std::string> { "old" });

    // One integer entry in 22 bytes: count 4, name length 4, "new" with its zero 4, flag word 2,
    // value 8. The old entry is replaced, not merged.
    const std::string one
        = ArchiveBytes().int32(1).str() + nameRecord("new") + ArchiveBytes().int16(1).str() + std::string(8, '\0');
    EXPECT_TRUE(readInto(list, one).read);
    EXPECT_EQ(namesOf(list), std::vector<std::string> { "new" });
}

TEST(AttributeList, FlagWordZeroIsABadValueThatStopsReading)
{
    AttributeList list(AttributeList::Order::Sorted);
    // The record of "b" is intact, so an empty list afterwards shows that reading ended at the
    // flag word of "a" and did not skip ahead.
    const std::string bytes = ArchiveBytes().int32(2).str() + nameRecord("a") + ArchiveBytes().int16(0).str()
        + nameRecord("b") + ArchiveBytes().int16(1).str() + std::string(8, '\0');
    const auto result = readInto(list, bytes);
    EXPECT_FALSE(result.read);
    EXPECT_EQ(result.status, FArchive::kBadValue);
    EXPECT_EQ(list.count(), 0);
}

// A value the reader has just made has no other owner, so the ownership marks in the flag word
// cannot be taken over as they stand: a borrowed mark would leave it unreleased.
TEST(AttributeList, HostileFlagWordsLeaveEveryReadValueOwned)
{
    struct Case {
        std::int16_t flags;
        std::uint16_t kind;
    };
    // Borrowed text, an object without ownership, an object that also claims to be a raw pointer
    // and an integer.
    const Case cases[] = { { 0x0018, FAttributeValue::kText }, { 0x0002, FAttributeValue::kObject },
        { 0x0203, FAttributeValue::kObject } };
    for (const auto& testCase : cases) {
        AttributeList list(AttributeList::Order::Sorted);
        // The same string object record follows each flag word, since text is read from one too;
        // the kind of the resulting entry is what differs.
        const std::string bytes = ArchiveBytes().int32(1).str() + nameRecord("v")
            + ArchiveBytes().int16(testCase.flags).str() + stringObjectRecord("payload");
        const auto result = readInto(list, bytes);
        ASSERT_TRUE(result.read) << testCase.flags;
        FStringIDAttribute* value = list.find("v");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->getKind(), testCase.kind);
        EXPECT_STREQ(value->getString(), "payload");
        // Among the ownership bits an object must carry kAdopted and nothing else, whatever the
        // flag word said; text must have lost kShared.
        if (testCase.kind == FAttributeValue::kObject)
            EXPECT_EQ(value->getFlags() & FAttributeValue::kOwnershipBits, FAttributeValue::kAdopted);
        else
            EXPECT_EQ(value->getFlags() & FAttributeValue::kShared, 0);
        // Destroying the list releases what was read exactly once (the sanitizer build checks).
    }
}

TEST(AttributeList, ComponentValuesAreRefusedUnlessTheReaderAllowsThem)
{
    AttributeList list(AttributeList::Order::Sorted);
    // readInto does not allow components, and such a value fails the whole read, whereas an object
    // of an unlisted class costs just its entry.
    const std::string bytes = ArchiveBytes().int32(1).str() + nameRecord("c") + ArchiveBytes().int16(0x0100).str()
        + std::string(16, '\x11') + ArchiveBytes().int32(0).str();
    const auto result = readInto(list, bytes);
    EXPECT_FALSE(result.read);
    EXPECT_EQ(result.status, FArchive::kBadValue);
    EXPECT_EQ(list.count(), 0);
}

TEST(AttributeList, AHugeCountOnAShortStreamFailsAtOnce)
{
    AttributeList list(AttributeList::Order::Sorted);
    ASSERT_TRUE(list.setInt("kept", 3));
    // Built here rather than through readInto, because the stream's size and position are checked
    // as well.
    FMemoryStream stream;
    // The count promises 2147483647 records while 6 bytes follow it, a name length and a flag
    // word.
    fillStream(stream, ArchiveBytes().int32(0x7FFFFFFF).int32(2).int16(1).str());
    ASSERT_EQ(stream.getSize(), 10);
    FSimpleArchive archive(stream, FArchive::kReading, kReadable);
    EXPECT_FALSE(list.read(archive));
    EXPECT_EQ(archive.getStatus(), FArchive::kStreamFailure);
    // The position is just past the count: the read gave up before touching a record or clearing
    // the old entries.
    EXPECT_EQ(stream.tell(), 4);
    EXPECT_EQ(namesOf(list), std::vector<std::string> { "kept" });
}

TEST(AttributeList, ATruncatedRecordIsAStreamFailure)
{
    AttributeList list(AttributeList::Order::Sorted);
    // The flag word announces an eight-byte integer, of which one byte is present.
    const std::string bytes = ArchiveBytes().int32(1).str() + nameRecord("a") + ArchiveBytes().int16(1).str() + "\x07";
    const auto result = readInto(list, bytes);
    EXPECT_FALSE(result.read);
    EXPECT_EQ(result.status, FArchive::kStreamFailure);
}

TEST(AttributeList, AnUnreadableObjectDropsOnlyItsEntry)
{
    AttributeList list(AttributeList::Order::Sorted);
    // "b" holds an object of a class the reader may not create; "c" follows intact.
    const std::string bytes = ArchiveBytes().int32(2).str() + nameRecord("b") + ArchiveBytes().int16(2).str()
        + ArchiveBytes().newClass("CmArray").str() + nameRecord("c") + ArchiveBytes().int16(1).str()
        + std::string("\x05\0\0\0\0\0\0\0", 8);
    // Nothing follows the class header of "b", so reading must resume at the name of "c"; taking a
    // body for "b" would eat into that record.
    const auto result = readInto(list, bytes);
    EXPECT_TRUE(result.read);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(namesOf(list), std::vector<std::string> { "c" });
}

TEST(AttributeList, SettingANameAgainKeepsItsPlaceAndMarks)
{
    AttributeList list(AttributeList::Order::Insertion);
    ASSERT_TRUE(list.setInt("b", 1, AttributeList::kAddNotCopied));
    ASSERT_TRUE(list.setInt("a", 2));
    // The text replaces the value and kind of the first entry, while its position and kNotCopied
    // stay although this call does not ask for the mark.
    ASSERT_TRUE(list.setString("b", "text", false));
    EXPECT_EQ(namesOf(list), (std::vector<std::string> { "b", "a" }));
    EXPECT_EQ(list.find("b")->getFlags(), FAttributeValue::kText | FAttributeValue::kNotCopied);

    // Appending skips the replacement, so two entries share the name. Lookups answer with the
    // earlier one: value 2 at index 1, not 9 at index 2.
    ASSERT_TRUE(list.setInt("a", 9, AttributeList::kAddAppend));
    EXPECT_EQ(namesOf(list), (std::vector<std::string> { "b", "a", "a" }));
    EXPECT_EQ(list.find("a")->getInt(), 2);
    EXPECT_EQ(list.indexOf("a"), 1);
    EXPECT_EQ(list.indexOf("zz"), -1);
}

TEST(AttributeList, SortedListsOrderByNameAndFindTheFirstOfEqualNames)
{
    AttributeList list(AttributeList::Order::Sorted);
    // Names differing in case are separate entries, ordered by character code: "B" (0x42) comes
    // before "b" (0x62).
    for (const char* name : { "m", "b", "x", "B" })
        ASSERT_TRUE(list.setInt(name, 1));
    // The second "m" goes behind its equal, so find still meets the value 1 first.
    ASSERT_TRUE(list.setInt("m", 2, AttributeList::kAddAppend));
    EXPECT_EQ(namesOf(list), (std::vector<std::string> { "B", "b", "m", "m", "x" }));
    EXPECT_EQ(list.find("m")->getInt(), 1);
}

TEST(AttributeList, ANullObjectRemovesTheEntryAndAddsNothing)
{
    AttributeList list(AttributeList::Order::Insertion);
    auto string = makeObject<CmString>("s");
    ASSERT_TRUE(list.setObject("o", string, Ownership::Share));
    ASSERT_TRUE(list.setObject("o", nullptr, Ownership::Share));
    EXPECT_EQ(list.find("o"), nullptr);
    // Removing a name that is not in the list counts as success.
    ASSERT_TRUE(list.setObject("absent", nullptr, Ownership::None));
    EXPECT_EQ(list.count(), 0);
    // The result 2 is the test's own reference plus this new one; had the list kept its reference,
    // it would be 3. The release below undoes this addRef.
    EXPECT_EQ(string->addRef(), 2u);
    string->release();
}

// A list in which nothing was set does not exist yet, but lookups, count and write treat it as an
// empty one.
TEST(AttributeList, AbsentListsFindNothing)
{
    const AttributeList list(AttributeList::Order::Sorted);
    EXPECT_FALSE(list.exists());
    EXPECT_EQ(list.find("a"), nullptr);
    EXPECT_EQ(list.indexOf("a"), -1);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(written(list), std::string(4, '\0'));
}

TEST(AttributeList, CopiesShareOneContainer)
{
    AttributeList first(AttributeList::Order::Insertion);
    AttributeList second(AttributeList::Order::Insertion);
    // Sharing is set up while both lists are empty, so the later insertion through first can reach
    // second only if they use one container.
    second.shareWith(first);
    ASSERT_TRUE(first.setInt("seen", 4));
    ASSERT_NE(second.find("seen"), nullptr);
    EXPECT_EQ(second.find("seen")->getInt(), 4);
}

} // namespace

TEST(AttributeList, NoCutOfARecordReadsAsSuccess)
{
    // Texts as messages carry them, wide texts, numbers and an object.
    AttributeList texts(AttributeList::Order::Sorted);
    ASSERT_TRUE(texts.setString("first", "some text", false));
    ASSERT_TRUE(texts.setString("second", "other text", false));
    AttributeList mixed(AttributeList::Order::Sorted);
    ASSERT_TRUE(mixed.setWideString("a", u"wide text", false));
    ASSERT_TRUE(mixed.setInt("b", 7));
    ASSERT_TRUE(mixed.setFloat("c", 2.5));
    for (const AttributeList* whole : { &texts, &mixed }) {
        const std::string bytes = written(*whole);
        // Stops one short of the full size, so each pass lacks at least one byte; length 0 leaves
        // not even the count.
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            AttributeList list(AttributeList::Order::Sorted);
            const auto result = readInto(list, bytes.substr(0, length));
            EXPECT_FALSE(result.read) << "cut at byte " << length << " of " << bytes.size() << ": " << list.count()
                                      << " entries";
            // The failure must show in the archive's status too, for callers that look there.
            EXPECT_NE(result.status, 0) << length;
        }
        // The uncut bytes must read back, which proves that the failures above come from the cut.
        // Both sides sort, so the names can be compared in order.
        AttributeList list(AttributeList::Order::Sorted);
        EXPECT_TRUE(readInto(list, bytes).read);
        EXPECT_EQ(namesOf(list), namesOf(*whole));
    }
}
