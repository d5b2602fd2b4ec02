/*
 * Checks that the XML archive keeps object identity and structure, both for sets written from
 * memory and for literal documents read back. Most cases go through writeDocument and
 * readDocument, each of which makes its own stream and archive, so only the text passes from a
 * write to a read. Shared objects are followed by pointer comparison: two entries with one ID have
 * to lead to the same address. The remaining cases use archives directly, to write and read named
 * roots, to cut the text short, or to expect a refusal.
 */
#include "attributes/xml/FXmlArchive.h"

#include "attributes/FAttributes.h"
#include "attributes/archives/FXmlReference.h"
#include "files/archives/FArchive.h"
#include "files/streams/FMemoryStream.h"
#include "objects/CmString.h"
#include "tests/attributes/xml/XmlWellFormed.h"
#include "tests/files/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using TestSupport::expectWellFormed;

namespace {

// The class names the readers here may create objects of. Documents use "Attributes" for a set,
// while the calls that fetch such an object ask for "FAttributes".
const std::vector<const char*> kAllowed { "CmString", "Attributes" };
// Lines end in a lone carriage return, here and in the expected documents below. The comparisons
// are byte for byte, so converting line ends would fail them.
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r";

// Reads the content while the archive is still alive, so the text has to be complete as soon as
// writeAttributes returns. A failed write is recorded, and whatever reached the stream is still
// returned for the caller's comparison.
std::string writeDocument(FAttributes& set)
{
    FMemoryStream stream;
    FXmlArchive archive(stream);
    EXPECT_TRUE(archive.writeAttributes("Settings", set));
    return TestSupport::contentOf(stream);
}

// The stream and the archive end with this function, so objects fetched from the returned set
// later can't depend on either. After a failed read the set still comes back, with the archive's
// error text in the message.
IPtr<FAttributes> readDocument(const std::string& document)
{
    FMemoryStream stream;
    TestSupport::fillStream(stream, document);
    auto set = makeObject<FAttributes>();
    FXmlArchive archive(stream, kAllowed);
    EXPECT_TRUE(archive.readAttributes("Settings", *set)) << String(archive.getErrorText()).text8();
    return set;
}

// The first entry that holds an object carries its class, content and a new ID; later ones carry
// the ID alone. Here "a" writes object 1 in full, "b" repeats ID 1, and the list "c" refers to it
// as an item with value 1 before it writes its own object as ID 2.
TEST(FXmlArchiveObjects, AnObjectIsWrittenOnceThenReferredTo)
{
    auto set = makeObject<FAttributes>();
    auto shared = makeObject<CmString>("shared");
    EXPECT_TRUE(set->setObject("a", shared, Ownership::Share));
    EXPECT_TRUE(set->setObject("b", shared, Ownership::Share));
    // The list takes over the reference it is given, but shared.get() gives none away. Without
    // this extra one, the list and the local pointer would both release the same reference. The
    // next append needs no such step because take() hands over the temporary's own.
    shared->addRef();
    ASSERT_TRUE(set->appendObject("c", shared.get(), true));
    ASSERT_TRUE(set->appendObject("c", makeObject<CmString>("x&y").take(), true));
    const std::string document = writeDocument(*set);
    EXPECT_EQ(document,
        std::string(kDeclaration)
            + "<Settings>\r"
              "   <obj class=\"CmString\" name=\"a\" ID=\"1\">\r"
              "      <string name=\"s\" value=\"shared\"/>\r"
              "   </obj>\r"
              "   <obj name=\"b\" ID=\"1\"/>\r"
              "   <list name=\"c\" type=\"obj\">\r"
              "      <item value=\"1\"/>\r"
              "      <obj class=\"CmString\" ID=\"2\">\r"
              "         <string name=\"s\" value=\"x&amp;y\"/>\r"
              "      </obj>\r"
              "   </list>\r"
              "</Settings>\r");
    expectWellFormed(document);

    const auto read = readDocument(document);
    const auto first = read->getObject("a", "CmString");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isEqual(shared));
    EXPECT_EQ(read->getObject("b", nullptr).get(), first.get());
    // Each nextObject call moves one item on in the list, so the order of this call and the one
    // after it matters: the shared object comes first, then "x&y".
    EXPECT_EQ(read->nextObject("c", nullptr).get(), first.get());
    const auto second = read->nextObject("c", "CmString");
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->isEqual(makeObject<CmString>("x&y")));
}

