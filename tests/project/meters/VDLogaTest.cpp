/*
 * Pins the numbers of VDLoga, which holds several separate conversions. valueToPosition turns a
 * reading into an index of a table ending at 999 and then into a display position from 0 to 1,
 * with a break between a lower and an upper part. The level scale maps whole-number positions to
 * levels and dB texts, with 0 dB at level 16384. The fader law between level and gain has its 0 dB
 * at 25856 instead, so levels of the two must not be mixed.
 */
#include "project/meters/VDLoga.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

std::u16string textAt(const VDLoga& scale, std::int32_t position)
{
    // Starts zeroed, so the text is terminated whatever the call writes.
    VDLoga::Text text {};
    scale.positionToText(position, text);
    return text;
}

} // namespace

TEST(VDLoga, ReadingsToDisplayPositions)
{
    auto scale = makeObject<VDLoga>();
    struct Case {
        double reading;
        double position;
    };
    // The index is the reading over the maximum times 999: 1 / 1.41421 * 999 = 706.4, so 706. Up
    // to the break the position grows evenly to 1/6. Above it the growth is logarithmic: 1/6 + 5/6
    // * ln(706 / 22) / ln(999 / 22) = 0.92419.
    const Case cases[] = {
        { 0.0, 0.0 }, { 1.0, 0.9241864 }, // index 706
        { 0.0316, 0.1666667 }, // index 22, the break
        { 0.03, 0.1590909 }, // index 21: (21 / 6) / 22
        { static_cast<double>(1.4142135f), 1.0 }, // the maximum, index 999
        { 2.0, 1.0 }, { std::numeric_limits<double>::infinity(), 1.0 }, { -1.0, 0.0 },
        { -std::numeric_limits<double>::infinity(), 0.0 },
        { std::numeric_limits<double>::quiet_NaN(), 0.0 }, // defined: index 0
    };
    for (const Case& test : cases)
        EXPECT_NEAR(scale->valueToPosition(test.reading), test.position, 1e-6) << test.reading;
    EXPECT_EQ(scale->getBreakIndex(), 22);
}

TEST(VDLoga, MaximumMovesTheBreakAndBadMaximaAreRefused)
{
    auto scale = makeObject<VDLoga>();
    ASSERT_TRUE(scale->setMaximum(1.0));
    // The break stays at the reading 0.0316, so its index moves with the maximum: 0.0316 * 999 =
    // 31.6 gives 32, where the larger default maximum gave 22.
    EXPECT_EQ(scale->getBreakIndex(), 32);
    EXPECT_DOUBLE_EQ(scale->valueToPosition(1.0), 1.0);
    EXPECT_NEAR(scale->valueToPosition(0.0321), 1.0 / 6.0, 1e-6) << "the break sits 30 dB below 1";

    // The last two are finite and positive but leave no usable break: at 1e6 its index would round
    // to 0, at 1e-6 it would lie far beyond 999. A refused call must leave both break and maximum
    // as they were.
    const double refused[]
        = { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e6, 1e-6 };
    for (double maximum : refused) {
        EXPECT_FALSE(scale->setMaximum(maximum)) << maximum;
        EXPECT_EQ(scale->getBreakIndex(), 32) << maximum;
        EXPECT_DOUBLE_EQ(scale->getMaximum(), 1.0) << maximum;
    }
    // A minimum outside the table never leaves it.
    scale->setMinimum(-5.0);
    EXPECT_DOUBLE_EQ(scale->valueToPosition(-3.0), 0.0);
    // The minimum is now above the maximum of 1, and the result still stays inside 0 to 1.
    scale->setMinimum(5.0);
    EXPECT_DOUBLE_EQ(scale->valueToPosition(0.5), 1.0);
}

