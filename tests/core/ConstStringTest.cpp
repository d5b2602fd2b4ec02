/*
 * Pins hashString to one value: "ab" with 50 gives 6.
 */
#include "core/ConstString.h"

#include <gtest/gtest.h>

TEST(ConstString, HashStringFollowsTheTableFormula)
{
    EXPECT_EQ(hashString("ab", 50), 6u);
}
