#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class String;

// Base64 (RFC 4648): the standard alphabet with "=" padding, for the WebSocket handshake and the
// URL client's authentication text. Works on bytes and a length, so data holding zero bytes comes
// out whole.

// The encoded text; empty for no bytes.
[[nodiscard]] std::string base64Encode(const void* bytes, std::size_t count);
// The decoded bytes; empty for an empty text. Nothing for a malformed text: a length that is not
// a multiple of 4, a character outside the alphabet, more than two "=" or an "=" that is not
// followed only by "=".
[[nodiscard]] std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

// Replaces the string's 8-bit text (all of its length; a 16-bit string is converted in place to
// 8-bit text first) by its encoding. An empty string gives false and stays as it was.
[[nodiscard]] bool base64Encode(String& text);
// Replaces the string's Base64 text by the decoded bytes, as 8-bit text of their full length
// (zero bytes kept). False, string unchanged, for an empty or malformed text.
[[nodiscard]] bool base64Decode(String& text);
// Replaces one alphabet character by its 6-bit value; false, unchanged, for any other character.
[[nodiscard]] bool base64DecodeChar(char& character);
