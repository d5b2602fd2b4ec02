#pragma once

#include "core/base/FUID.h"

// Class IDs that make value objects through the class registry (ClassFactory::createByClassId)
// for callers that do not know the classes, such as components and the host. Each answers the new
// value's IValue2 view, carrying its one reference.
namespace ValueClassIds {

// UValue, off.
inline constexpr FUID kValue { 0xD2D767F5, 0xA3B74B44, 0x8A8A83FD, 0x04C1B489 };
// UFloatDefValue 0 to 1, default 0, precision 4.
inline constexpr FUID kFloatDefValue { 0x6120B9B1, 0x7B6444D5, 0xA6FFFC83, 0xC0E7C1C7 };
// UStringValue, empty.
inline constexpr FUID kStringValue { 0x96512EB9, 0x2DE84960, 0xB2684A13, 0x1CF7C5F8 };
// UStringListValue without texts.
inline constexpr FUID kStringListValue { 0x5730772A, 0x32DA4950, 0xBD57EC7C, 0x821EDC4E };
// UIntDefValue 0 to 1, default 0, flag A set.
inline constexpr FUID kIntDefValue { 0x037B1E33, 0xF3644539, 0x92F209B8, 0x2602C80B };
// UFloatTransformValue without transform.
inline constexpr FUID kFloatTransformValue { 0x8464205A, 0x8C3F40AD, 0xB1273E73, 0xE5E485B7 };

} // namespace ValueClassIds
