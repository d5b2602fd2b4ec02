/*
 * Checks the object archive from both sides against records that ArchiveBytes builds by hand.
 * Writing tests compare the bytes left in a memory stream with such a record, and reading tests
 * fill a stream with one and look at the returned object, the status and the list of errors. Both
 * sides depend on one running number table, in which a newly named class and then its shared
 * object each take the next number, so the literal numbers in the expected bytes follow from the
 * order of the records. Most failure cases put one defect into otherwise well-formed bytes.
 */
#include "files/archives/FSimpleArchive.h"

#include "files/streams/FMemoryStream.h"
#include "objects/CmArray.h"
#include "objects/CmBuffer.h"
#include "tests/files/ArchiveBytes.h"
#include "tests/files/ArchivedKey.h"
#include "tests/files/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace TestSupport;

namespace {

// CmOrderedArray is left out on purpose: the allow-list case below needs a class that readers are
// not permitted to create.
const std::vector<const char*> kAllowed { "ArchivedKey", "CmArray", "CmBuffer" };

// Keeps the reported codes in order, so a test can tell one report from several. Declare it before
// the archive that is given its address, so that it outlives that archive.
class ErrorLog : public IArchiveErrorHandler {
public:
    void report(std::int32_t code, std::int32_t detail) override
    {
        codes.push_back(code);
        EXPECT_EQ(detail, 0);
    }
    std::vector<std::int32_t> codes;
};

// All objects go through one archive, so numbers run on from one to the next. Each call starts a
// new archive, and its numbering begins again at 1.
std::string written(const std::vector<const CmObject*>& objects, bool shared = true)
{
    FMemoryStream stream;
    FSimpleArchive archive(stream, FArchive::kWriting);
    for (const CmObject* object : objects)
        EXPECT_TRUE(archive.writeObject(object, shared));
    return contentOf(stream);
}

TEST(FSimpleArchive, SharedObjectWrittenTwiceIsDataOnceThenItsNumber)
{
    const auto key = newKey(7);
    // The class takes number 1 and the key number 2, so the second write of the same key is just
    // the integer 2.
    const auto bytes = ArchiveBytes().newClass("ArchivedKey").int32(7).int32(2).str();
    EXPECT_EQ(written({ key, key }), bytes);

    FMemoryStream stream;
    fillStream(stream, bytes);
    FSimpleArchive archive(stream, FArchive::kReading, kAllowed);
    const auto first = archive.readObject("ArchivedKey");
    const auto second = archive.readObject("ArchivedKey");
    ASSERT_TRUE(first);
    // A number must give back the very object read earlier, not an equal copy.
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(static_cast<ArchivedKey*>(first.get())->key(), 7);
    EXPECT_EQ(archive.getStatus(), 0);
}

TEST(FSimpleArchive, ClassesAreNamedOnceAndNullIsZero)
{
    const auto first = newKey(1);
    const auto second = newKey(2);
    // The class is 1 and the first key 2. The second key names its class by reference to 1, and
    // the null takes a bare 0.
    EXPECT_EQ(written({ first, second, nullptr }),
        ArchiveBytes().newClass("ArchivedKey").int32(1).classReference(1).int32(2).int32(0).str());
    // Unshared objects take no number: the class is still number 1.
    EXPECT_EQ(written({ first, first }, false),
        ArchiveBytes().newClass("ArchivedKey").int32(1).classReference(1).int32(1).str());
}

TEST(FSimpleArchive, BadTagsAndClassesFailWithWrongObject)
{
    // This prefix fills numbers 1 (the class) and 2 (the key). In the cases below, 5 therefore
    // lies beyond the table, 1 names a class rather than an object, and 2 is a key where a CmArray
    // is expected.
    const std::string valid = ArchiveBytes().newClass("ArchivedKey").int32(1).str();
    const struct {
        const char* what;
        std::string bytes;
        const char* expected;
    } cases[] = {
        { "number beyond the table", valid + ArchiveBytes().int32(5).str(), nullptr },
        { "number of a class", valid + ArchiveBytes().int32(1).str(), nullptr },
        { "number of an object of another class", valid + ArchiveBytes().int32(2).str(), "CmArray" },
        { "new object of another class", valid + ArchiveBytes().classReference(1).int32(3).str(), "CmArray" },
        { "class number beyond the table", valid + ArchiveBytes().classReference(9).int32(3).str(), nullptr },
        { "class not on the allow-list", valid + ArchiveBytes().newClass("CmOrderedArray").containerHead(1, 0).str(),
            nullptr },
        { "unknown class", valid + ArchiveBytes().newClass("NoSuchClass").str(), nullptr },
        { "class ID as a name", valid + ArchiveBytes().newClass("0123456789ABCDEF0123456789ABCDEF").str(), nullptr },
        { "class name too long", valid + ArchiveBytes().newClass(std::string(300, 'A').c_str()).str(), nullptr },
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.what);
        FMemoryStream stream;
        fillStream(stream, bad.bytes);
        ErrorLog log;
        FSimpleArchive archive(stream, FArchive::kReading, kAllowed, &log);
        // The valid prefix must be read first: it fills the number table and shows that the
        // failure comes from the record after it.
        ASSERT_TRUE(archive.readObject(nullptr));
        // Counted after the good key was made, so any increase comes from the bad record.
        const int madeBefore = ArchivedKey::made();
        EXPECT_FALSE(archive.readObject(bad.expected));
        EXPECT_EQ(archive.getStatus(), FArchive::kWrongObject);
        EXPECT_EQ(log.codes, std::vector<std::int32_t> { FArchive::kWrongObject });
        EXPECT_EQ(archive.getErrors(), std::vector<std::int32_t> { FArchive::kWrongObject });
        // Here the class is known and allowed, so the test leaves open whether a key is made
        // before the type mismatch is refused. The text must match the table entry above exactly,
        // or the count is checked for that case too.
        if (std::string(bad.what) != "new object of another class") {
            EXPECT_EQ(ArchivedKey::made(), madeBefore);
        }
    }
}