// An object first met at level 8 is only referred to there, and its record follows after the last
// entry of the outermost set. Entry "z" lies at level 1 but is a reference too, since the object
// already has ID 1 when "z" is written. A reader therefore meets both references before the object
// itself.
TEST(FXmlArchiveObjects, AnObjectMetDeepIsWrittenAfterTheSet)
{
    auto set = makeObject<FAttributes>();
    auto deep = makeObject<CmString>("deep");
    // Entries of the seventh nested set stand at level 8.
    FAttributes* level = set;
    // Runs seven times. The raw pointer is fetched before take() gives the nested set to its
    // parent, and stays valid because the parent then holds that set.
    for (int depth = 1; depth < 8; ++depth) {
        auto nested = makeObject<FAttributes>();
        FAttributes* next = nested.get();
        EXPECT_TRUE(level->setObject("m", nested.take(), Ownership::Adopt));
        level = next;
    }
    EXPECT_TRUE(level->setObject("deep", deep, Ownership::Share));
    EXPECT_TRUE(set->setObject("z", deep, Ownership::Share));
    const std::string document = writeDocument(*set);
    // Each level is indented by three spaces, so an entry at level 8 stands behind 8 * 3 = 24. The
    // element has no class, which marks it as a reference.
    EXPECT_NE(document.find(std::string(24, ' ') + "<obj name=\"deep\" ID=\"1\"/>\r"), std::string::npos);
    // The late record has no name, because no entry holds it directly; references find it by ID
    // alone.
    const std::string tail = "   </member>\r"
                             "   <obj name=\"z\" ID=\"1\"/>\r"
                             "\r"
                             "   <obj class=\"CmString\" ID=\"1\">\r"
                             "      <string name=\"s\" value=\"deep\"/>\r"
                             "   </obj>\r"
                             "\r"
                             "</Settings>\r";
    // substr below would throw if the document were shorter than the tail, as the subtraction
    // would wrap around.
    ASSERT_GE(document.size(), tail.size());
    EXPECT_EQ(document.substr(document.size() - tail.size()), tail);
    expectWellFormed(document);

    const auto read = readDocument(document);
    const auto last = read->getObject("z", "CmString");
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->isEqual(deep));
    FAttributes* inner = read;
    for (int depth = 1; depth < 8; ++depth) {
        inner = inner->getAttributes("m");
        ASSERT_NE(inner, nullptr);
    }
    // Both references, seven sets apart, have to give the same object and not two equal copies.
    EXPECT_EQ(inner->getObject("deep", nullptr).get(), last.get());
}

// Collects error reports for as long as it lives. The constructor installs it for all archives and
// keeps the previous reporter, which the destructor puts back; several of these have to end in
// reverse order of their creation.
class ReporterLog : public IAttributeArchiveErrorReporter {
public:
    ReporterLog()
        : m_saved(FAttributeArchiveBase::installErrorReporter(this))
    { }
    ~ReporterLog() { FAttributeArchiveBase::restoreErrorReporter(m_saved); }
    // Stores the class name as a string of its own, so the caller's pointer isn't needed
    // afterwards. The name must not be null.
    void report(std::int32_t code, const char* className) override { reports.emplace_back(code, className); }
    // Declared before m_saved, and so constructed before the initializer of m_saved installs this
    // reporter: a report can't reach a vector that doesn't exist yet.
    std::vector<std::pair<std::int32_t, std::string>> reports;

private:
    IAttributeArchiveErrorReporter* m_saved;
};

