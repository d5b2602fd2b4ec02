/*
 * Checks that an array of key and value pairs searches, counts and removes by key, ignoring
 * values. Duplicate keys are allowed and the first one added wins.
 */
#include "core/containers/TAssociationArray.h"

#include <gtest/gtest.h>

#include <string>

TEST(TAssociationArray, FindsByKeyAlone)
{
    TAssociationArray<std::string, int> array;
    EXPECT_TRUE(array.add({ "en", 1 }));
    EXPECT_TRUE(array.add({ "de", 2 }));
    EXPECT_TRUE(array.add({ "en", 3 }));

    EXPECT_EQ(array.lookupKey("en").value, 1) << "the first with the key";
    EXPECT_EQ(array.lookupKey("de").value, 2);
    EXPECT_EQ(&array.lookupKey("fr"), &array.emptyElement());
    EXPECT_EQ(array.lookupKey("fr").value, 0);
    EXPECT_EQ(array.countEqual({ "en", 99 }), 2) << "values are not compared";

    // The value 0 matches no stored pair, yet the first "en" goes and the one with value 3 becomes
    // visible.
    EXPECT_TRUE(array.remove({ "en", 0 }));
    EXPECT_EQ(array.lookupKey("en").value, 3);
    EXPECT_EQ(array.at(0).key, "de");
    EXPECT_EQ(array.at(5).key, "") << "an empty pair outside the range";
}

TEST(TAssociationArray, NewContainerFindsByKeyToo)
{
    TAssociationArray<int, std::string> array(0, 10);
    auto fresh = array.newContainer();
    EXPECT_TRUE(fresh->add({ 4, "four" }));
    // The created container must keep key-only comparison even when used through its base type.
    EXPECT_EQ(fresh->lookup({ 4, "" }).value, "four");
}