TEST(FSimpleArchive, AnObjectCannotReferToItselfWhileItIsRead)
{
    // An array (class 1, object 2) whose one element is the array itself.
    const auto bytes = ArchiveBytes().newClass("CmArray").arrayHead(1, 1).int32(2).str();
    FMemoryStream stream;
    fillStream(stream, bytes);
    FSimpleArchive archive(stream, FArchive::kReading, kAllowed);
    EXPECT_FALSE(archive.readObject(nullptr));
    EXPECT_EQ(archive.getStatus(), FArchive::kStreamFailure);
    // The inner reference is refused first, then the array that needed it fails in turn. The
    // status shows the later of the two.
    EXPECT_EQ(archive.getErrors(), (std::vector<std::int32_t> { FArchive::kWrongObject, FArchive::kStreamFailure }));
}

TEST(FSimpleArchive, NestingIsBoundedBothWays)
{
    const auto outer = adopt(new CmArray);
    CmArray* inner = outer;
    // The loop runs kMaxDepth + 4 times, which with the outer array makes a chain of kMaxDepth +
    // 5.
    for (int level = 1; level < FSimpleArchive::kMaxDepth + 5; ++level) {
        auto* nested = new CmArray;
        // Set before the add, so that the array takes over the nested one, which is held here only
        // by a raw pointer.
        inner->setOwnership(CmContainer::kAdopts);
        ASSERT_TRUE(inner->add(nested));
        inner = nested;
    }
    FMemoryStream stream;
    FSimpleArchive writer(stream, FArchive::kWriting);
    EXPECT_FALSE(writer.writeObject(outer));

    ArchiveBytes deep;
    deep.newClass("CmArray").arrayHead(1, 1);
    for (int level = 1; level < FSimpleArchive::kMaxDepth + 5; ++level)
        deep.classReference(1).arrayHead(1, 1);
    // A null closes the innermost array, so the record is complete and only its depth can make the
    // read fail.
    deep.int32(0);
    FMemoryStream input;
    fillStream(input, deep.str());
    FSimpleArchive reader(input, FArchive::kReading, kAllowed);
    EXPECT_FALSE(reader.readObject(nullptr));
    EXPECT_NE(reader.getStatus(), 0);
}

