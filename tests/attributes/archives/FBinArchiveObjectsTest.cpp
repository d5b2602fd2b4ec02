/*
 * Checks how objects travel through attribute archives: the first occurrence is a record with an
 * ID, later ones just repeat the ID, and reading leaves placeholders that make their object on
 * demand. Most tests build the expected bytes with small helpers, then compare them with what the
 * writer gives or read them into a set. Further tests use the placeholder classes directly,
 * without a stream, and the last sends a set through the general object archive.
 */
#include "attributes/archives/FBinArchive.h"

#include "attributes/FAttributes.h"
#include "attributes/archives/FAttributeArchiveBase.h"
#include "attributes/archives/FXmlReference.h"
#include "attributes/lists/FObjectList.h"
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

// The default for readBack. Records of other classes, such as "Elsewhere" and "Other" below, can
// then be read and kept but not made.
const std::vector<const char*> kAllowed { "CmString" };

// Takes the place of the installed reporter during its lifetime and restores it on destruction.
// The two vectors grow together, so equal indexes belong to one report.
class ReporterLog : public IAttributeArchiveErrorReporter {
public:
    ReporterLog()
        : m_saved(FAttributeArchiveBase::installErrorReporter(this))
    { }
    ~ReporterLog() { FAttributeArchiveBase::restoreErrorReporter(m_saved); }
    void report(std::int32_t code, const char* className) override
    {
        codes.push_back(code);
        names.emplace_back(className);
    }
    std::vector<std::int32_t> codes;
    std::vector<std::string> names;

private:
    IAttributeArchiveErrorReporter* m_saved;
};

