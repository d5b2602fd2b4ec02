/*
 * Feeds the reader bodies that are cut short, claim impossible counts, nest very deeply, name
 * refused classes or hold objects in a circle, and checks that it reports failure or leaves
 * nothing made and nothing leaked. The bodies come from the writer, by way of a large mixed set,
 * or are built by hand, and go through a memory stream into a fresh set. The later tests look at
 * the placeholders that a read leaves in a set for its objects: who holds them, when they are
 * freed and what a reference answers afterwards.
 */
#include "attributes/archives/FBinArchive.h"

#include "attributes/FAttributes.h"
#include "attributes/archives/FAttributeArchiveBase.h"
#include "attributes/archives/FXmlReference.h"
#include "core/base/ClassFactory.h"
#include "core/text/IAttributes2.h"
#include "files/archives/FArchive.h"
#include "files/streams/FMemoryStream.h"
#include "objects/CmString.h"
#include "tests/attributes/archives/BinaryBodyBytes.h"
#include "tests/files/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TestSupport;

namespace {

// "Attributes" is the class name in a record, while a made set is asked for as "FAttributes". The
// circular bodies below need it here so that their objects can be made.
const std::vector<const char*> kAllowed { "CmString", "Attributes" };

// The result tells only whether the read succeeded; bytes left over in the stream are not looked
// at. The stream ends with this call, while the placeholders stay in the set.
bool readBody(FAttributes& set, const std::string& bytes)
{
    FMemoryStream stream;
    fillStream(stream, bytes);
    return FBinArchive(stream, kAllowed).readAttributes(set);
}

// Every kind the archive writes, nested sets and objects shared between names and lists; about
// 2 KB.
IPtr<FAttributes> mixedSet()
{
    auto set = makeObject<FAttributes>();
    // Each round puts this one object in three places: a nested set, an object list and an entry
    // of its own. The body therefore holds one full record and many references to its ID.
    auto shared = makeObject<CmString>("shared by five");
    for (int round = 0; round < 5; ++round) {
        const std::string suffix = std::to_string(round);
        // Round 4 stores -6172839450615, far outside 32 bits, so the upper half of the eight-byte
        // field carries data too.
        EXPECT_TRUE(set->setInt(("int" + suffix).c_str(), -1234567890123LL * (round + 1)));
        EXPECT_TRUE(set->setFloat(("float" + suffix).c_str(), 0.1 * round));
        static_cast<void>(set->setString(("text" + suffix).c_str(), "eight-bit text", true));
        // In UTF-8 this text takes 2 + 1 + 2 + 1 + 4 = 10 bytes, so its length field reads 14, and
        // some prefixes end in the middle of a character.
        static_cast<void>(set->setWideString(("wide" + suffix).c_str(), u"\u00e9t\u00e9 \U0001F600", true));
        auto nested = makeObject<FAttributes>();
        EXPECT_TRUE(nested->setInt("depth", round));
        static_cast<void>(nested->setObject("shared", shared, Ownership::Share));
        EXPECT_TRUE(set->setObject(("nested" + suffix).c_str(), nested.take(), Ownership::Adopt));
        EXPECT_TRUE(set->appendInt(("ints" + suffix).c_str(), round));
        EXPECT_TRUE(set->appendInt(("ints" + suffix).c_str(), -round));
        EXPECT_TRUE(set->appendFloat(("floats" + suffix).c_str(), 2.5));
        static_cast<void>(set->appendWideString(("texts" + suffix).c_str(), u"item", true));
        static_cast<void>(set->appendWideString(("texts" + suffix).c_str(), u"", true));
        auto item = makeObject<FAttributes>();
        static_cast<void>(item->setString("in", "a list", true));
        EXPECT_TRUE(set->appendAttributes(("sets" + suffix).c_str(), item.take()));
        static_cast<void>(set->setBinary(("bytes" + suffix).c_str(), "\0\1\2\3\4\5\6\7", 8, true));
        // The list adopts the reference it is given. Without this extra one it would take over the
        // reference that `shared` itself releases at the end.
        shared->addRef();
        static_cast<void>(set->appendObject(("objects" + suffix).c_str(), shared.get(), true));
        static_cast<void>(
            set->appendObject(("objects" + suffix).c_str(), makeObject<CmString>(suffix.c_str()).take(), true));
        // Sharing leaves the reference of `shared` in place, so unlike the list above this needs
        // no addRef first.
        static_cast<void>(set->setObject(("object" + suffix).c_str(), shared, Ownership::Share));
    }
    return set;
}

// The whole body is read first as a control; otherwise the prefixes could fail for some reason
// other than their length. No prefix can be complete, because the entry count at the front
// promises everything that follows.
TEST(FBinArchive, EveryPrefixOfAMixedArchiveFails)
{
    const auto set = mixedSet();
    FMemoryStream stream;
    ASSERT_TRUE(FBinArchive(stream).writeAttributes(*set));
    const std::string bytes = contentOf(stream);
    // Keeps the loop below meaningful: with fewer bytes, there would be fewer places to cut.
    ASSERT_GE(bytes.size(), 2000u);
    FAttributes whole;
    ASSERT_TRUE(readBody(whole, bytes));
    EXPECT_EQ(whole.countAttributes(), set->countAttributes());
    // The object's record lies in "nested0", the first place it was stored, and "object4" has only
    // its ID. Getting one pointer from both shows that IDs hold across the whole body and not just
    // within one set.
    const auto object = whole.getObject("object4", "CmString");
    ASSERT_TRUE(object);
    EXPECT_EQ(whole.getAttributes("nested0")->getObject("shared", nullptr).get(), object.get());
    // Starts at the empty body, which lacks even the entry count, and stops one byte short of the
    // full one, which has to succeed.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        FAttributes part;
        EXPECT_FALSE(readBody(part, bytes.substr(0, size))) << size;
    }
}

