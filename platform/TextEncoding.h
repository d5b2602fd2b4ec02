#pragma once

#include <cstdint>

namespace Platform {

// The text encodings the platform text services convert between. 8-bit encodings hold bytes;
// UTF16 holds 16-bit units in host byte order, without a byte-order mark.
enum class TextEncoding : std::uint32_t {
    ASCII,
    MacRoman, // the vendor's published table: 0xDB is the euro sign, 0xF0 U+F8FF
    ShiftJisX0213, // bytes 0x00-0x7F stay plain ASCII
    WindowsLatin1, // the five undefined bytes stand for the C1 controls of the same value
    MacCentralEurope,
    UTF8,
    UTF16,
    Default = 0xFFFF // "the natural encoding of the text at hand", resolved by the caller
};

} // namespace Platform
