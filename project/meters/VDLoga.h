#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"

#include <array>
#include <cstdint>

// The logarithmic meter scale: maps meter readings (amplitudes) to display positions from 0
// (silence) to 1 (top of the scale), linear up to 30 dB below a reading of 1 and in decibels
// above. It also carries a 128-step level scale (7-bit positions, 15-bit levels where 16384 is
// 0 dB, their decibel texts) and the fader law between levels and gains (25856 is unity).
//
// Threads: the tables change only in the constructor, setMaximum and rebuildPositions; reading
// them needs no lock as long as nobody changes them meanwhile.
class VDLoga : public FObject {
    DECLARE_FOBJECT_CLASS(VDLoga, FObject, "VDLoga")

    static constexpr std::int32_t kPositionCount = 1000;
    static constexpr std::int32_t kLevelCount = 128;
    // A decibel text with its terminator fits.
    static constexpr std::int32_t kTextSize = 8;
    using Text = char16_t[kTextSize];
    // The single-precision square root of 2: a reading of 1 lies 3 dB below the top.
    static constexpr double kDefaultMaximum = 1.4142135381698608;

    VDLoga();

    // The display position of a reading; below the minimum 0, at the maximum or above 1, not a
    // number the position of index 0.
    [[nodiscard]] double valueToPosition(double reading) const;
    void setMinimum(double minimum) { m_minimum = minimum; }
    // Sets the top of the scale and rebuilds the positions. False, nothing changed, for a maximum
    // that is not a positive number or that leaves no room for both parts of the scale.
    [[nodiscard]] bool setMaximum(double maximum);
    void rebuildPositions();
    // The index where the linear part ends (a reading 30 dB below 1).
    [[nodiscard]] std::int32_t getBreakIndex() const { return m_breakIndex; }
    [[nodiscard]] double getMaximum() const { return m_maximum; }

    // The 15-bit level of a 7-bit position (taken modulo 128) shifted left by 16.
    [[nodiscard]] std::int32_t positionToLevel(std::int32_t position) const;
    // The decibel text of a position (modulo 128), with its terminator.
    void positionToText(std::int32_t position, Text& text) const;

    // The fader law.
    [[nodiscard]] static double levelToGain(double level);
    [[nodiscard]] static double gainToLevel(bool clip, double gain);
    // The decibel text of a level's gain.
    static void levelToText(std::int32_t level, Text& text, std::int32_t mode);
    // "-oo" (and "-") is silence; a text that is not a decibel number answers 0 too.
    [[nodiscard]] static float textToLevel(const char16_t* text);
    [[nodiscard]] static std::int32_t textToPosition(const char16_t* text);
    // 20 log10(value / reference) with two decimals (one when mode is 1 or value below 0.01);
    // "-oo" for a value of 0 or below.
    static void formatDecibels(Text& text, std::int32_t mode, double value, double reference);

private:
    double m_minimum = 0.0;
    double m_maximum = kDefaultMaximum;
    double m_scale = 999.0 / kDefaultMaximum;
    std::int32_t m_breakIndex = 0;
    std::array<double, kPositionCount> m_positions {};
    std::array<std::int16_t, kLevelCount> m_levels {};
    std::array<Text, kLevelCount> m_texts {};
};