// The order of the steps is part of the test. The pending attributes are looked at and the set is
// written back first, while nothing has been created; only then do the getObject calls try to
// create the objects and fail.
TEST(FXmlArchiveObjects, ObjectsOfOtherClassesStayPlaceholdersAndAreWrittenBackUnchanged)
{
    // Object 1 refers to itself from inside and is named again after object 2, so the placeholder
    // has to keep both its ID and its cycle to be written back byte for byte.
    const std::string document = std::string(kDeclaration)
        + "<Settings>\r"
          "   <obj class=\"Elsewhere\" name=\"e\" ID=\"1\">\r"
          "      <int name=\"k\" value=\"5\"/>\r"
          "      <obj name=\"self\" ID=\"1\"/>\r"
          "   </obj>\r"
          "   <obj class=\"FMemoryStream\" name=\"m\" ID=\"2\">\r"
          "   </obj>\r"
          "   <obj name=\"again\" ID=\"1\"/>\r"
          "</Settings>\r";
    ReporterLog log;
    const auto read = readDocument(document);
    ASSERT_NE(read->getPendingAttributes("e"), nullptr);
    EXPECT_EQ(read->getPendingAttributes("e")->getIntValue("k"), 5);
    EXPECT_EQ(writeDocument(*read), document);
    EXPECT_FALSE(read->getObject("e", nullptr));
    EXPECT_FALSE(read->getObject("m", nullptr)) << "a class the reader does not allow";
    // One report for each failed getObject, in the order of the calls. The exact comparison also
    // shows that reading and writing the set reported nothing.
    const std::vector<std::pair<std::int32_t, std::string>> expected { { FArchive::kClassNotCreatable, "Elsewhere" },
        { FArchive::kClassNotCreatable, "FMemoryStream" } };
    EXPECT_EQ(log.reports, expected);
}

// The placeholder under the name, with a reference of the caller's.
IPtr<CmObject> placeholderOf(FAttributes& set, const char* name)
{
    // Asks the entry itself, which returns the placeholder, whereas getObject on the set returns
    // the object made from it. The index isn't checked, so the name has to exist in the set.
    return IPtr<CmObject>(set.getList().at(set.getList().indexOf(name))->getObject());
}

TEST(FXmlArchiveObjects, PlaceholdersThatReferToEachOtherAreFreed)
{
    // In each case "o" is the way into the cycle and holds exactly one entry, whose name differs.
    // The last two cases use an ID before its record appears.
    const struct {
        const char* what;
        const char* body;
    } cases[] = {
        { "an object holding itself",
            "<obj class=\"Attributes\" name=\"o\" ID=\"1\"><obj name=\"self\" ID=\"1\"/></obj>" },
        { "two objects holding each other",
            "<obj class=\"Attributes\" name=\"o\" ID=\"1\"><obj class=\"Attributes\" name=\"b\" ID=\"2\">"
            "<obj name=\"back\" ID=\"1\"/></obj></obj>" },
        { "two objects naming each other before their records",
            "<obj class=\"Attributes\" name=\"o\" ID=\"1\"><obj name=\"r\" ID=\"2\"/></obj>"
            "<obj class=\"Attributes\" name=\"p\" ID=\"2\"><obj name=\"r\" ID=\"1\"/></obj>" },
        { "an object written after the set, holding the object that names it",
            "<obj class=\"Attributes\" name=\"o\" ID=\"1\"><obj name=\"later\" ID=\"2\"/></obj>"
            "<obj class=\"Attributes\" ID=\"2\"><obj name=\"back\" ID=\"1\"/></obj>" },
    };
    for (const auto& cycle : cases) {
        SCOPED_TRACE(cycle.what);
        auto set = readDocument(std::string("<Settings>") + cycle.body + "</Settings>");
        // Taken before the set is dropped, so that the count can still be read afterwards.
        IPtr<CmObject> placeholder = placeholderOf(*set, "o");
        ASSERT_TRUE(placeholder);
        const auto made = castObject<FAttributes>(set->getObject("o", "FAttributes"));
        ASSERT_NE(made, nullptr);
        // While the set lives, each reference finds its object.
        const auto inner = made->getObject(made->getAttributeName(0), "FAttributes");
        EXPECT_TRUE(inner);
        set = nullptr;
        // release() returns the count that is left, so a pair of calls reads it without changing
        // it: 1 becomes 2 and then 1 again. If the cycle still held the placeholder, the result
        // would be 2 or more.
        placeholder->addRef();
        EXPECT_EQ(placeholder->release(), 1u) << "only the test's reference is left";
    }
}