std::string bodyOf(FAttributes& set)
{
    FMemoryStream stream;
    EXPECT_TRUE(FBinArchive(stream).writeAttributes(set));
    return contentOf(stream);
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// read the caller still gets the set, with whatever was read into it.
IPtr<FAttributes> readBack(const std::string& bytes, const std::vector<const char*>& allowed = kAllowed)
{
    FMemoryStream stream;
    fillStream(stream, bytes);
    auto set = makeObject<FAttributes>();
    EXPECT_TRUE(FBinArchive(stream, allowed).readAttributes(*set));
    return set;
}

// The terminating zero counts in the length and is copied with the text: "s" becomes 02000000 73
// 00. The text must not be null.
std::string text8(const char* text)
{
    std::string field = ArchiveBytes().int32(std::int32_t(std::strlen(text)) + 1).str();
    field.append(text, std::strlen(text) + 1);
    return field;
}

// Copies the number as it lies in memory, so the expected bytes rely on a little-endian machine.
std::string id64(std::uint64_t id)
{
    return std::string(reinterpret_cast<const char*>(&id), 8);
}

// The record of a CmString as the writer makes it: its state is the text under "s".
std::string stringRecord(const char* text, std::uint64_t id)
{
    // The sub-type 20 in front belongs to the entry or list item, so callers write it themselves.
    // The 1 after the ID is the entry count of the state, and 8 is the kind of its text.
    return text8("CmString") + id64(id) + ArchiveBytes().int32(1).str() + text8("s") + ArchiveBytes().int16(8).str()
        + text8(text);
}

// Identity has to survive the trip: "first" carries the record with ID 1, "second" has sub-type 21
// and ID 1, and after reading both names give one pointer.
TEST(FBinArchive, AnObjectStoredTwiceIsOneRecordAndOneReference)
{
    FAttributes set;
    auto shared = makeObject<CmString>("shared");
    ASSERT_TRUE(set.setObject("first", shared, Ownership::Share));
    ASSERT_TRUE(set.setObject("second", shared, Ownership::Share));
    const std::string expected = ArchiveBytes().int32(2).str() + text8("first")
        + ArchiveBytes().int16(2).int16(20).str() + stringRecord("shared", 1) + text8("second")
        + ArchiveBytes().int16(2).int16(21).str() + id64(1);
    EXPECT_EQ(bodyOf(set), expected);

    const auto back = readBack(expected);
    const auto first = back->getObject("first", "CmString");
    ASSERT_TRUE(first);
    EXPECT_EQ(back->getObject("second", nullptr).get(), first.get());
    // The object read is a new one, so it is compared with the original by content.
    EXPECT_TRUE(first->isEqual(shared));
}

TEST(FBinArchive, ObjectListsWriteRecordsThenReferences)
{
    FAttributes set;
    auto item = makeObject<CmString>("item");
    ASSERT_TRUE(set.appendObject("list", item, false));
    ASSERT_TRUE(set.appendObject("list", item, false));
    // A null is turned away and leaves the list alone, which is why the count in the expected
    // bytes is 2.
    ASSERT_TRUE(set.appendObject("list", nullptr, false) == false);
    const std::string expected = ArchiveBytes().int32(1).str() + text8("list")
        + ArchiveBytes().int16(2).int16(201).int32(2).int16(20).str() + stringRecord("item", 1)
        + ArchiveBytes().int16(21).str() + id64(1);
    EXPECT_EQ(bodyOf(set), expected);

    const auto back = readBack(expected);
    // Each call moves the list's cursor on by one, so the two calls see the record and then the
    // reference.
    const auto first = back->nextObject("list", "CmString");
    const auto second = back->nextObject("list", "CmString");
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
}

TEST(FBinArchive, PlaceholdersAreWrittenBackWithoutMakingTheirObjects)
{
    // A class the reader may not make keeps its record through a read and write cycle.
    const std::string original = ArchiveBytes().int32(2).str() + text8("o") + ArchiveBytes().int16(2).int16(20).str()
        + text8("Elsewhere") + id64(1) + ArchiveBytes().int32(1).str() + text8("k") + ArchiveBytes().int16(1).str()
        + id64(5) + text8("again") + ArchiveBytes().int16(2).int16(21).str() + id64(1);
    const auto back = readBack(original);
    // Looks at the stored state without making the object. The placeholder keeps that state, and
    // the write below takes the record from it.
    ASSERT_NE(back->getPendingAttributes("o"), nullptr);
    EXPECT_EQ(back->getPendingAttributes("o")->getIntValue("k"), 5);
    EXPECT_EQ(bodyOf(*back), original);
}

TEST(FBinArchive, UnknownReferencesAndRefusedClassesResolveToNothing)
{
    // One log covers both halves. It ends with a single report, so the dangling reference is not
    // reported, only the refused class.
    ReporterLog log;
    const std::string dangling
        = ArchiveBytes().int32(1).str() + text8("r") + ArchiveBytes().int16(2).int16(21).str() + id64(42);
    const auto danglingSet = readBack(dangling);
    // The entry itself is kept; it is just its target, ID 42, that cannot be found.
    EXPECT_TRUE(danglingSet->contains("r"));
    EXPECT_FALSE(danglingSet->getObject("r", nullptr));

    const std::string refused = ArchiveBytes().int32(1).str() + text8("o") + ArchiveBytes().int16(2).int16(20).str()
        + stringRecord("not allowed", 1);
    // An empty list allows no class at all, so even CmString is refused.
    const auto refusedSet = readBack(refused, {});
    EXPECT_FALSE(refusedSet->getObject("o", nullptr));
    // Asked a second time on purpose: the answer stays null and no second report is added.
    EXPECT_FALSE(refusedSet->getObject("o", nullptr));
    EXPECT_EQ(log.codes, std::vector<std::int32_t> { FArchive::kClassNotCreatable });
    EXPECT_EQ(log.names, std::vector<std::string> { "CmString" });
}

TEST(FBinArchive, PendingSetsOfAListAreFoundByClass)
{
    const std::string bytes = ArchiveBytes().int32(1).str() + text8("list")
        + ArchiveBytes().int16(2).int16(201).int32(2).int16(20).str() + text8("Other") + id64(1)
        + ArchiveBytes().int32(0).int16(20).str() + stringRecord("second", 2);
    const auto set = readBack(bytes);
    // Passes over the first item, whose class is "Other" and whose state is empty, and returns the
    // state of the second without making an object.
    FAttributes* found = set->findPendingAttributes("list", "CmString");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->getString("s"), "second");
    const auto afterFound = set->nextObject("list", nullptr);
    EXPECT_FALSE(afterFound) << "the cursor stays after the item found: the end";
    EXPECT_EQ(set->findPendingAttributes("list", "Missing"), nullptr);
    // A null class name accepts an item of whatever class, whereas an unknown class or a missing
    // entry gives null.
    ASSERT_NE(set->findPendingAttributes("list", nullptr), nullptr);
    EXPECT_EQ(set->findPendingAttributes("absent", nullptr), nullptr);
}

