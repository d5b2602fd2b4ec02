/*
 * Checks the adapter that shows a host meter to clients as a value. The helper sends method 22
 * through invoke(), so the dispatcher, the adapter and the process's MeterScale are exercised
 * together. The expected numbers are those of the built-in scale, which holds only while no host
 * classes are set.
 */
#include "project/meters/MeterValueImpl.h"
#include "host/HostProjectObjects.h"
#include "plugin/HostServices.h"
#include "tests/project/support/ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using RemoteVUX::MeterValueImpl;

namespace {

HostRef<HostMeter> meterReading(float reading)
{
    auto meter = HostRef<HostMeter>::adopt(new HostMeter);
    meter->setReading(reading);
    return meter;
}

// Method 22 through the dispatcher, as a client calls it.
double position(MeterValueImpl& meter)
{
    // A reply without a value gives -1.0, which lies outside the scale's 0 to 1 and so cannot pass
    // for a real position.
    IPtr<Remote::DispatchMessage> message = ProjectTest::call(RemoteVUX::IValue2::iid, 22);
    EXPECT_EQ(meter.invoke(*message), Remote::kDispatchOk);
    CmVariant* value = message->peekReturnValue();
    return value ? value->getFloat() : -1.0;
}

} // namespace

// Without host classes the process's scale is the own one: a meter's value as a fraction of its
// range is its position on that scale.
TEST(MeterValueImpl, TheFractionOfTheRangeIsThePositionOnTheScale)
{
    // A host scale would give other numbers for the same readings, so the table means nothing
    // unless this holds.
    ASSERT_EQ(RemoteVUX::hostClasses(), nullptr);
    struct Case {
        float reading;
        double position;
    };
    // 1.4142135 is the top of the scale, so 3.0 ends at 1.0 as well; 0.0316 sits at the scale's
    // break, one sixth of the way up.
    const Case cases[] = {
        { 0.0f, 0.0 },
        { 1.0f, 0.9241864 },
        { 0.0316f, 0.1666667 },
        { 1.4142135f, 1.0 },
        { 3.0f, 1.0 },
        { -1.0f, 0.0 },
        { std::numeric_limits<float>::quiet_NaN(), 0.0 },
    };
    for (const Case& c : cases) {
        HostRef<HostMeter> meter = meterReading(c.reading);
        auto value = makeObject<MeterValueImpl>(static_cast<IHostMeterReading*>(meter.get()));
        EXPECT_NEAR(position(*value), c.position, 1e-6) << c.reading;
        // The same adapter must now answer 0, which it could not do if it had kept the position of
        // the first call.
        meter->setReading(0.0f);
        EXPECT_EQ(position(*value), 0.0) << "every call reads the meter again";
    }
    ASSERT_NE(RemoteVUX::MeterScale::instance(), nullptr);
    EXPECT_FALSE(RemoteVUX::MeterScale::instance()->usesHostScale());
}

TEST(MeterValueImpl, WithoutAReadingTheMeterReadsZeroAndBehavesAsAValue)
{
    HostRef<HostProjectObject> notAMeter = HostRef<HostProjectObject>::adopt(new HostProjectObject);
    // The null is cast so that both list entries have the type FUnknown*. The second object exists
    // but has no reading interface; both must give the same answers.
    for (FUnknown* object : { static_cast<FUnknown*>(nullptr), static_cast<FUnknown*>(notAMeter.get()) }) {
        auto value = makeObject<MeterValueImpl>(object);
        EXPECT_EQ(position(*value), 0.0);
        EXPECT_EQ(value->getValueFloat(), 0.0) << "the other methods are a value adapter's";
        EXPECT_TRUE(value->isEnabled());
        EXPECT_TRUE(value->isPublished());
    }
}
