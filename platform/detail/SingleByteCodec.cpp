/*
 * Converts between UTF-16 and single-byte encodings through lookup tables, filled by asking ICU
 * about each of the 256 byte values. Tables are built on first use and only read afterwards, so
 * conversions share them without locking and ICU is not called per character. Decoding is all or
 * nothing, while encoding leaves loss handling and the byte limit to EncodeOutput.
 */
#include "platform/detail/SingleByteCodec.h"

#include "platform/detail/EncodeOutput.h"

#include <unicode/ucnv.h>

#include <array>
#include <memory>
#include <unordered_map>

namespace Platform::detail {

namespace {

// U+FFFF is a Unicode noncharacter, so it does not collide with a real mapping.
constexpr char16_t kUnmapped = 0xFFFF;

struct ByteTable {
    std::array<char16_t, 256> toUnicode {};
    std::unordered_map<char16_t, unsigned char> fromUnicode;
};

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// Encodings not listed here fall back to ASCII, as they do in tableFor; the two switches must
// agree.
const char* icuConverterName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::MacRoman:
        return "macintosh";
    case TextEncoding::WindowsLatin1:
        return "windows-1252";
    case TextEncoding::MacCentralEurope:
        return "x-mac-centraleurroman";
    default:
        return "US-ASCII";
    }
}

// The buffer holds two units, so a byte that yields more than one is noticed by its count and
// treated as unmapped.
char16_t icuMapping(UConverter* converter, unsigned char byte)
{
    ucnv_reset(converter);
    UErrorCode error = U_ZERO_ERROR;
    UChar unit[2] = {};
    const char source = static_cast<char>(byte);
    const int32_t count = ucnv_toUChars(converter, unit, 2, &source, 1, &error);
    return (U_SUCCESS(error) && count == 1) ? unit[0] : kUnmapped;
}

ByteTable buildTable(TextEncoding encoding)
{
    ByteTable table;
    table.toUnicode.fill(kUnmapped);
    UErrorCode error = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(icuConverterName(encoding), &error));
    if (U_FAILURE(error))
        return table; // ICU data missing: every byte refused, every character lost
    // By default ICU substitutes U+FFFD for a bad byte, which would then look like a valid
    // mapping; stopping reports an error instead.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    for (int byte = 0; byte < 256; ++byte) {
        const char16_t unit = icuMapping(converter.get(), static_cast<unsigned char>(byte));
        table.toUnicode[byte] = unit;
        // emplace keeps the first entry, so if two bytes decode to one unit, the lower byte is
        // used for encoding. In windows-1252, byte 0x80 gives U+20AC and U+20AC gives 0x80 back.
        if (unit != kUnmapped)
            table.fromUnicode.emplace(unit, static_cast<unsigned char>(byte));
    }
    return table;
}

// The first call builds all four tables, whichever encoding is asked for; the language makes that
// initialisation thread-safe.
const ByteTable& tableFor(TextEncoding encoding)
{
    static const ByteTable ascii = buildTable(TextEncoding::ASCII);
    static const ByteTable macRoman = buildTable(TextEncoding::MacRoman);
    static const ByteTable windowsLatin1 = buildTable(TextEncoding::WindowsLatin1);
    static const ByteTable macCentralEurope = buildTable(TextEncoding::MacCentralEurope);
    switch (encoding) {
    case TextEncoding::MacRoman:
        return macRoman;
    case TextEncoding::WindowsLatin1:
        return windowsLatin1;
    case TextEncoding::MacCentralEurope:
        return macCentralEurope;
    default:
        return ascii;
    }
}

} // namespace

std::optional<std::u16string> decodeSingleByte(std::string_view bytes, TextEncoding encoding)
{
    const ByteTable& table = tableFor(encoding);
    std::u16string out(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Without the unsigned cast, bytes from 0x80 up could become negative and index outside
        // the table.
        const char16_t unit = table.toUnicode[static_cast<unsigned char>(bytes[i])];
        if (unit == kUnmapped)
            return std::nullopt;
        out[i] = unit;
    }
    return out;
}

std::optional<std::string> encodeSingleByte(
    std::u16string_view units, TextEncoding encoding, Unrepresentable unrepresentable, std::size_t maxBytes)
{
    const ByteTable& table = tableFor(encoding);
    EncodeOutput output(unrepresentable, maxBytes);
    for (std::size_t i = 0; i < units.size();) {
        const Utf16Character character = readUtf16Character(units, i);
        // The table is keyed by single units, so a surrogate pair is never looked up. It counts as
        // one lost character and gives one loss byte, not two.
        const auto found = character.units == 1 ? table.fromUnicode.find(units[i]) : table.fromUnicode.end();
        bool stored;
        if (found != table.fromUnicode.end()) {
            const char byte = static_cast<char>(found->second);
            stored = output.put(std::string_view(&byte, 1));
        } else {
            stored = output.putUnrepresentable();
        }
        // Stops on a full output or a refused loss; result() tells them apart, returning the bytes
        // so far or nothing.
        if (!stored)
            break;
        i += character.units;
    }
    return output.result();
}

} // namespace Platform::detail
