/*
 * Checks how two kinds of project data pass through attribute sets and clones. A range is stored,
 * restored into a fresh object and cloned, and a restore from a partly filled set has to leave the
 * absent member alone. The info object goes one way only: it is cloned and stored, and the test
 * compares the stored forms of original and clone, because restoring it reports failure.
 */
#include "remote/interfaces/ProjectObjectData.h"
#include "attributes/FAttributes.h"

#include <gtest/gtest.h>

using RemoteVUX::DirtyRange;
using RemoteVUX::ProjectObjectInfo;

TEST(ProjectObjectData, DirtyRangeRoundTripAndMissingMembers)
{
    auto range = makeObject<DirtyRange>(1.5, 9.25);
    auto attributes = makeObject<FAttributes>();
    ASSERT_TRUE(range->storeAttributes(*attributes));
    auto read = makeObject<DirtyRange>();
    ASSERT_TRUE(read->restoreAttributes(*attributes));
    EXPECT_DOUBLE_EQ(read->start, 1.5);
    EXPECT_DOUBLE_EQ(read->end, 9.25);

    // The set holds only end, so a range of 2.0 to 3.0 becomes 2.0 to 4.0, and the restore still
    // reports success.
    auto partial = makeObject<FAttributes>();
    ASSERT_TRUE(partial->setFloat("end", 4.0));
    auto kept = makeObject<DirtyRange>(2.0, 3.0);
    EXPECT_TRUE(kept->restoreAttributes(*partial));
    EXPECT_DOUBLE_EQ(kept->start, 2.0) << "a missing member keeps its value";
    EXPECT_DOUBLE_EQ(kept->end, 4.0);

    IPtr<CmObject> copy = range->clone();
    auto* cloned = castObject<DirtyRange>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_DOUBLE_EQ(cloned->end, 9.25);
}

TEST(ProjectObjectData, InfoClonesEveryFieldAndReadsNothingBack)
{
    auto info = makeObject<ProjectObjectInfo>();
    info->title = String("Drums");
    info->selected = true;
    info->muted = true;
    info->priority = 3;
    info->vertical = -1;
    info->startPos = 1.0;
    info->duration = 2.0;
    info->endPos = 3.0;
    info->dataOffset = 0.5;
    info->color = String("#010203ff");
    IPtr<CmObject> copy = info->clone();
    auto* cloned = castObject<ProjectObjectInfo>(copy.get());
    ASSERT_NE(cloned, nullptr);
    auto original = makeObject<FAttributes>();
    auto copied = makeObject<FAttributes>();
    ASSERT_TRUE(info->storeAttributes(*original));
    ASSERT_TRUE(cloned->storeAttributes(*copied));
    // One entry for each of the ten fields set above, title included, so a member missing from the
    // stored set shows here.
    ASSERT_EQ(copied->countAttributes(), 10);
    for (const char* name : { "selected", "muted", "priority", "vertical" }) {
        std::int64_t first = 0;
        std::int64_t second = 0;
        ASSERT_TRUE(original->getInt(name, first)) << name;
        ASSERT_TRUE(copied->getInt(name, second)) << name;
        EXPECT_EQ(first, second) << name;
    }
    for (const char* name : { "startPos", "duration", "endPos", "dataOffset" }) {
        // The two start out unequal, so outputs that were never filled in cannot pass as a match.
        double first = 0;
        double second = -1;
        ASSERT_TRUE(original->getFloat(name, first)) << name;
        ASSERT_TRUE(copied->getFloat(name, second)) << name;
        EXPECT_DOUBLE_EQ(first, second) << name;
    }
    String colour;
    ASSERT_TRUE(copied->getText("color", colour));
    ASSERT_TRUE(colour.convertTo8Bit());
    EXPECT_STREQ(colour.text8(), "#010203ff");

    auto blank = makeObject<ProjectObjectInfo>();
    // The set carries a priority of 3, so the 0 expected next proves that it was not taken over.
    EXPECT_FALSE(blank->restoreAttributes(*original));
    EXPECT_EQ(blank->priority, 0) << "nothing is read back";
    EXPECT_TRUE(blank->isTypeOf("CmObject", true));
}
