#pragma once

#include <cstdint>

class String;

// Version numbers as "major.minor.patch".

// "%d.%d.%d".
void formatVersion(String& text, std::int32_t major, std::int32_t minor, std::int32_t patch);
// The text cut at "." into parts whose first integer fills major, minor and patch in turn (each 0
// until read; a part without a number leaves its 0). Answers -1 when there is no part, else the
// number of parts: 1, 2, or all of them when there are three or more.
std::int32_t parseVersion(const char16_t* text, std::int32_t& major, std::int32_t& minor, std::int32_t& patch);
// The version as one number: "2" is 2, "1.2" 1.2 and "1.2.34" 1.234, the minor part 0 to 9 and
// the patch 0 to 99. False, the number untouched, without a part, for a negative major or a part
// out of its range ("1.10").
[[nodiscard]] bool parseVersionFloat(const char16_t* text, float& number);