// A body of `levels` object entries, each holding the next, with an empty set at the bottom.
std::string deepBody(int levels, std::uint16_t subType)
{
    // With sub-type 6 a level takes 4 bytes of count, 6 of name, 2 of kind and 2 of sub-type, so
    // 100 000 levels make about 1.4 MB. deepBody(2, 6) is count 1, "n", 2, 6, count 1, "n", 2, 6,
    // count 0.
    std::string bytes;
    for (int level = 0; level < levels; ++level) {
        BodyBytes head;
        head.int32(1).object("n", subType);
        // A list of sets has an item count ahead of its first set, so each level needs one more
        // number.
        if (subType == 5)
            head.int32(1);
        // IDs start at 1 and differ on each level, since a record with ID 0 is refused and would
        // end the read before the depth matters.
        if (subType == 20)
            head.record("Attributes", std::uint64_t(level) + 1);
        bytes += head.str();
    }
    // The closing 0 is the entry count of the innermost set. It makes the body complete, so that
    // the depth alone is left as a reason to fail.
    return bytes + BodyBytes().int32(0).str();
}

TEST(FBinArchive, HostileBodiesFailCleanly)
{
    // Each list that claims 0x7FFFFFFF items is followed by one complete item and then the end of
    // the stream, so the read has to fail on the second item at the latest. The last case promises
    // an int "x" but ends before its eight bytes.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "huge entry count", BodyBytes().int32(0x7FFFFFFF).int32(0).str() },
        { "huge int list", BodyBytes().int32(1).object("l", 2).int32(0x7FFFFFFF).int64(1).str() },
        { "huge float list", BodyBytes().int32(1).object("l", 3).int32(0x7FFFFFFF).real(1).str() },
        { "huge string list", BodyBytes().int32(1).object("l", 4).int32(0x7FFFFFFF).int32(0).str() },
        { "huge list of sets", BodyBytes().int32(1).object("l", 5).int32(0x7FFFFFFF).int32(0).str() },
        { "huge object list", BodyBytes().int32(1).object("l", 201).int32(0x7FFFFFFF).uint16(21).id(0).str() },
        { "negative list count", BodyBytes().int32(1).object("l", 2).int32(-1).str() },
        { "block length -1", BodyBytes().int32(1).object("b", 7).int32(-1).bytes("xyz").str() },
        { "block length 0x7FFFFFF0", BodyBytes().int32(1).object("b", 7).int32(0x7FFFFFF0).bytes("xyz").str() },
        { "text longer than a text may be", BodyBytes().int32(1).entry("t", 8).int32(50001).bytes("x").str() },
        { "100 000 nested sets", deepBody(100000, 6) },
        { "100 000 nested lists of sets", deepBody(100000, 5) },
        { "100 000 nested object records", deepBody(100000, 20) },
        { "object ID 0", BodyBytes().int32(1).object("o", 20).record("CmString", 0).int32(0).str() },
        { "object ID 0 in a list",
            BodyBytes().int32(1).object("o", 201).int32(1).uint16(20).record("CmString", 0).int32(0).str() },
        { "an object archive's record without one", BodyBytes().int32(1).object("o", 8).int32(0).str() },
        { "an object archive's list without one", BodyBytes().int32(1).object("o", 1).int32(0).str() },
        { "a nested set cut short", BodyBytes().int32(2).object("n", 6).int32(1).entry("x", 1).str() },
    };
    for (const auto& hostile : cases) {
        // A new set for each case, so that entries left by one failed read cannot affect the next.
        FAttributes set;
        EXPECT_FALSE(readBody(set, hostile.bytes)) << hostile.what;
    }
}

