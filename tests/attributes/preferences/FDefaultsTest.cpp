/*
 * Tests a single group of defaults: setting and converting values, its stored form, cloning and
 * comparison. Name, version and values all travel through storeAttributes and restoreAttributes,
 * while comparison looks at the name alone.
 */
#include "attributes/preferences/FDefaults.h"
#include "attributes/FAttributes.h"

#include <gtest/gtest.h>

namespace {

TEST(FDefaults, ValuesSetInitialiseReadAndRemove)
{
    FDefaults group("Group", 0);
    EXPECT_TRUE(group.isEmpty());
    EXPECT_TRUE(group.initInt("n", 1));
    EXPECT_FALSE(group.initInt("n", 2)) << "the key exists";
    EXPECT_EQ(group.getInt("n"), 1);
    group.setString("text", "42 apples");
    EXPECT_EQ(group.getInt("text"), 42) << "a text reads as its number";
    // The shift is done before the or, so the value is 2^40 + 7. Reading it as 32 bits drops bit
    // 40 and leaves 7.
    group.setInt64("big", std::int64_t(1) << 40 | 7);
    std::int32_t low = 0;
    ASSERT_TRUE(group.getInt("big", &low));
    EXPECT_EQ(low, 7) << "the low 32 bits";
    low = -1;
    EXPECT_FALSE(group.getInt("absent", &low));
    // A failed read does not touch the out-value, so a caller can put its fallback there first.
    EXPECT_EQ(low, -1);
    EXPECT_EQ(group.getString("absent"), nullptr);
    EXPECT_TRUE(group.removeValue("n"));
    EXPECT_FALSE(group.removeValue("n"));
    group.removeAll();
    EXPECT_TRUE(group.isEmpty());
}

TEST(FDefaults, StoredFormRestoresNameVersionAndValues)
{
    FDefaults group("Name", 3);
    group.setInt("i", 5);
    group.setWideString("w", u"wide");
    auto set = makeObject<FAttributes>();
    ASSERT_TRUE(group.storeAttributes(*set));
    EXPECT_EQ(set->getIntValue("Version"), 3);

    FDefaults restored;
    ASSERT_TRUE(restored.restoreAttributes(*set));
    EXPECT_STREQ(String(restored.getName()).text8(), "Name");
    EXPECT_EQ(restored.getVersion(), 3);
    EXPECT_EQ(restored.getInt("i"), 5);
    EXPECT_EQ(std::u16string(restored.getWideString("w")), u"wide");

    FDefaults unversioned("Plain", 0);
    auto plain = makeObject<FAttributes>();
    ASSERT_TRUE(unversioned.storeAttributes(*plain));
    // Version 0 is not written at all.
    EXPECT_FALSE(plain->contains("Version"));
}

TEST(FDefaults, ClonesCopyValuesAndGroupsCompareWithoutCase)
{
    FDefaults group("Mixed", 2);
    group.setInt("kept", 1);
    auto copy = group.clone();
    // clone returns the base type. The cast pointer is valid as long as copy holds the object.
    auto* clone = static_cast<FDefaults*>(copy.get());
    EXPECT_EQ(clone->getVersion(), 2);
    EXPECT_EQ(clone->getInt("kept"), 1);
    group.setInt("kept", 9);
    EXPECT_EQ(clone->getInt("kept"), 1) << "a copy, not a share";

    FDefaults lower("mixed", 0);
    FDefaults other("other", 0);
    // Versions 2 and 0 and different values do not matter here: "Mixed" and "mixed" are equal by
    // name without case.
    EXPECT_TRUE(group.isEqual(&lower));
    EXPECT_EQ(group.compare(&lower), 0);
    EXPECT_LT(group.compare(&other), 0);
}

} // namespace
