#pragma once

#include <cstdint>

class ConstString;

// As ConstString::scanFloat, except that a number beyond the double range is no failure: it reads
// as an infinity of its sign ("1e400", a hundred thousand digits), or as a zero of its sign when
// it is too close to zero ("1e-400"). For texts a user types, where too much means the most.
[[nodiscard]] bool scanFloatSaturated(
    const ConstString& text, double& value, std::int32_t index = 0, bool scanToEnd = true);