// Collects reports for as long as it lives. The constructor installs it and the destructor puts
// the earlier reporter back, so logs that overlap must end in the reverse order of their start.
// Class names are copied, so they may be compared after the call that reported them.
class ReporterLog : public IAttributeArchiveErrorReporter {
public:
    ReporterLog()
        : m_saved(FAttributeArchiveBase::installErrorReporter(this))
    { }
    ~ReporterLog() { FAttributeArchiveBase::restoreErrorReporter(m_saved); }
    void report(std::int32_t code, const char* className) override { reports.emplace_back(code, className); }
    std::vector<std::pair<std::int32_t, std::string>> reports;

private:
    // What was installed before; it is handed back by the destructor.
    IAttributeArchiveErrorReporter* m_saved;
};

// A refused class does not make the read fail: the set is read, its entry yields no object, and
// exactly one report names the class.
TEST(FBinArchive, ClassesOffTheAllowListAndClassIdsMakeNothing)
{
    // The table below keeps a pointer into this buffer, so it has to be filled first and outlive
    // the loop.
    char classId[40] = {};
    IAttributes2::iid.toString(classId);
    // The registry itself would make a set from the ID: the reader must not ask it to.
    ASSERT_TRUE(ClassFactory::instance(true)->createByName(classId));
    const struct {
        const char* className;
        std::vector<const char*> allowed;
    } cases[] = {
        { "CmString", { "Attributes" } },
        { classId, { "Attributes" } },
        { "FNoSuchClass", kAllowed },
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.className);
        // Made anew for each case, so the comparison below sees one case's reports only.
        ReporterLog log;
        FMemoryStream stream;
        fillStream(stream, BodyBytes().int32(1).object("o", 20).record(refused.className, 1).int32(0).str());
        FAttributes set;
        ASSERT_TRUE(FBinArchive(stream, refused.allowed).readAttributes(set));
        EXPECT_FALSE(set.getObject("o", nullptr));
        EXPECT_EQ(log.reports,
            (std::vector<std::pair<std::int32_t, std::string>> {
                { FArchive::kClassNotCreatable, refused.className } }));
    }
}

