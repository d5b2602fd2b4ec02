#pragma once

#include "platform/PlatformApi.h"
#include "platform/TextEncoding.h"

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// Conversion between bytes in a TextEncoding and UTF-16. Callable from any thread.
// TextEncoding::Default is not an encoding: every function treats it as ASCII.

// Decodes the bytes (all of them, zero bytes included) into UTF-16 units. Returns nothing when
// the bytes are not valid text in the encoding: broken or overlong UTF-8, UTF-8 surrogates or
// values above U+10FFFF, bytes above 0x7F in ASCII, an unknown or cut-off Shift-JIS sequence, an
// odd byte count in UTF16.
PLATFORM_API std::optional<std::u16string> decodeText(std::string_view bytes, TextEncoding encoding);

// What encodeText does with a character the encoding cannot show.
enum class Unrepresentable { UseLossByte, Fail };

// Encodes UTF-16 units (a lone surrogate is a character no 8-bit encoding can show). Characters
// are written whole and in order until the next one would pass maxBytes. A character that cannot
// be shown becomes the loss byte '?', or, with Unrepresentable::Fail, makes the whole call
// return nothing.
PLATFORM_API std::optional<std::string> encodeText(std::u16string_view units, TextEncoding encoding,
    Unrepresentable unrepresentable = Unrepresentable::UseLossByte,
    std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

// The most bytes encodeText can produce for this many units.
PLATFORM_API std::size_t maxEncodedSize(std::size_t units, TextEncoding encoding);

// decodeText and encodeText of UTF-8 into a buffer of the caller's, for the texts of every message
// and header that go straight into a string's own memory. The destination of decodeUtf8Into has
// room for bytes.size() units; the result is the units written, nothing for bytes that are not
// valid UTF-8. encodeUtf8Into writes at most capacity bytes and answers how many, or nothing
// when a lone surrogate meets Unrepresentable::Fail.
PLATFORM_API std::optional<std::size_t> decodeUtf8Into(std::string_view bytes, char16_t* destination);
PLATFORM_API std::optional<std::size_t> encodeUtf8Into(
    std::u16string_view units, char* destination, std::size_t capacity, Unrepresentable unrepresentable);

} // namespace Platform
