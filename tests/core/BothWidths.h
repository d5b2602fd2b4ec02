#pragma once

#include "core/text/String.h"

// Runs a check with two ASCII texts in every combination of widths (8/8, 16/16, 8/16, 16/8),
// naming the combination for the failure message.
void forEachWidth(const char* left, const char* right, const auto& check)
{
    const String left8(left), right8(right);
    String left16(left), right16(right);
    static_cast<void>(left16.convertTo16Bit());
    static_cast<void>(right16.convertTo16Bit());
    check(left8, right8, "8/8");
    check(left16, right16, "16/16");
    check(left8, right16, "8/16");
    check(left16, right8, "16/8");
}
