/*
 * Checks the two ways a container saves and reloads its content: as bytes through writeTo and
 * readFrom, and as named entries through storeAttributes and restoreAttributes. The byte record is
 * a 16-bit mode, a 32-bit count and a 32-bit number for each element, and the archive has to be
 * rewound between writing and reading. Reference counts show whether a reloaded container keeps
 * references as its mode demands. Broken input, full streams and containers that already hold
 * elements get their own tests.
 */
#include "objects/CmContainer.h"

#include "tests/core/ReferenceCount.h"
#include "tests/objects/FakeAttributeSet.h"
#include "tests/objects/MemoryArchive.h"
#include "tests/objects/ObjectRows.h"
#include "tests/objects/WalkList.h"

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

constexpr Ownership kModes[] = { Ownership::None, Ownership::Adopt, Ownership::Share };

// Builds the six bytes a record starts with, the mode before the count. Tests append element
// numbers to it, or pass a negative count to make it invalid.
std::vector<std::uint8_t> recordHead(std::int16_t mode, std::int32_t count)
{
    std::vector<std::uint8_t> bytes;
    appendInt16(bytes, mode);
    appendInt32(bytes, count);
    return bytes;
}

// The objects of the list under the name, in order (borrowed); the list is left rewound.
std::vector<CmObject*> objectsIn(FakeAttributeSet& attributes, const char* name)
{
    std::vector<CmObject*> objects;
    // The IPtr gives its reference back after each turn, so the collected pointers stay valid only
    // as long as the set or the test still holds the objects.
    while (const IPtr<CmObject> object = attributes.nextObject(name, nullptr))
        objects.push_back(object.get());
    return objects;
}

} // namespace

TEST(CmContainerArchive, WritesModeCountAndEachElementShared)
{
    const auto elements = numbers({ 1, 2 });
    WalkList list(Ownership::Share);
    addEach(list, std::vector { elements[0], elements[0], elements[1] });

    MemoryArchive archive;
    ASSERT_TRUE(list.writeTo(archive));
    // Mode 2 is Share, and the count of 3 includes the repeat. The archive numbers objects by
    // first appearance, so the elements become 1, 1, 2 and the record takes 6 + 3 * 4 = 18 bytes.
    std::vector<std::uint8_t> expected = recordHead(2, 3);
    for (std::int32_t number : { 1, 1, 2 })
        appendInt32(expected, number);
    EXPECT_EQ(archive.bytes(), expected) << "the repeated element is written as a back-reference";

    archive.rewind();
    WalkList read;
    ASSERT_TRUE(read.readFrom(archive));
    EXPECT_EQ(read.getOwnership(), Ownership::Share);
    EXPECT_EQ(read.count(), 3);
    EXPECT_EQ(read.at(0), read.at(1));
    EXPECT_EQ(rowOf(read), "1.0 1.0 2.1");
}

TEST(CmContainerArchive, ReadElementsKeepTheArchivesReferenceOnlyWhenTheModeReleasesIt)
{
    for (Ownership mode : kModes) {
        SCOPED_TRACE(static_cast<int>(mode));
        const auto elements = numbers({ 1, 2 });
        WalkList list(mode);
        addEach(list, elements);
        MemoryArchive archive;
        ASSERT_TRUE(list.writeTo(archive));
        archive.rewind();
        // Taken after writing, because the archive holds references of its own; the difference
        // below then comes from the reading container alone.
        const std::uint32_t countBefore = countOf(elements[0]);
        {
            WalkList read;
            ASSERT_TRUE(read.readFrom(archive));
            EXPECT_EQ(read.getOwnership(), mode);
            EXPECT_EQ(rowOf(read), "1.0 2.1");
            EXPECT_EQ(countOf(elements[0]), countBefore + (keepsReferences(mode) ? 1 : 0));
        }
        EXPECT_EQ(countOf(elements[0]), countBefore) << "destroying the container gave back what it kept";
    }
}

TEST(CmContainerArchive, BrokenHeadsChangeNothing)
{
    // In order: nothing at all, a mode without a count, a count cut off after two of its four
    // bytes, and a negative count.
    const std::vector<std::uint8_t> heads[] = {
        {},
        { 2, 0 },
        { 2, 0, 1, 0 },
        recordHead(2, -1),
    };
    for (const auto& head : heads) {
        MemoryArchive archive(head, {});
        WalkList read(Ownership::Share);
        EXPECT_FALSE(read.readFrom(archive)) << head.size() << " bytes";
        EXPECT_EQ(read.getOwnership(), Ownership::Share);
        EXPECT_TRUE(read.isEmpty());
    }
}

