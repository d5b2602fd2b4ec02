#pragma once

#include <cstdint>

namespace Attributes::detail {

// The Mac Roman byte that stands for a Windows-1252 byte. Bytes below 0x80 are themselves; the
// bytes Mac Roman lacks become the nearest plain character (a space for the undefined ones).
[[nodiscard]] std::uint8_t windowsLatin1ToMacRoman(std::uint8_t byte);

} // namespace Attributes::detail
