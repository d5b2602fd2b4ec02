/*
 * Turns meter readings into display positions through a table of 1000 steps, and converts between
 * 7-bit positions, 15-bit levels, gains and decibel texts. The constructor fills the level and
 * text tables once, then rebuildPositions fills the position table, which setMaximum refills for
 * another top. The static conversions use no table: they compute their results from the same
 * curves.
 */
#include "project/meters/VDLoga.h"

#include "core/text/String.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace {

constexpr double kLevelUnity = 16384.0;
constexpr double kTopDecibels = 6.020599842071533;
constexpr double kBottomDecibels = -100.0;
// ln(10) / 20: decibels to the exponent of a gain.
constexpr double kDecibelsToExponent = 0.115129254758358;
constexpr double kBreakReading = 0.03162277117371559; // 30 dB below a reading of 1
constexpr double kLinearTop = 0.8333333134651184; // 1 less the linear part's height
constexpr float kLinearStep = 0.1666666716337204f;

bool isSilenceText(std::u16string_view text, bool bareMinus)
{
    return text == u"-oo" || (bareMinus && text == u"-");
}

// The decibels of a text; false when it is no number.
bool decibelsOf(const char16_t* text, double& decibels)
{
    if (!text)
        return false;
    String read(text);
    return read.scanFloat(decibels) && std::isfinite(decibels);
}

} // namespace

// Steps up to 72 follow a square (72 gives 7776), 73 starts a line at 8192 (-6.02 dB) and 101
// another at 16384 (0.00 dB). That line reaches only 32137 at 126, so 127 is set to 32767.
VDLoga::VDLoga()
{
    for (std::int32_t p = 0; p < kLevelCount; ++p) {
        std::int32_t level = 0;
        if (p == 0)
            level = 0;
        else if (p <= 72)
            level = static_cast<std::int32_t>(1.5 * p * p);
        else if (p <= 100)
            level = 8192 + static_cast<std::int32_t>((p - 73) * 292.57142857142856);
        else if (p <= 126)
            level = 16384 + static_cast<std::int32_t>((p - 101) * 630.1538461538462);
        else
            level = 32767;
        m_levels[p] = static_cast<std::int16_t>(level);
        formatDecibels(m_texts[p], -1, level, kLevelUnity);
    }
    rebuildPositions();
}

bool VDLoga::setMaximum(double maximum)
{
    if (!(maximum > 0.0) || !std::isfinite(maximum))
        return false;
    // Kept in double and checked before a member changes: a maximum of 1e-9 would give an index
    // far beyond 32 bits.
    const double breakIndex = std::floor(kBreakReading / maximum * 1000.0 + 0.5);
    // Both parts need room: a break at 0 divides by zero, one at 999 or beyond leaves no
    // logarithmic part.
    if (breakIndex < 1.0 || breakIndex > kPositionCount - 2)
        return false;
    m_maximum = maximum;
    m_scale = 999.0 / maximum;
    rebuildPositions();
    return true;
}

// With the default maximum the break is 22 (22.36 rounded). Index 21 gives 21 * 0.1667 / 22 =
// 0.159, index 22 gives 1 - 0.8333 = 0.1667, and index 999 gives 1 because its logarithm is 0. The
// slope makes both parts meet at the break.
void VDLoga::rebuildPositions()
{
    m_breakIndex = static_cast<std::int32_t>(kBreakReading / m_maximum * 1000.0 + 0.5);
    const double slope = -kLinearTop / std::log10(m_breakIndex / 999.0);
    for (std::int32_t i = 0; i < kPositionCount; ++i) {
        if (i < m_breakIndex)
            m_positions[i] = static_cast<double>(
                static_cast<float>(static_cast<float>(i) * kLinearStep) / static_cast<float>(m_breakIndex));
        else
            m_positions[i] = std::log10(i / 999.0) * slope + 1.0;
    }
}

double VDLoga::valueToPosition(double reading) const
{
    // NaN would pass through the limits below unchanged, and converting it to an index is
    // undefined.
    if (std::isnan(reading))
        return m_positions[0];
    // The top of the scale is index 999 exactly: the product of the maximum and its scale may
    // round to just below 999.
    if (reading >= m_maximum && m_maximum >= m_minimum)
        return m_positions[kPositionCount - 1];
    reading = std::max(std::min(reading, m_maximum), m_minimum);
    // On the default scale a reading of 1 becomes 706.4, index 706, position 0.924.
    const double index = std::trunc(reading * m_scale);
    // A minimum below 0 or above the maximum must not leave the table.
    const double inTable = std::clamp(index, 0.0, static_cast<double>(kPositionCount - 1));
    return m_positions[static_cast<std::size_t>(inTable)];
}

