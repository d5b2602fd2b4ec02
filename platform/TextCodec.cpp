/*
 * Routes each conversion to the codec of its encoding: UTF-16 is copied here, the rest goes to the
 * detail codecs. The single-byte codec is the default case, so a value without a case of its own
 * is handled as one byte per character. A new multi-byte encoding therefore needs a case in
 * decodeText, encodeText and maxEncodedSize alike. The two Into functions make no such choice, as
 * they handle UTF-8 only.
 */
#include "platform/TextCodec.h"

#include "platform/detail/ShiftJisX0213Codec.h"
#include "platform/detail/SingleByteCodec.h"
#include "platform/detail/Utf8Codec.h"

#include <cstring>

namespace Platform {

namespace {

std::optional<std::u16string> decodeUtf16(std::string_view bytes)
{
    if (bytes.size() % sizeof(char16_t) != 0)
        return std::nullopt;
    std::u16string units(bytes.size() / sizeof(char16_t), u'\0');
    // memcpy is used because the bytes need not be aligned for char16_t. Surrogates are not
    // checked for pairing.
    std::memcpy(units.data(), bytes.data(), bytes.size());
    return units;
}

std::optional<std::string> encodeUtf16(std::u16string_view units, std::size_t maxBytes)
{
    // Counts in whole units: a limit of 5 bytes leaves room for 2, and if the second is a high
    // surrogate only 1 is written. A high surrogate that ends an uncut text stays.
    std::size_t count = std::min(units.size(), maxBytes / sizeof(char16_t));
    if (count < units.size() && count > 0 && units[count - 1] >= 0xD800 && units[count - 1] <= 0xDBFF)
        --count; // never split a surrogate pair
    return std::string(reinterpret_cast<const char*>(units.data()), count * sizeof(char16_t));
}

} // namespace

std::optional<std::u16string> decodeText(std::string_view bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::UTF8:
        return detail::decodeUtf8(bytes);
    case TextEncoding::UTF16:
        return decodeUtf16(bytes);
    case TextEncoding::ShiftJisX0213:
        return detail::decodeShiftJisX0213(bytes);
    default:
        return detail::decodeSingleByte(bytes, encoding);
    }
}

std::optional<std::string> encodeText(
    std::u16string_view units, TextEncoding encoding, Unrepresentable unrepresentable, std::size_t maxBytes)
{
    switch (encoding) {
    case TextEncoding::UTF8:
        return detail::encodeUtf8(units, unrepresentable, maxBytes);
    case TextEncoding::UTF16:
        // unrepresentable is not passed on: UTF-16 holds any unit, lone surrogates included, so
        // this case never returns nothing.
        return encodeUtf16(units, maxBytes);
    case TextEncoding::ShiftJisX0213:
        return detail::encodeShiftJisX0213(units, unrepresentable, maxBytes);
    default:
        return detail::encodeSingleByte(units, encoding, unrepresentable, maxBytes);
    }
}

std::optional<std::size_t> decodeUtf8Into(std::string_view bytes, char16_t* destination)
{
    return detail::decodeUtf8(bytes, destination);
}

std::optional<std::size_t> encodeUtf8Into(
    std::u16string_view units, char* destination, std::size_t capacity, Unrepresentable unrepresentable)
{
    return detail::encodeUtf8(units, unrepresentable, destination, capacity);
}

std::size_t maxEncodedSize(std::size_t units, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::UTF8:
        return units * 3; // a surrogate pair's four bytes come from two units
    case TextEncoding::UTF16:
    case TextEncoding::ShiftJisX0213:
        return units * 2;
    default:
        return units;
    }
}

} // namespace Platform
