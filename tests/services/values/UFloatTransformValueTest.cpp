/*
 * Checks a float value whose range and normalized position come from a transform object that it
 * holds by reference. FrequencyScale supplies a logarithmic mapping; the tests move a value
 * through plain or normalized setters and read it back the other way. Reference counts taken along
 * the way show who still holds the scale, and the last test shows what a clone takes over.
 */
#include "services/values/UFloatTransformValue.h"

#include "services/values/IFloatValue.h"

#include "tests/core/ReferenceCount.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// n mapped to 20 * 1000^n: 20 Hz to 20 kHz on a logarithmic scale.
class FrequencyScale : public FObject, public IValueTransform {
public:
    DECLARE_FOBJECT_REFCOUNT(FObject)
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        return FObject::queryInterface(iid, object);
    }
    // The inverse of fromNormalized: 2000 gives log(100) / log(1000) = 2/3.
    float toNormalized(float plainValue) override { return float(std::log(plainValue / 20.0) / std::log(1000.0)); }
    float fromNormalized(float normalized) override { return float(20.0 * std::pow(1000.0, normalized)); }
};

TEST(UFloatTransformValue, TheRangeAndPositionAreTheTransforms)
{
    auto scale = makeObject<FrequencyScale>();
    auto value = makeObject<UFloatTransformValue>(scale.get());
    EXPECT_EQ(TestSupport::countOf(scale), 2u) << "the value holds one reference";
    EXPECT_FLOAT_EQ(value->getMinFloat(), 20.0f);
    EXPECT_FLOAT_EQ(value->getMaxFloat(), 20000.0f);

    IValue2* view = value->asInterface();
    view->setNormalized(0.5f, false);
    // Halfway up the scale is the geometric middle: 20 * sqrt(1000) = 632.456.
    EXPECT_NEAR(value->getFloat(), 632.456f, 0.01f);
    EXPECT_NEAR(view->getNormalized(), 0.5f, 1e-5f);
    value->setFloat(2000);
    EXPECT_NEAR(view->getNormalized(), 2.0f / 3.0f, 1e-5f) << "log, not linear";

    auto target = queryAs<IValueTransformTarget>(view);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->getTransform(), scale.get());
    EXPECT_TRUE(queryAs<IFloatValue>(view));

    // The queried interface shares ownership of the value, so both pointers must be cleared before
    // the scale is back to its single reference.
    target = nullptr;
    value = nullptr;
    EXPECT_EQ(TestSupport::countOf(scale), 1u) << "released with the value";
}

TEST(UFloatTransformValue, WithoutATransformItIsLinear)
{
    auto scale = makeObject<FrequencyScale>();
    auto value = makeObject<UFloatTransformValue>();
    EXPECT_FLOAT_EQ(value->getMaxFloat(), 1.0f);
    EXPECT_EQ(value->getPrecision(), 4);
    float defaultValue = -1;
    ASSERT_TRUE(value->getDefaultFloat(&defaultValue));
    EXPECT_EQ(defaultValue, 0.0f);

    auto target = queryAs<IValueTransformTarget>(value->asInterface());
    ASSERT_TRUE(target);
    target->setTransform(scale.get());
    // Setting a transform takes over its range at once: the maximum goes from 1 to 20000.
    EXPECT_FLOAT_EQ(value->getMaxFloat(), 20000.0f);
    target->setTransform(nullptr);
    EXPECT_EQ(TestSupport::countOf(scale), 1u);
    EXPECT_FLOAT_EQ(value->getMinFloat(), 20.0f) << "the range stays";
    EXPECT_FLOAT_EQ(value->getMaxFloat(), 20000.0f);
    value->setNormalized(0.5f);
    // With the transform gone the same range is read linearly: 20 + 0.5 * 19980 = 10010.
    EXPECT_FLOAT_EQ(value->getFloat(), 10010.0f);
    EXPECT_FLOAT_EQ(value->getNormalized(), 0.5f);
}

TEST(UFloatTransformValue, AClonesStartsFreshOnTheSameTransform)
{
    auto scale = makeObject<FrequencyScale>();
    auto value = makeObject<UFloatTransformValue>(scale.get());
    value->setPrecision(1);
    value->setFloat(500);
    const IPtr<CmObject> copy = value->clone();
    auto* clone = castObject<UFloatTransformValue>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getTransform(), scale.get());
    // One reference each for the local pointer, the value and the clone.
    EXPECT_EQ(TestSupport::countOf(scale), 3u);
    EXPECT_FLOAT_EQ(clone->getFloat(), 20.0f) << "at its minimum, not at 500";
    // The precision of 1 is not carried over; the clone has the 4 of a new value.
    EXPECT_EQ(clone->getPrecision(), 4);

    EXPECT_STREQ(clone->getClassName(), "UFloatTransformValue");
    for (const char* name : { "UFloatTransformValue", "UFloatDefValue", "UFloatValue", "UValue", "CmObject" })
        EXPECT_TRUE(clone->isTypeOf(name, true)) << name;
    EXPECT_STREQ(clone->getMetaClass()->getName(), "UFloatDefValue");
}

} // namespace