TEST(FXmlArchiveObjects, AnObjectOnlyReferredToLivesAsLongAsItsReferences)
{
    // No entry holds object 5 itself; "r" only refers to it, ahead of its record. ID 6 has no
    // record at all, which leaves "gone" empty but doesn't make the read fail.
    const auto set = readDocument("<Settings><obj name=\"r\" ID=\"5\"/>"
                                  "<obj class=\"CmString\" ID=\"5\"><string name=\"s\" value=\"later\"/></obj>"
                                  "<obj name=\"gone\" ID=\"6\"/></Settings>");
    const auto object = set->getObject("r", "CmString");
    ASSERT_TRUE(object);
    EXPECT_TRUE(object->isEqual(makeObject<CmString>("later")));
    // An entry without an object is still an entry: contains() finds the name although getObject
    // returns null.
    EXPECT_TRUE(set->contains("gone"));
    EXPECT_FALSE(set->getObject("gone", nullptr));
    // A reference to nothing is written as ID 0 and stays one.
    const std::string document = writeDocument(*set);
    EXPECT_NE(document.find("   <obj name=\"gone\" ID=\"0\"/>\r"), std::string::npos) << document;
    const auto again = readDocument(document);
    EXPECT_TRUE(again->contains("gone"));
    // Writing what was just read has to give the same text, so further round trips change nothing.
    EXPECT_EQ(writeDocument(*again), document);
}

// Serves as the expected output of the writer and as the input of the cut test. The table of roots
// comes first and names objects by ID, with their records after it, while "state" holds its
// attributes in place and needs no ID.
std::string rootsDocument()
{
    return std::string(kDeclaration)
        + "<Doc>\r"
          "   <rootObjects>\r"
          "      <root name=\"first\" ID=\"1\"/>\r"
          "      <root name=\"again\" ID=\"1\"/>\r"
          "      <root name=\"other\" ID=\"2\"/>\r"
          "      <root name=\"state\">\r"
          "         <string name=\"s\" value=\"attribute root\"/>\r"
          "      </root>\r"
          "   </rootObjects>\r"
          "\r"
          "   <obj class=\"CmString\" ID=\"1\">\r"
          "      <string name=\"s\" value=\"object root\"/>\r"
          "   </obj>\r"
          "\r"
          "   <obj class=\"CmString\" ID=\"2\">\r"
          "      <string name=\"s\" value=\"other root\"/>\r"
          "   </obj>\r"
          "\r"
          "</Doc>\r";
}

