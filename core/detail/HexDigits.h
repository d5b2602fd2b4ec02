#pragma once

#include <cstddef>
#include <cstdint>

namespace Core::detail::HexDigits {

// The value of a hexadecimal digit of either case; -1 for any other character.
constexpr int valueOf(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    return -1;
}

// Two upper-case digits per byte, written at out, which is advanced past them.
inline void appendUpper(const std::uint8_t* bytes, std::size_t count, char*& out)
{
    constexpr char kDigits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < count; ++i) {
        *out++ = kDigits[bytes[i] >> 4];
        *out++ = kDigits[bytes[i] & 0x0F];
    }
}

} // namespace Core::detail::HexDigits
