#include "attributes/FAttributes.h"
#include "core/text/ConstString.h"
#include "objects/CmVariant.h"

#include <gtest/gtest.h>

// A variant restored from a set that holds its double as text reads it through the set's own
// conversion of text to numbers.
TEST(CmVariantAttributes, ADoubleStoredAsTextIsReadAsANumber)
{
    const auto textAsNumber = makeObject<FAttributes>();
    EXPECT_TRUE(textAsNumber->setInt("type", CmVariant::kFloat, 0));
    EXPECT_TRUE(textAsNumber->setText("fValue", ConstString("1e5")));
    CmVariant variant(std::int64_t(1));
    ASSERT_TRUE(variant.restoreAttributes(*textAsNumber));
    EXPECT_EQ(variant.getKind(), CmVariant::kFloat);
    EXPECT_EQ(variant.getFloat(), 1e5);
}