TEST(FSimpleArchive, EveryShortReadFails)
{
    const auto array = adopt(new CmArray);
    // The local variables hold the key and the buffer as well, and the key is added twice, so the
    // array must not be their sole owner.
    array->setOwnership(CmContainer::kShares);
    const auto key = newKey(5);
    ASSERT_TRUE(array->add(key));
    ASSERT_TRUE(array->add(key));
    const auto buffer = adopt(new CmBuffer("abcdef", 6));
    ASSERT_TRUE(array->add(buffer));
    const std::string whole = written({ array });
    // Starts with an empty stream and ends one byte short of the whole record, since the full
    // length is no short read.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        FMemoryStream stream;
        fillStream(stream, whole.substr(0, cut));
        FSimpleArchive archive(stream, FArchive::kReading, kAllowed);
        EXPECT_FALSE(archive.readObject(nullptr));
        EXPECT_EQ(archive.getStatus(), FArchive::kStreamFailure);
    }
}

TEST(FSimpleArchive, AFailedReadFromIsAStreamFailureThatStays)
{
    // The key -3 makes the object's own read fail after its class has been entered as number 1, so
    // the second record can still refer to that class.
    const auto bytes = ArchiveBytes().newClass("ArchivedKey").int32(-3).classReference(1).int32(4).str();
    FMemoryStream stream;
    fillStream(stream, bytes);
    ErrorLog log;
    FSimpleArchive archive(stream, FArchive::kReading, kAllowed, &log);
    EXPECT_FALSE(archive.readObject(nullptr));
    EXPECT_EQ(archive.getStatus(), FArchive::kStreamFailure);
    // The next object is read normally, yet the status keeps the earlier failure and the handler
    // hears of it only once.
    EXPECT_TRUE(archive.readObject(nullptr));
    EXPECT_EQ(archive.getStatus(), FArchive::kStreamFailure);
    EXPECT_EQ(log.codes, std::vector<std::int32_t> { FArchive::kStreamFailure });
}

TEST(FSimpleArchive, FailuresToWriteAreReported)
{
    const auto failing = newKey(-1);
    FMemoryStream stream;
    FSimpleArchive writer(stream, FArchive::kWriting);
    EXPECT_FALSE(writer.writeObject(failing));
    FSimpleArchive reader(stream, FArchive::kReading, kAllowed);
    // Refused because of the archive's direction: the same kind of key is written without trouble
    // by a writing archive.
    EXPECT_FALSE(reader.writeObject(newKey(1)));
    // Six bytes cannot hold even the class name, which has 11 characters.
    std::uint8_t fixed[6] = {};
    FMemoryStream full(fixed, sizeof fixed);
    FSimpleArchive cramped(full, FArchive::kWriting);
    EXPECT_FALSE(cramped.writeObject(newKey(1)));
}

TEST(FSimpleArchive, ABufferRecordLargerThanTheStreamIsRefused)
{
    // Both head fields have all bits set, while only four bytes follow. Those four are there so
    // that the stream position shows whether reading went on past the head.
    const auto bytes = ArchiveBytes().newClass("CmBuffer").int32(0xFFFFFFFF).int32(0xFFFFFFFF).int32(0).str();
    FMemoryStream stream;
    fillStream(stream, bytes);
    FSimpleArchive archive(stream, FArchive::kReading, kAllowed);
    EXPECT_FALSE(archive.readObject(nullptr));
    EXPECT_EQ(archive.getStatus(), FArchive::kStreamFailure);
    // Refused after its head: nothing more was read.
    EXPECT_EQ(stream.tell(), std::int64_t(bytes.size()) - 4);
}

TEST(FSimpleArchive, TheClassVersionIsKeptWithTheClass)
{
    const auto bytes = ArchiveBytes().newClass("ArchivedKey", 3).int32(1).str();
    FMemoryStream stream;
    fillStream(stream, bytes);
    FSimpleArchive archive(stream, FArchive::kReading, kAllowed);
    // Both start at values other than the expected ones, so -1 and 3 must have been set by the
    // call. The tag is -1 because the class is named here for the first time.
    std::int32_t tag = 0;
    std::int16_t version = 0;
    const MetaClass* record = archive.readClass(tag, version);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->getName(), "ArchivedKey");
    EXPECT_EQ(tag, -1);
    EXPECT_EQ(version, 3);
}

} // namespace
