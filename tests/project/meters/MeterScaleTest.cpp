/*
 * Checks how a meter reading becomes a position, on a scale made by the host or on the built-in
 * one when the host gives none. Host classes are put in place first, then a MeterReading is built
 * over a MeterScale; building it brings an undecided scale to its choice, and position() then runs
 * the reading through the chosen scale. The host's test scale answers reading / 2 + 0.25, which
 * the built-in curve does not follow, so the numbers show which scale was at work.
 */
#include "project/meters/MeterScale.h"
#include "host/HostContext.h"
#include "host/HostProjectObjects.h"
#include "plugin/HostServices.h"

#include <gtest/gtest.h>

#include <limits>

using RemoteVUX::MeterReading;
using RemoteVUX::MeterScale;

namespace {

HostRef<HostContext> hostWithScale(bool offered)
{
    auto host = HostRef<HostContext>::adopt(new HostContext(nullptr, {}));
    host->offerMeterScale(offered);
    return host;
}

HostRef<HostMeter> meterReading(float reading)
{
    auto meter = HostRef<HostMeter>::adopt(new HostMeter);
    meter->setReading(reading);
    return meter;
}

// The device's host classes for the test's span.
class HostClassesSet {
public:
    // The pointer set here outlives no test: declare an instance after the host it points to, so
    // that it is destroyed first and the pointer is cleared before the host is released.
    explicit HostClassesSet(IHostClasses* classes) { RemoteVUX::setHostClasses(classes); }
    ~HostClassesSet() { RemoteVUX::setHostClasses(nullptr); }
};

} // namespace

TEST(MeterScale, HostScaleGetsSevenZeroAndTheReading)
{
    HostRef<HostContext> host = hostWithScale(true);
    HostClassesSet classes(host.get());
    MeterScale scale;
    // The line has no clamp at zero: -0.25 gives 0.125, while 1.5 gives 1.0.
    const float readings[] = { 0.0f, 0.5f, 1.0f, 1.5f, -0.25f };
    for (float value : readings) {
        HostRef<HostMeter> meter = meterReading(value);
        MeterReading reading(meter.get(), scale);
        ASSERT_TRUE(reading.hasReading());
        EXPECT_FLOAT_EQ(reading.position(), static_cast<float>(value / 2.0 + 0.25)) << value;
    }
    ASSERT_TRUE(scale.usesHostScale());
    EXPECT_EQ(scale.ownScale(), nullptr) << "one scale serves: never both";
}

TEST(MeterScale, HostScaleSeesTheArguments)
{
    HostRef<HostContext> host = hostWithScale(true);
    FUnknown* made = nullptr;
    ASSERT_EQ(host->createInstance(IHostMeterScale::kClassId, &made), kResultOk);
    auto* hostScale = static_cast<HostMeterScale*>(static_cast<IHostMeterScale*>(made));
    // The holder takes the host's object as the host made it.
    MeterScale scale;
    // Hands out the one prepared object whatever class is asked for. It lives on the stack, so its
    // addRef and release count nothing.
    struct OneObject : IHostClasses {
        FUnknown* object;
        ResultCode queryInterface(const TUID&, void**) override { return kNoInterface; }
        std::uint32_t addRef() override { return 1; }
        std::uint32_t release() override { return 1; }
        ResultCode createInstance(const TUID&, FUnknown** out) override
        {
            *out = object;
            return kResultOk;
        }
    } classes;
    classes.object = made; // the holder adopts this reference
    scale.choose(&classes);
    HostRef<HostMeter> meter = meterReading(0.75f);
    MeterReading reading(meter.get(), scale);
    EXPECT_FLOAT_EQ(reading.position(), 0.625f);
    // hostScale is a plain pointer; it is usable here because scale still holds the object.
    const HostMeterScale::Call last = hostScale->lastCall();
    EXPECT_EQ(last.kind, 7);
    EXPECT_EQ(last.variant, 0);
    EXPECT_DOUBLE_EQ(last.reading, 0.75);
    EXPECT_EQ(hostScale->callCount(), 1);
}

TEST(MeterScale, OwnScaleWhenTheHostHasNone)
{
    struct Case {
        const char* what;
        bool hostClasses;
        bool offered;
    };
    const Case cases[] = {
        { "no host classes", false, false },
        { "the host refuses the class", true, false },
    };
    for (const Case& test : cases) {
        HostRef<HostContext> host = hostWithScale(test.offered);
        HostClassesSet classes(test.hostClasses ? host.get() : nullptr);
        MeterScale scale;
        HostRef<HostMeter> meter = meterReading(1.0f);
        MeterReading reading(meter.get(), scale);
        // Both checks come before position() is called, so constructing the reading must already
        // have made the choice.
        EXPECT_FALSE(scale.usesHostScale()) << test.what;
        ASSERT_NE(scale.ownScale(), nullptr) << test.what;
        EXPECT_NEAR(reading.position(), 0.924186f, 1e-6f) << test.what;
    }
}

TEST(MeterScale, TheChoiceIsMadeOnce)
{
    MeterScale scale;
    // Choosing without host classes settles on the own scale. The host offered afterwards does
    // have a scale, so only the earlier choice can keep it out.
    scale.choose(nullptr);
    HostRef<HostContext> host = hostWithScale(true);
    scale.choose(host.get());
    EXPECT_FALSE(scale.usesHostScale()) << "the host is not asked again";
    EXPECT_NEAR(scale.position(1.0), 0.924186, 1e-6);

    MeterScale unchosen;
    EXPECT_DOUBLE_EQ(unchosen.position(0.3), 0.3) << "before the choice the reading itself";
}

TEST(MeterScale, ReadingsWithoutInterfaceOrNumber)
{
    MeterScale scale;
    // A host object that lacks the reading interface is treated like a null object: no reading,
    // position 0.
    auto notAMeter = HostRef<HostProjectObject>::adopt(new HostProjectObject);
    MeterReading withoutInterface(notAMeter.get(), scale);
    EXPECT_FALSE(withoutInterface.hasReading());
    EXPECT_EQ(withoutInterface.position(), 0.0f);
    MeterReading withoutObject(nullptr, scale);
    EXPECT_EQ(withoutObject.position(), 0.0f);

    // No host classes are set, so these go through the own scale, which puts NaN and everything
    // below zero at its start.
    const float odd[] = { std::numeric_limits<float>::quiet_NaN(), -1.0f, -std::numeric_limits<float>::infinity() };
    for (float value : odd) {
        HostRef<HostMeter> meter = meterReading(value);
        MeterReading reading(meter.get(), scale);
        EXPECT_EQ(reading.position(), 0.0f) << value;
    }
}