// The placeholder under the name, with a reference of the caller's.
IPtr<CmObject> placeholderOf(FAttributes& set, const char* name)
{
    // Goes to the attribute in the list because the set's own getObject would make the object and
    // return that. The name must be present, as the index is used unchecked.
    return IPtr<CmObject>(set.getList().at(set.getList().indexOf(name))->getObject());
}

// Counted references in a circle would keep each other alive for good. Each body is tried with its
// objects unmade and made, since the inner references then sit in different sets. In the third
// body object 1 names ID 2 before that record has been read.
TEST(FBinArchive, PlaceholdersThatReferToEachOtherAreFreed)
{
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "an object holding itself",
            BodyBytes().int32(1).object("o", 20).record("Attributes", 1).int32(1).object("self", 21).id(1).str() },
        { "two objects holding each other",
            BodyBytes()
                .int32(1)
                .object("o", 20)
                .record("Attributes", 1)
                .int32(1)
                .object("b", 20)
                .record("Attributes", 2)
                .int32(1)
                .object("back", 21)
                .id(1)
                .str() },
        { "two objects naming each other before their records",
            BodyBytes()
                .int32(2)
                .object("o", 20)
                .record("Attributes", 1)
                .int32(1)
                .object("r", 21)
                .id(2)
                .object("p", 20)
                .record("Attributes", 2)
                .int32(1)
                .object("r", 21)
                .id(1)
                .str() },
    };
    for (const bool resolve : { false, true }) {
        for (const auto& cycle : cases) {
            SCOPED_TRACE(cycle.what);
            auto set = makeObject<FAttributes>();
            ASSERT_TRUE(readBody(*set, cycle.bytes));
            IPtr<CmObject> placeholder = placeholderOf(*set, "o");
            ASSERT_TRUE(placeholder);
            // Stays null in the pass that makes nothing. It decides where the inner reference is
            // looked up, because a placeholder gives up its attributes once it has made its
            // object.
            FAttributes* made = nullptr;
            if (resolve) {
                made = castObject<FAttributes>(set->getObject("o", "FAttributes"));
                ASSERT_NE(made, nullptr);
            }
            // While the set lives, the references inside find their objects.
            FAttributes* carried = made ? made : static_cast<FXmlObject*>(placeholder.get())->getAttributes();
            ASSERT_NE(carried, nullptr);
            const auto inner = carried->getList().at(0)->getObject();
            ASSERT_TRUE(inner && inner->isTypeOf("FXmlObject", true));
            set = nullptr;
            // release returns the count that remains, so a pair of addRef and release reads it: 1
            // to 2 and back to 1. A reference still held from inside the circle would give 2 or
            // more.
            placeholder->addRef();
            EXPECT_EQ(placeholder->release(), 1u) << "only the test's reference is left";
            // take gives up the pointer without releasing it, which leaves the last release to
            // this line. Otherwise the smart pointer would release a freed object.
            EXPECT_EQ(placeholder.take()->release(), 0u);
        }
    }
}

// A watching reference does not count towards its target's lifetime, yet it must not be left
// pointing at freed memory. A clone has to behave the same way.
TEST(FBinArchive, AWatchingReferenceAnswersNullOnceItsObjectIsGone)
{
    auto instance = makeObject<FXmlInstance>(1, "Attributes", makeObject<FAttributes>(), true);
    FXmlReference watching(1);
    watching.setTarget(instance, FXmlReference::Tie::Watch);
    const IPtr<CmObject> cloned = watching.clone();
    auto* copy = castObject<FXmlReference>(cloned);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(watching.getTarget(), instance.get());
    EXPECT_EQ(copy->getTarget(), instance.get());
    instance->addRef();
    // Still 1 with two references watching, so the next line really destroys the instance.
    EXPECT_EQ(instance->release(), 1u) << "watching holds nothing";
    instance = nullptr;
    EXPECT_EQ(watching.getTarget(), nullptr);
    EXPECT_EQ(copy->getTarget(), nullptr);
    EXPECT_EQ(watching.getObject(), nullptr);
}

} // namespace
