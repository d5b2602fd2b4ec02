#pragma once

#include "platform/TextCodec.h"

namespace Platform::detail {

// UTF-8 as RFC 3629 defines it: overlong forms, surrogates and values above U+10FFFF are refused.
std::optional<std::u16string> decodeUtf8(std::string_view bytes);
std::optional<std::string> encodeUtf8(std::u16string_view units, Unrepresentable unrepresentable, std::size_t maxBytes);

// The same into a buffer of the caller's: room for bytes.size() units when decoding, for
// capacity bytes when encoding; the count written.
std::optional<std::size_t> decodeUtf8(std::string_view bytes, char16_t* units);
std::optional<std::size_t> encodeUtf8(
    std::u16string_view units, Unrepresentable unrepresentable, char* bytes, std::size_t capacity);

} // namespace Platform::detail
