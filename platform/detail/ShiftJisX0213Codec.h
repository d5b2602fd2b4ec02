#pragma once

#include "platform/TextCodec.h"

namespace Platform::detail {

// Shift-JIS X0213 through the C library's iconv, with bytes 0x00-0x7F kept as plain ASCII (the
// converter alone reads 0x5C as the yen sign and 0x7E as the overline). A base character and a
// following combining mark may make one double byte, so every run is flushed at its end.
std::optional<std::u16string> decodeShiftJisX0213(std::string_view bytes);
std::optional<std::string> encodeShiftJisX0213(
    std::u16string_view units, Unrepresentable unrepresentable, std::size_t maxBytes);

} // namespace Platform::detail