TEST(FBinArchive, MadeObjectsAreMadeWhileReading)
{
    // Sub-type 108 has the class name followed directly by the state. There is no ID, unlike in
    // stringRecord, so nothing else in the body can refer to this object.
    const std::string bytes = ArchiveBytes().int32(1).str() + text8("made") + ArchiveBytes().int16(2).int16(108).str()
        + text8("CmString") + ArchiveBytes().int32(1).str() + text8("s") + ArchiveBytes().int16(8).str() + text8("now");
    const auto set = readBack(bytes);
    const auto made = set->getObject("made", "CmString");
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->isEqual(makeObject<CmString>("now")));
}

// The first getObject makes the object from the attributes and drops them; later calls return the
// same pointer. Anyone who needs the attributes has to read them before that.
TEST(FXmlInstance, MakesItsObjectOnceAndLetsItsSetGo)
{
    auto state = makeObject<FAttributes>();
    ASSERT_TRUE(state->setInt("x", 3));
    FXmlInstance instance(9, "Attributes", state, true);
    EXPECT_TRUE(instance.isClass("Attributes"));
    // Class names are compared with regard to case.
    EXPECT_FALSE(instance.isClass("attributes"));
    CmObject* made = instance.getObject();
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->isA("FAttributes"));
    EXPECT_EQ(static_cast<FAttributes*>(made)->getIntValue("x"), 3);
    EXPECT_EQ(instance.getAttributes(), nullptr);
    EXPECT_EQ(instance.getObject(), made);
}

// The failure is remembered, so asking twice gives null twice but just one report.
TEST(FXmlInstance, AnUnknownClassIsReportedOnce)
{
    ReporterLog log;
    FXmlInstance instance(1, "NoSuchClass", makeObject<FAttributes>(), true);
    EXPECT_EQ(instance.getObject(), nullptr);
    EXPECT_EQ(instance.getObject(), nullptr);
    EXPECT_EQ(log.codes, std::vector<std::int32_t> { FArchive::kClassNotCreatable });
}

// Equality goes by ID alone, across references and instances. A hash table finds an entry only if
// equal keys fall into the same bucket, so the hashes must agree for each table size tried, down
// to a single bucket.
TEST(FXmlObject, PlaceholdersOfOneIdAreEqualAndShareABucket)
{
    const auto instance = makeObject<FXmlInstance>(7, "CmString", nullptr, false);
    const FXmlReference first(7);
    const FXmlReference second(7);
    EXPECT_TRUE(first.isEqual(&second));
    EXPECT_TRUE(first.isEqual(instance));
    EXPECT_FALSE(FXmlReference(8).isEqual(&first));
    for (std::uint32_t buckets : { 1u, 3u, 50u, 256u }) {
        EXPECT_EQ(FXmlObject::hashForArchive(&first, buckets), FXmlObject::hashForArchive(instance, buckets));
        EXPECT_EQ(FXmlObject::hashForArchive(&second, buckets), first.hash(buckets));
    }
}

TEST(FAttributes, SetsHoldingObjectsGoThroughTheObjectArchive)
{
    FMemoryStream stream;
    {
        // The set and the writer are gone before the stream is rewound, so the reader has nothing
        // but the bytes to work from.
        auto set = makeObject<FAttributes>();
        ASSERT_TRUE(set->setObject("text", makeObject<CmString>("inside").take(), Ownership::Adopt));
        ASSERT_TRUE(set->setInt("n", 4));
        FSimpleArchive writer(stream, FArchive::kWriting);
        ASSERT_TRUE(writer.writeObject(set));
    }
    stream.rewind();
    // Here the outer set is an object too, so "Attributes" must be allowed along with the class of
    // the object inside it.
    FSimpleArchive reader(stream, FArchive::kReading, { "Attributes", "CmString" });
    const auto read = castObject<FAttributes>(reader.readObject("FAttributes"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getIntValue("n"), 4);
    const auto text = read->getObject("text", "CmString");
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->isEqual(makeObject<CmString>("inside")));
}

} // namespace
