/*
 * Checks how a measurement system is read from its name and from the user's locale: 0 for U.S., 1
 * for metric and -1 when unknown.
 */
#include "files/environment/MeasurementSystem.h"

#include "tests/support/EnvironmentScope.h"

#include <gtest/gtest.h>

using TestSupport::EnvironmentScope;

TEST(MeasurementSystem, NamesAreComparedWithoutCase)
{
    struct Case {
        const char* name;
        std::int32_t system;
    };
    // The whole name must match apart from case: missing dots or a trailing space give -1, and so
    // does null.
    const Case cases[] = {
        { "U.S.", 0 },
        { "u.s.", 0 },
        { "Metric", 1 },
        { "metric", 1 },
        { "METRIC", 1 },
        { "U.K.", -1 },
        { "US", -1 },
        { "Metric ", -1 },
        { "", -1 },
        { nullptr, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(measurementSystemNamed(c.name), c.system) << (c.name ? c.name : "null");
}

TEST(MeasurementSystem, UserLocaleDecides)
{
    // LC_ALL would override LC_MEASUREMENT and LANG would replace a missing one, so both are
    // cleared first.
    EnvironmentScope all("LC_ALL", nullptr);
    EnvironmentScope lang("LANG", nullptr);
    {
        EnvironmentScope measurement("LC_MEASUREMENT", "en_US.UTF-8");
        EXPECT_EQ(getMeasurementSystem(), 0);
    }
    {
        EnvironmentScope measurement("LC_MEASUREMENT", "de_DE.UTF-8");
        EXPECT_EQ(getMeasurementSystem(), 1);
    }
    EnvironmentScope measurement("LC_MEASUREMENT", nullptr);
    EXPECT_EQ(getMeasurementSystem(), -1);
}
