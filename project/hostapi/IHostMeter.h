#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

// The host's meters as the meter values read them. IDs are the host's; operations are numbered
// after the three of FUnknown, and the slots the meter values never call keep plain names.
//
// Threads: the host answers on any thread.

// A meter's reading: operation 26 gives the value as a fraction of its range.
class IHostMeterReading : public FUnknown {
public:
    static constexpr FUID iid { 0x2E61B9C2, 0xAB2F47C9, 0x9CFB458B, 0xDB6E4E1F };

    virtual void hostOperation1() = 0;
    virtual void hostOperation2() = 0;
    virtual void hostOperation3() = 0;
    virtual void hostOperation4() = 0;
    virtual void hostOperation5() = 0;
    virtual void hostOperation6() = 0;
    virtual void hostOperation7() = 0;
    virtual void hostOperation8() = 0;
    virtual void hostOperation9() = 0;
    virtual void hostOperation10() = 0;
    virtual void hostOperation11() = 0;
    virtual void hostOperation12() = 0;
    virtual void hostOperation13() = 0;
    virtual void hostOperation14() = 0;
    virtual void hostOperation15() = 0;
    virtual void hostOperation16() = 0;
    virtual void hostOperation17() = 0;
    virtual void hostOperation18() = 0;
    virtual void hostOperation19() = 0;
    virtual void hostOperation20() = 0;
    virtual void hostOperation21() = 0;
    virtual void hostOperation22() = 0;
    virtual void hostOperation23() = 0;
    virtual void hostOperation24() = 0;
    virtual void hostOperation25() = 0;
    // 26: the reading, 0 to 1 over the meter's range (more above it).
    [[nodiscard]] virtual float getNormalized() = 0;

protected:
    ~IHostMeterReading() = default;
};

// The host's meter scale, made through IHostClasses by kClassId when the host offers one.
class IHostMeterScale : public FUnknown {
public:
    static constexpr FUID kClassId { 0xF1EF594E, 0xA8AC415D, 0x9FBEA250, 0x75232C61 };
    // What the meter values pass as the first two arguments of operation 10.
    static constexpr std::int32_t kScaleKind = 7;
    static constexpr std::int32_t kScaleVariant = 0;

    virtual void hostOperation1() = 0;
    virtual void hostOperation2() = 0;
    virtual void hostOperation3() = 0;
    virtual void hostOperation4() = 0;
    virtual void hostOperation5() = 0;
    virtual void hostOperation6() = 0;
    virtual void hostOperation7() = 0;
    virtual void hostOperation8() = 0;
    virtual void hostOperation9() = 0;
    // 10: the display position (0 to 1) of a reading.
    [[nodiscard]] virtual double toPosition(std::int32_t kind, std::int32_t variant, double reading) = 0;

protected:
    ~IHostMeterScale() = default;
};