TEST(CmContainerArchive, AMissingElementEndsReadingWithWhatWasRead)
{
    const auto elements = numbers({ 1 });
    const std::vector<IPtr<CmObject>> table { elements[0] };
    // Number 1 is the table's first object, 0 stands for null and 9 lies past the table's end. In
    // the first case reading stops at the 0, so the valid 1 behind it is not added. The last case
    // shows that the stream's end, not the stored count, bounds the loop.
    const struct {
        const char* what;
        std::int32_t count;
        std::vector<std::int32_t> numbers;
    } cases[] = {
        { "null element", 3, { 1, 0, 1 } },
        { "number outside the table", 3, { 1, 9 } },
        { "stream ends", 3, { 1 } },
        { "count far beyond the stream", 0x7FFFFFFF, { 1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = recordHead(static_cast<std::int16_t>(Ownership::Share), c.count);
        for (std::int32_t number : c.numbers)
            appendInt32(bytes, number);
        MemoryArchive archive(bytes, table);
        WalkList read;
        EXPECT_FALSE(read.readFrom(archive));
        EXPECT_EQ(read.getOwnership(), Ownership::Share) << "the stored mode applies to what was read";
        EXPECT_EQ(rowOf(read), "1.0");
    }
    // The containers and archives of the four cases are gone by now, so a reference lost in one of
    // them would show here.
    EXPECT_EQ(countOf(elements[0]), 2u) << "the vector's and the table's references";
}

TEST(CmContainerArchive, AContainerHoldingElementsKeepsItsMode)
{
    const auto elements = numbers({ 1, 2 });
    WalkList sharing(Ownership::Share);
    addEach(sharing, std::vector { elements[1] });
    MemoryArchive archive;
    ASSERT_TRUE(sharing.writeTo(archive));
    archive.rewind();

    WalkList borrowing;
    // This element is held without a reference and makes the container non-empty before reading,
    // so the stored mode 2 must not replace its mode 0.
    addEach(borrowing, std::vector { elements[0] });
    ASSERT_TRUE(borrowing.readFrom(archive));
    EXPECT_EQ(borrowing.getOwnership(), Ownership::None) << "its borrowed element must not be released later";
    EXPECT_EQ(rowOf(borrowing), "1.0 2.1");
    EXPECT_EQ(countOf(elements[0]), 1u);
    EXPECT_EQ(countOf(elements[1]), 3u) << "vector, sharing container and archive; none for the borrowing one";
}

TEST(CmContainerArchive, FailedWritesAreReported)
{
    const auto elements = numbers({ 1, 2 });
    WalkList list(Ownership::Share);
    addEach(list, elements);
    // The whole record needs 6 + 2 * 4 = 14 bytes. Room for 0 or 1 byte fails in the mode, 5 in
    // the count, 6 at the first element and 10 at the second.
    for (std::int64_t room : { 0, 1, 5, 6, 10 }) {
        MemoryArchive archive;
        archive.stream().limitSizeTo(room);
        EXPECT_FALSE(list.writeTo(archive)) << room << " bytes of room";
    }
}

TEST(CmContainerAttributes, RoundTripsEachMode)
{
    for (Ownership mode : kModes) {
        SCOPED_TRACE(static_cast<int>(mode));
        const auto elements = numbers({ 1, 2 });
        TestSupport::FakeAttributeSet attributes;
        {
            // The list ends with this block, so the counts checked afterwards belong to the vector
            // and the attribute set.
            WalkList list(mode);
            addEach(list, elements);
            ASSERT_TRUE(list.storeAttributes(attributes));
        }
        std::int64_t storedMode = -1;
        EXPECT_EQ(attributes.getInt("ownership", storedMode), mode != Ownership::None) << "absent for mode 0";
        EXPECT_EQ(objectsIn(attributes, "obj"), (std::vector<CmObject*> { elements[0], elements[1] }));
        EXPECT_EQ(countOf(elements[0]), 2u) << "the set holds its own reference, past the container's end";

        WalkList restored;
        ASSERT_TRUE(restored.restoreAttributes(attributes));
        EXPECT_EQ(restored.getOwnership(), mode);
        EXPECT_EQ(rowOf(restored), "1.0 2.1");
        EXPECT_TRUE(restored.containsInstance(elements[1]));
        // Vector and set make 2; a restored container that keeps references adds the third.
        EXPECT_EQ(countOf(elements[0]), keepsReferences(mode) ? 3u : 2u);
    }
}

TEST(CmContainerAttributes, StoringIntoAListThatOnlyRefersStops)
{
    const auto elements = numbers({ 1, 2 });
    WalkList list(Ownership::Share);
    addEach(list, elements);
    TestSupport::FakeAttributeSet attributes;
    const IPtr<Number> other = newNumber(9);
    ASSERT_TRUE(attributes.appendObject("obj", other, false));

    EXPECT_FALSE(list.storeAttributes(attributes));
    EXPECT_EQ(objectsIn(attributes, "obj"), std::vector<CmObject*> { other.get() });
    // One reference is the vector's and one the sharing list's; a third would be left over from
    // the failed append.
    EXPECT_EQ(countOf(elements[0]), 2u) << "the reference meant for the set was given back";
}

TEST(CmContainerAttributes, RestoredModeIsOneOfTheModes)
{
    const auto elements = numbers({ 1 });
    TestSupport::FakeAttributeSet attributes;
    // 7 is no mode, so restoring falls back to None. The container then takes no reference, which
    // leaves the vector's as the only one.
    EXPECT_TRUE(attributes.setInt("ownership", 7, 0));
    ASSERT_TRUE(attributes.appendObject("obj", elements[0], false));

    WalkList restored;
    ASSERT_TRUE(restored.restoreAttributes(attributes));
    EXPECT_EQ(restored.getOwnership(), Ownership::None);
    EXPECT_EQ(countOf(elements[0]), 1u);

    WalkList sharing(Ownership::Share);
    // The vector of the 5 is a temporary; the element survives it because the container shares
    // ownership.
    addEach(sharing, numbers({ 5 }));
    EXPECT_TRUE(attributes.setInt("ownership", static_cast<std::int16_t>(Ownership::None), 0));
    ASSERT_TRUE(sharing.restoreAttributes(attributes));
    EXPECT_EQ(sharing.getOwnership(), Ownership::Share) << "a container holding elements keeps its mode";
    EXPECT_EQ(countOf(elements[0]), 2u);
}
