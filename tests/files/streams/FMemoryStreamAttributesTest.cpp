/*
 * Checks how a memory stream's content passes through an attribute set. Storing puts the stream's
 * own memory under "Data" without copying it, and restoring copies that value into a second
 * stream. A missing value empties the stream, and a value larger than fixed memory makes the
 * restore fail.
 */
#include "files/streams/FMemoryStream.h"

#include "attributes/FAttributes.h"
#include "tests/files/StreamTestSupport.h"

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

TEST(FMemoryStreamAttributes, DataRefersToTheContentAndRestoresACopy)
{
    FMemoryStream stream;
    fillStream(stream, "payload");
    const auto attributes = makeObject<FAttributes>();
    ASSERT_TRUE(stream.storeAttributes(*attributes));
    EXPECT_EQ(attributes->getBinaryPointer("Data"), stream.getData()) << "no copy";
    EXPECT_EQ(attributes->getBinarySize("Data"), 7);

    FMemoryStream restored;
    fillStream(restored, "old content that is longer");
    // Position 3 is there so that the tell() of 0 below proves that restoring rewinds.
    restored.seek(3, 0);
    ASSERT_TRUE(restored.restoreAttributes(*attributes));
    EXPECT_EQ(contentOf(restored), "payload");
    EXPECT_EQ(restored.tell(), 0);
    EXPECT_NE(restored.getData(), stream.getData());
}

TEST(FMemoryStreamAttributes, AnAbsentValueEmptiesAndAnotherNameCanBeRead)
{
    const auto attributes = makeObject<FAttributes>();
    ASSERT_EQ(attributes->setBinary("Other", "xyz", 3, true), kResultOk);
    FMemoryStream stream;
    fillStream(stream, "kept?");
    ASSERT_TRUE(stream.restoreAttributes(*attributes));
    EXPECT_EQ(stream.getSize(), 0);
    ASSERT_TRUE(stream.restoreFromAttribute(*attributes, "Other"));
    EXPECT_EQ(contentOf(stream), "xyz");
}

TEST(FMemoryStreamAttributes, FixedMemoryTooSmallForTheValueFails)
{
    const auto attributes = makeObject<FAttributes>();
    // Eight bytes against the four of the array below, which the stream cannot replace by a larger
    // one.
    ASSERT_EQ(attributes->setBinary("Data", "too long", 8, true), kResultOk);
    char memory[4] {};
    FMemoryStream stream(memory, sizeof memory);
    EXPECT_FALSE(stream.restoreAttributes(*attributes));
}

} // namespace