TEST(FXmlArchiveObjects, TheRootObjectsFormWritesAndReadsTheRoots)
{
    FMemoryStream stream;
    {
        auto object = makeObject<CmString>("object root");
        FXmlArchive writer(stream);
        ASSERT_TRUE(writer.setObjectRoot("first", object));
        ASSERT_TRUE(writer.setObjectRoot("again", object));
        // The temporaries passed here and in the next call are gone before write() runs, so the
        // result depends on the writer having kept what it needs of them.
        ASSERT_TRUE(writer.setObjectRoot("other", makeObject<CmString>("other root")));
        ASSERT_TRUE(writer.setAttributesRoot("state", makeObject<CmString>("attribute root")));
        ASSERT_TRUE(writer.write("Doc"));
    }
    const std::string document = TestSupport::contentOf(stream);
    EXPECT_EQ(document, rootsDocument());
    expectWellFormed(document);

    // Writing left the position at the end of the stream; the reader has to start at the first
    // byte.
    stream.rewind();
    FXmlArchive reader(stream, kAllowed);
    ASSERT_TRUE(reader.read("Doc"));
    const auto first = reader.getObjectRoot("first", "CmString");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isEqual(makeObject<CmString>("object root")));
    EXPECT_EQ(reader.getObjectRoot("again", nullptr).get(), first.get());
    ASSERT_TRUE(reader.getObjectRoot("other", nullptr));
    // An attribute root fills an object the caller supplies. Starting from an empty text shows
    // that the value really came from the document.
    auto restored = makeObject<CmString>("");
    ASSERT_TRUE(reader.restoreAttributesRoot("state", *restored));
    EXPECT_TRUE(restored->isEqual(makeObject<CmString>("attribute root")));

    // A filter reads the one root asked for.
    stream.rewind();
    FXmlArchive filtered(stream, kAllowed);
    ASSERT_TRUE(filtered.read("Doc", "other"));
    const auto other = filtered.getObjectRoot("other", "CmString");
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->isEqual(makeObject<CmString>("other root")));
    // The record of "first" stands before that of "other" and is passed over, so its root isn't
    // available.
    EXPECT_FALSE(filtered.getObjectRoot("first", nullptr));
}

TEST(FXmlArchiveObjects, NoCutOfTheRootObjectsFormReadsAsSuccess)
{
    const std::string document = rootsDocument();
    // One past the closing tag. Only the final carriage return follows, so of all the lengths
    // tried just the last one, document.size() - 1, has to succeed.
    const std::size_t rootEnd = document.rfind("</Doc>") + std::strlen("</Doc>");
    for (std::size_t length = 0; length < document.size(); ++length) {
        FMemoryStream stream;
        TestSupport::fillStream(stream, document.substr(0, length));
        FXmlArchive reader(stream, kAllowed);
        EXPECT_EQ(reader.read("Doc"), length >= rootEnd) << "cut at byte " << length;
    }
    // The one root asked for is complete once its object was read: the rest may be missing.
    const std::size_t otherEnd = document.rfind("</obj>") + std::strlen("</obj>");
    for (std::size_t length = 0; length < document.size(); ++length) {
        FMemoryStream stream;
        TestSupport::fillStream(stream, document.substr(0, length));
        FXmlArchive filtered(stream, kAllowed);
        const bool read = filtered.read("Doc", "other");
        EXPECT_EQ(read, length >= otherEnd) << "cut at byte " << length;
        if (read) {
            // Success alone wouldn't show that the root was found, so the object is fetched as
            // well.
            EXPECT_TRUE(filtered.getObjectRoot("other", "CmString"));
        }
    }
}

TEST(FXmlArchiveObjects, MalformedObjectElementsAreRefused)
{
    // All three are well-formed XML, with elements in places where the archive has no use for
    // them: inside an item of an object list, a root inside an object, and an item and a bin
    // directly inside an object. That is why the error expected is Refused and not one of syntax.
    const char* malformed[] = {
        "<Settings><list name=\"o\" type=\"obj\"><item value=\"1\"><int name=\"a\"/></item></list></Settings>",
        "<Settings><obj class=\"CmString\" name=\"o\" ID=\"1\"><root name=\"r\" ID=\"1\"/></obj></Settings>",
        "<Settings><obj class=\"CmString\" name=\"o\" ID=\"1\"><item value=\"1\"/><bin/></obj></Settings>",
    };
    for (const char* document : malformed) {
        FMemoryStream stream;
        TestSupport::fillStream(stream, document);
        auto set = makeObject<FAttributes>();
        FXmlArchive archive(stream, kAllowed);
        EXPECT_FALSE(archive.readAttributes("Settings", *set)) << document;
        EXPECT_EQ(archive.getError(), FXmlParser::Error::Refused) << document;
    }
    FMemoryStream stream;
    TestSupport::fillStream(stream, "<Doc><rootObjects><root ID=\"1\"/></rootObjects></Doc>");
    EXPECT_FALSE(FXmlArchive(stream, kAllowed).read("Doc")) << "a root needs a name";
}

} // namespace