std::int32_t VDLoga::positionToLevel(std::int32_t position) const
{
    // The unsigned modulo keeps a negative position in the table: -1 reads step 127.
    const auto level = static_cast<std::uint32_t>(m_levels[static_cast<std::uint32_t>(position) % kLevelCount]);
    return static_cast<std::int32_t>(level << 16);
}

void VDLoga::positionToText(std::int32_t position, Text& text) const
{
    std::copy(std::begin(m_texts[static_cast<std::uint32_t>(position) % kLevelCount]),
        std::end(m_texts[static_cast<std::uint32_t>(position) % kLevelCount]), std::begin(text));
}

// The pieces meet at gain 0.5 (level 18688) and gain 1 (level 25856); the two equality cases keep
// rounding out of unity and the top.
double VDLoga::levelToGain(double level)
{
    if (level < 18688.0)
        return 1.43167471e-9 * level * level;
    if (level < 25856.0)
        return level * 6.975446428e-5 - 0.80357142857;
    if (level == 25856.0)
        return 1.0;
    if (level == 32767.0)
        return 2.0;
    return level * 0.00014469686 - 2.74128201418;
}

double VDLoga::gainToLevel(bool clip, double gain)
{
    if (!(gain > 0.0))
        return 0.0; // silence, also for a gain that is not a number
    if (gain < 0.5)
        return std::sqrt(gain * 698482688.0);
    if (gain < 1.0)
        return (gain + 0.80357142857) * 14336.0;
    // Without clip a larger gain runs on along the last line, past 32767.
    if (gain > 2.0 && clip)
        return 32767.0;
    // For gain 1 the product falls just under 25856; the addend keeps a later truncation from
    // giving 25855.
    return (gain + 2.74128201418) * 6911.0 + 1e-7;
}

void VDLoga::levelToText(std::int32_t level, Text& text, std::int32_t mode)
{
    formatDecibels(text, mode, levelToGain(level), 1.0);
}

float VDLoga::textToLevel(const char16_t* text)
{
    double decibels = 0.0;
    if (!text || isSilenceText(text, true) || !decibelsOf(text, decibels))
        return 0.0f;
    const auto read = static_cast<float>(decibels);
    if (read > kTopDecibels)
        return 32767.0f;
    if (read <= kBottomDecibels)
        return 0.0f;
    return static_cast<float>(gainToLevel(true, std::exp(read * kDecibelsToExponent)));
}

std::int32_t VDLoga::textToPosition(const char16_t* text)
{
    double decibels = 0.0;
    if (!text || isSilenceText(text, false) || !decibelsOf(text, decibels))
        return 0;
    const auto read = static_cast<float>(decibels);
    if (read > kTopDecibels)
        return kLevelCount - 1;
    if (read <= kBottomDecibels)
        return 0;
    // Inverts the constructor's curves, with 0.5 added for rounding: 0 dB gives 101.5 and so step
    // 101, -20 dB gives 33.05 + 0.5 and so step 33.
    const float amplitude = std::exp(static_cast<float>(kDecibelsToExponent) * read) * 16384.0f;
    float position = 0.0f;
    if (read >= 0.0f)
        position = (amplitude - 16384.0f) * 26.0f * 6.103515625e-05f + 101.5f;
    else if (read >= -6.0f)
        position = (amplitude - 8192.0f) * 28.0f * 0.0001220703125f + 73.5f;
    else
        position = std::sqrt(amplitude * 0.6666666865348816f) + 0.5f;
    return std::clamp(static_cast<std::int32_t>(position), 0, kLevelCount - 1);
}

void VDLoga::formatDecibels(Text& text, std::int32_t mode, double value, double reference)
{
    char narrow[kTextSize * 2] = {};
    // Caught before the logarithm, which has no finite value here.
    if (!(value > 0.0))
        std::snprintf(narrow, sizeof narrow, "-oo");
    else
        std::snprintf(
            narrow, sizeof narrow, (mode == 1 || value < 0.01) ? "%.1f" : "%.2f", 20.0 * std::log10(value / reference));
    // The texts are ASCII; a text too long for the buffer is cut before its terminator.
    std::int32_t i = 0;
    for (; i < kTextSize - 1 && narrow[i]; ++i)
        text[i] = static_cast<char16_t>(narrow[i]);
    text[i] = u'\0';
}
