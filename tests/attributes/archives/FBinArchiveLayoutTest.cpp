/*
 * Pins down the exact bytes of attribute bodies. Each row of a table pairs a function that fills a
 * set with the hex of the body expected from it. One test writes the set and compares, then reads
 * the expected bytes and writes them again, so reader and writer are both held to the table.
 * Another test shows that the stream's byte order governs the numbers.
 */
#include "attributes/archives/FBinArchive.h"

#include "attributes/FAttributes.h"
#include "attributes/FStringIDAttribute.h"
#include "files/streams/FMemoryStream.h"
#include "objects/CmString.h"
#include "tests/attributes/archives/BinaryBodyBytes.h"
#include "tests/files/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace TestSupport;

namespace {

// A failed write is recorded, and whatever reached the stream is still returned for the caller's
// comparison.
std::string bodyOf(FAttributes& set)
{
    FMemoryStream stream;
    EXPECT_TRUE(FBinArchive(stream).writeAttributes(set));
    return contentOf(stream);
}

// One row of the table. The hex is grouped by field for the eye only, as fromHex skips the spaces.
struct Layout {
    const char* what;
    std::function<void(FAttributes&)> fill;
    const char* hex;
};

// Each set's body, byte for byte, as the remote peers read it.
const Layout kLayouts[] = {
    { "empty set", [](FAttributes&) {}, "00000000" },
    { "int 7", [](FAttributes& set) { EXPECT_TRUE(set.setInt("a", 7)); },
        "01000000 02000000 6100 0100 0700000000000000" },
    { "UTF-16 e-acute", [](FAttributes& set) { static_cast<void>(set.setWideString("t", u"\u00e9", true)); },
        "01000000 02000000 7400 0800 06000000 C3A9 00 EFBBBF" },
    { "8-bit text", [](FAttributes& set) { static_cast<void>(set.setString("t", "ab", true)); },
        "01000000 02000000 7400 0800 03000000 6162 00" },
    { "double 0.5", [](FAttributes& set) { EXPECT_TRUE(set.setFloat("d", 0.5)); },
        "01000000 02000000 6400 0400 000000000000E03F" },
    { "nested set",
        [](FAttributes& set) {
            // After sub-type 0600 comes a complete body with its own entry count, here 01000000
            // for the one int "x".
            auto nested = makeObject<FAttributes>();
            EXPECT_TRUE(nested->setInt("x", 1));
            EXPECT_TRUE(set.setObject("n", nested.take(), Ownership::Adopt));
        },
        "01000000 02000000 6E00 0200 0600 01000000 02000000 7800 0100 0100000000000000" },
    { "int list",
        [](FAttributes& set) {
            // Both calls go to one entry, so the outer count stays 1 and the list count is 2. The
            // -1 comes out as eight FF bytes.
            EXPECT_TRUE(set.appendInt("l", 1));
            EXPECT_TRUE(set.appendInt("l", -1));
        },
        "01000000 02000000 6C00 0200 0200 02000000 0100000000000000 FFFFFFFFFFFFFFFF" },
    { "float list", [](FAttributes& set) { EXPECT_TRUE(set.appendFloat("f", 0.5)); },
        "01000000 02000000 6600 0200 0300 01000000 000000000000E03F" },
    { "string list: items are UTF-16, an empty one is the length 0 alone",
        [](FAttributes& set) {
            // "a" has length 1 + 4 = 5. By the same rule an empty text would have length 4 and
            // four more bytes, so the bare 0 is a case of its own.
            static_cast<void>(set.appendWideString("s", u"a", true));
            static_cast<void>(set.appendWideString("s", u"", true));
        },
        "01000000 02000000 7300 0200 0400 02000000 05000000 61 00 EFBBBF 00000000" },
    { "list of sets",
        [](FAttributes& set) {
            // Two counts stand in a row here: one item in the list, then one entry in that item.
            auto item = makeObject<FAttributes>();
            EXPECT_TRUE(item->setInt("x", 1));
            EXPECT_TRUE(set.appendAttributes("s", item.take()));
        },
        "01000000 02000000 7300 0200 0500 01000000 01000000 02000000 7800 0100 0100000000000000" },
    { "binary block", [](FAttributes& set) { static_cast<void>(set.setBinary("b", "\0\1\2", 3, true)); },
        "01000000 02000000 6200 0200 0700 03000000 000102" },
    { "object list: a record, then the same object by its ID",
        [](FAttributes& set) {
            // Two references, each adopted by the list.
            CmString* item = makeObject<CmString>("x").take();
            item->addRef();
            // The first append gives sub-type 1400 (20) with the full record under ID 1, the
            // second only 1500 (21) and that ID.
            static_cast<void>(set.appendObject("o", item, true));
            static_cast<void>(set.appendObject("o", item, true));
        },
        "01000000 02000000 6F00 0200 C900 02000000"
        " 1400 09000000 436D537472696E6700 0100000000000000 01000000 02000000 7300 0800 02000000 7800"
        " 1500 0100000000000000" },
    { "a null object entry is the null reference, so that a reader stays in step",
        [](FAttributes& set) {
            auto entry = makeObject<FStringIDAttribute>("z");
            // Written as sub-type 1500 with ID 0, an ID that the reader refuses in a record, so it
            // cannot be mistaken for an object.
            entry->setObject(nullptr, 0);
            set.getList().add(entry);
            EXPECT_TRUE(set.setInt("a", 7));
        },
        "02000000 02000000 7A00 0200 1500 0000000000000000 02000000 6100 0100 0700000000000000" },
};

TEST(FBinArchive, LayoutsAreByteExact)
{
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.what);
        FAttributes set;
        layout.fill(set);
        const std::string expected = fromHex(layout.hex);
        EXPECT_EQ(bodyOf(set), expected);
        // And the bytes read back to the same bytes.
        FMemoryStream stream;
        fillStream(stream, expected);
        FAttributes back;
        ASSERT_TRUE(FBinArchive(stream, { "CmString" }).readAttributes(back));
        // The reader must use up the body exactly. Stopping early would leave whatever follows in
        // the stream to be read from the wrong place.
        EXPECT_EQ(stream.tell(), std::int64_t(expected.size()));
        // Nothing has asked the set for its objects, so the object list is written back from its
        // placeholders.
        EXPECT_EQ(bodyOf(back), expected);
    }
}

// Counts, lengths, kinds and values turn round, while text keeps its order: the name is 6100 in
// both forms, but the kind 0100 becomes 0001.
TEST(FBinArchive, AStreamSetToBigEndianWritesItsNumbersThatWay)
{
    FMemoryStream stream;
    stream.setByteOrder(FStreamer::kBigEndian);
    FAttributes set;
    EXPECT_TRUE(set.setInt("a", 7));
    ASSERT_TRUE(FBinArchive(stream).writeAttributes(set));
    EXPECT_EQ(contentOf(stream), fromHex("00000001 00000002 6100 0001 0000000000000007"));
}

} // namespace