TEST(VDLoga, LevelScaleTexts)
{
    auto scale = makeObject<VDLoga>();
    struct Case {
        std::int32_t position;
        const char16_t* text;
    };
    // The text is the level in dB against 16384: position 72 has level 7776, and 20 * log10(7776 /
    // 16384) = -6.47. Positions repeat after 128, so 128 reads like 0 and 229 like 101.
    const Case cases[] = {
        { 0, u"-oo" },
        { 1, u"-84.29" },
        { 72, u"-6.47" },
        { 73, u"-6.02" },
        { 100, u"-0.16" },
        { 101, u"0.00" },
        { 126, u"5.85" },
        { 127, u"6.02" },
        { 128, u"-oo" },
        { 229, u"0.00" },
    };
    for (const Case& test : cases)
        EXPECT_EQ(textAt(*scale, test.position), test.text) << test.position;
    EXPECT_EQ(scale->positionToLevel(128), scale->positionToLevel(0));
    // The level sits in the upper 16 bits. 32767 is the largest that still fits there without
    // reaching the sign bit.
    EXPECT_EQ(scale->positionToLevel(101), 16384 << 16);
    EXPECT_EQ(scale->positionToLevel(127), 32767 << 16);
    EXPECT_EQ(scale->positionToLevel(72), 7776 << 16);
}

TEST(VDLoga, FaderLaw)
{
    struct Case {
        double level;
        double gain;
    };
    const Case cases[] = { { 18688, 0.5 }, { 25856, 1.0 }, { 32767, 2.0 }, { 0, 0.0 } };
    for (const Case& test : cases) {
        EXPECT_NEAR(VDLoga::levelToGain(test.level), test.gain, 1e-6) << test.level;
        EXPECT_NEAR(VDLoga::gainToLevel(true, test.gain), test.level, 1e-3) << test.gain;
    }
    EXPECT_NEAR(VDLoga::gainToLevel(true, 1.0), 25856.0, 1e-6);
    EXPECT_DOUBLE_EQ(VDLoga::gainToLevel(true, 3.0), 32767.0);
    EXPECT_GT(VDLoga::gainToLevel(false, 3.0), 32767.0) << "without clip the law goes on";
    EXPECT_DOUBLE_EQ(VDLoga::gainToLevel(true, -1.0), 0.0);
    EXPECT_DOUBLE_EQ(VDLoga::gainToLevel(true, std::numeric_limits<double>::quiet_NaN()), 0.0);

    VDLoga::Text text {};
    // With -1 the text has two decimals; with 1 it has one, so 6.02 dB is written as 6.0.
    VDLoga::levelToText(25856, text, -1);
    EXPECT_EQ(std::u16string(text), u"0.00");
    VDLoga::levelToText(32767, text, 1);
    EXPECT_EQ(std::u16string(text), u"6.0");
    VDLoga::levelToText(0, text, -1);
    EXPECT_EQ(std::u16string(text), u"-oo");
}

TEST(VDLoga, TextsToPositionsAndLevels)
{
    struct Case {
        const char16_t* text;
        std::int32_t position;
    };
    // Values beyond the ends stop at 127 or 0, a decimal comma counts as a point, and text that is
    // no number gives 0.
    const Case cases[] = {
        { u"7", 127 },
        { u"6.02", 127 },
        { u"-120", 0 },
        { u"-100", 0 },
        { u"0.00", 101 },
        { u"0,00", 101 },
        { u"-40", 10 },
        { u"-6.47", 72 },
        { u"-3", 85 },
        { u"-oo", 0 },
        { u"loud", 0 },
        { u"", 0 },
    };
    for (const Case& test : cases)
        EXPECT_EQ(VDLoga::textToPosition(test.text), test.position) << "expected " << test.position;
    EXPECT_EQ(VDLoga::textToPosition(nullptr), 0);

    EXPECT_FLOAT_EQ(VDLoga::textToLevel(u"-"), 0.0f);
    EXPECT_FLOAT_EQ(VDLoga::textToLevel(u"-oo"), 0.0f);
    EXPECT_FLOAT_EQ(VDLoga::textToLevel(u"7"), 32767.0f);
    // Texts become levels by the fader law, so 0 dB is 25856 here and not the 16384 of the
    // position scale.
    EXPECT_NEAR(VDLoga::textToLevel(u"0.00"), 25856.0f, 0.01f);
    EXPECT_NEAR(VDLoga::textToLevel(u"-6.0206"), 18688.0f, 1.0f);
    EXPECT_FLOAT_EQ(VDLoga::textToLevel(u"-150"), 0.0f);
    EXPECT_FLOAT_EQ(VDLoga::textToLevel(u"loud"), 0.0f);
}
