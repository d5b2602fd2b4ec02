#pragma once

#include "platform/TextCodec.h"

namespace Platform::detail {

// ASCII, Mac Roman, Windows Latin 1 and Mac Central European: one byte per character, through a
// 256-entry table built once from ICU's converter of that name.
std::optional<std::u16string> decodeSingleByte(std::string_view bytes, TextEncoding encoding);
std::optional<std::string> encodeSingleByte(
    std::u16string_view units, TextEncoding encoding, Unrepresentable unrepresentable, std::size_t maxBytes);

} // namespace Platform::detail
