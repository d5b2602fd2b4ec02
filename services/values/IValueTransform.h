#pragma once

#include "core/base/FUnknown.h"

// Maps a float value's plain number to a position from 0 to 1 and back, such as a logarithmic
// scale. No ID is asked for it.
class IValueTransform : public FUnknown {
public:
    [[nodiscard]] virtual float toNormalized(float plainValue) = 0;
    [[nodiscard]] virtual float fromNormalized(float normalized) = 0;

protected:
    ~IValueTransform() = default;
};
