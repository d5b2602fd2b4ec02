/*
 * Covers archives made of named roots: a section of object roots, then a section of attribute
 * roots that hold only an object's state. Expected bytes are built by hand, compared with the
 * writer's output and read back; shortened and altered versions of them must fail.
 */
#include "attributes/archives/FBinArchive.h"

#include "attributes/FAttributes.h"
#include "files/streams/FMemoryStream.h"
#include "objects/CmString.h"
#include "tests/attributes/archives/BinaryBodyBytes.h"
#include "tests/files/StreamTestSupport.h"

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// What a CmString stores: its text under "s".
BodyBytes& stringState(BodyBytes& bytes, const char* text)
{
    // Appends to the builder passed in and returns it, so callers can go on chaining.
    return bytes.int32(1).entry("s", 8).text8(text);
}

std::string rootsArchive()
{
    BodyBytes bytes;
    // Two object roots. "first" names ID 1 and the record follows because the ID is new; "again"
    // names ID 1 and needs nothing more. The int32(1) further on counts the attribute roots.
    bytes.int32(2).text8("first").int64(1).record("CmString", 1);
    stringState(bytes, "object root").text8("again").int64(1).int32(1).text8("state");
    return stringState(bytes, "attribute root").str();
}

TEST(FBinArchive, RootsAreWrittenOnceAndReadBackAsTheirObjects)
{
    FMemoryStream stream;
    {
        auto object = makeObject<CmString>("object root");
        auto stateOnly = makeObject<CmString>("attribute root");
        FBinArchive writer(stream);
        ASSERT_TRUE(writer.setObjectRoot("first", object));
        ASSERT_TRUE(writer.setObjectRoot("again", object));
        ASSERT_TRUE(writer.setAttributesRoot("state", stateOnly));
        // The refused null leaves no trace: the section still counts two roots.
        EXPECT_FALSE(writer.setObjectRoot("null", nullptr));
        ASSERT_TRUE(writer.writeRoots());
    }
    EXPECT_EQ(contentOf(stream), rootsArchive());

    stream.rewind();
    FBinArchive reader(stream, { "CmString" });
    ASSERT_TRUE(reader.readRoots());
    const auto first = reader.getObjectRoot("first", "CmString");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isEqual(makeObject<CmString>("object root")));
    EXPECT_EQ(reader.getObjectRoot("again", nullptr).get(), first.get());
    // The root exists, but its object is not of the class asked for, so the answer is null.
    EXPECT_FALSE(reader.getObjectRoot("first", "FAttributes"));
    EXPECT_FALSE(reader.getObjectRoot("missing", nullptr));
    auto restored = makeObject<CmString>("");
    ASSERT_TRUE(reader.restoreAttributesRoot("state", *restored));
    EXPECT_TRUE(restored->isEqual(makeObject<CmString>("attribute root")));
    EXPECT_FALSE(reader.restoreAttributesRoot("first", *restored)) << "an object root is no set";
}

TEST(FBinArchive, RootSectionsThatAreCutOrMalformedFail)
{
    const std::string whole = rootsArchive();
    for (std::size_t size = 0; size < whole.size(); ++size) {
        FMemoryStream stream;
        fillStream(stream, whole.substr(0, size));
        EXPECT_FALSE(FBinArchive(stream, { "CmString" }).readRoots()) << size;
    }
    BodyBytes zeroId;
    zeroId.int32(1).text8("r").int64(0).record("CmString", 0);
    // The root announces ID 1 while its record says 2; the two have to agree.
    BodyBytes otherId;
    otherId.int32(1).text8("r").int64(1).record("CmString", 2);
    // The closing int32(0) is an empty section of attribute roots, so in the first two bodies only
    // the ID is wrong.
    const std::string malformed[] = {
        stringState(zeroId, "x").int32(0).str(),
        stringState(otherId, "x").int32(0).str(),
        BodyBytes().int32(0x7FFFFFFF).str(),
        BodyBytes().int32(0).int32(0x7FFFFFFF).str(),
    };
    for (const std::string& bytes : malformed) {
        FMemoryStream stream;
        fillStream(stream, bytes);
        EXPECT_FALSE(FBinArchive(stream, { "CmString" }).readRoots());
    }
}

// A plain CmObject has no state to store. Setting the root still succeeds, and the failure shows
// only when the roots are written.
TEST(FBinArchive, ARootThatStoresNothingFailsTheWrite)
{
    FMemoryStream stream;
    FBinArchive writer(stream);
    ASSERT_TRUE(writer.setAttributesRoot("bare", makeObject<CmObject>()));
    EXPECT_FALSE(writer.writeRoots());
}

} // namespace
