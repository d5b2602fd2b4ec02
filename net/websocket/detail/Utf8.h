#pragma once

#include <cstddef>
#include <cstdint>

namespace Net::detail {

// True when the bytes are well-formed UTF-8: no overlong form, nothing above U+10FFFF, no stray
// continuation byte, no sequence cut short. Surrogate code points pass, as peers of this system
// expect.
[[nodiscard]] bool isValidUtf8(const std::uint8_t* bytes, std::size_t count);

} // namespace Net::detail
