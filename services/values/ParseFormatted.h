#pragma once

#include <cstdint>

// Reading back what formatValue writes. Each answers false, the out-value untouched, when the text
// holds no number of the kind. Texts are read in the C locale ("1,5" reads as 1.5).

// kByteSize: parseSize; kDateTime: parseDateTime; the other types from kPlainNumber to kDuration:
// the first integer in the text. False for any other type.
[[nodiscard]] bool parseFormatted(const char16_t* text, std::int64_t& number, std::int32_t type);
// A number of bytes, "K", "M" or "G" anywhere in the text (any case) multiplying it by 1024,
// 1048576 or 1073741824: "1.5k" is 1536, "2 MB" 2097152. Rounded half up, saturating.
[[nodiscard]] bool parseSize(const char16_t* text, std::int64_t& bytes);
// The locale's short date, a space and a time in one of the locale's forms (no time: midnight),
// as a CmTime seconds count.
[[nodiscard]] bool parseDateTime(const char16_t* text, std::int64_t& seconds);
