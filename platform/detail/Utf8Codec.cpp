#include "platform/detail/Utf8Codec.h"

#include "platform/detail/EncodeOutput.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Platform::detail {

namespace {

// Length of the sequence a lead byte starts and the range its second byte must lie in (the
// narrowed ranges after E0, ED, F0 and F4 are what excludes overlong forms, surrogates and values
// above U+10FFFF). Length 0: not a lead byte.
struct SequenceRule {
    int length;
    unsigned char secondMin;
    unsigned char secondMax;
};

SequenceRule ruleForLeadByte(unsigned char lead)
{
    if (lead < 0x80)
        return { 1, 0, 0 };
    if (lead >= 0xC2 && lead <= 0xDF)
        return { 2, 0x80, 0xBF };
    if (lead == 0xE0)
        return { 3, 0xA0, 0xBF };
    if (lead == 0xED)
        return { 3, 0x80, 0x9F };
    if (lead >= 0xE1 && lead <= 0xEF)
        return { 3, 0x80, 0xBF };
    if (lead == 0xF0)
        return { 4, 0x90, 0xBF };
    if (lead >= 0xF1 && lead <= 0xF3)
        return { 4, 0x80, 0xBF };
    if (lead == 0xF4)
        return { 4, 0x80, 0x8F };
    return { 0, 0, 0 };
}

// Texts are mostly ASCII (JSON, headers, names): runs of it are checked and copied eight bytes or
// four units at a time.
constexpr std::uint64_t kHighBitOfEachByte = 0x8080808080808080u;
constexpr std::uint64_t kAboveAsciiOfEachUnit = 0xFF80FF80FF80FF80u;

std::uint64_t load64(const void* from)
{
    std::uint64_t word;
    std::memcpy(&word, from, sizeof word);
    return word;
}

// Decodes the sequence at the start of the bytes into the units, adding the units written to the
// count; the bytes it took, or 0 when the bytes there are no valid sequence.
std::size_t decodeSequence(const unsigned char* bytes, std::size_t available, char16_t* units, std::size_t& written)
{
    const unsigned char lead = bytes[0];
    const SequenceRule rule = ruleForLeadByte(lead);
    if (rule.length == 0 || available < std::size_t(rule.length))
        return 0;
    if (rule.length == 1) {
        units[written++] = lead;
        return 1;
    }
    if (bytes[1] < rule.secondMin || bytes[1] > rule.secondMax)
        return 0;
    char32_t codePoint = lead & (0x7F >> rule.length);
    for (int k = 1; k < rule.length; ++k) {
        if ((bytes[k] & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (bytes[k] & 0x3F);
    }
    if (codePoint < 0x10000) {
        units[written++] = char16_t(codePoint);
    } else {
        codePoint -= 0x10000;
        units[written++] = char16_t(0xD800 + (codePoint >> 10));
        units[written++] = char16_t(0xDC00 + (codePoint & 0x3FF));
    }
    return std::size_t(rule.length);
}

std::size_t writeUtf8(char32_t codePoint, char* out)
{
    if (codePoint < 0x80) {
        out[0] = char(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = char(0xC0 | (codePoint >> 6));
        out[1] = char(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        out[0] = char(0xE0 | (codePoint >> 12));
        out[1] = char(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = char(0x80 | (codePoint & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (codePoint >> 18));
    out[1] = char(0x80 | ((codePoint >> 12) & 0x3F));
    out[2] = char(0x80 | ((codePoint >> 6) & 0x3F));
    out[3] = char(0x80 | (codePoint & 0x3F));
    return 4;
}

std::size_t utf8Length(char32_t codePoint)
{
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

// The bytes the units take in UTF-8, or more when they hold surrogates.
std::size_t utf8SizeBound(std::u16string_view units)
{
    std::size_t bytes = 0;
    for (const char16_t unit : units)
        bytes += 1 + std::size_t(unit >= 0x80) + std::size_t(unit >= 0x800);
    return bytes;
}

} // namespace

std::optional<std::size_t> decodeUtf8(std::string_view text, char16_t* units)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t written = 0;
    for (std::size_t i = 0; i < size;) {
        if (size - i >= 8 && (load64(bytes + i) & kHighBitOfEachByte) == 0) {
            for (int k = 0; k < 8; ++k)
                units[written + k] = bytes[i + k];
            written += 8;
            i += 8;
            continue;
        }
        const std::size_t taken = decodeSequence(bytes + i, size - i, units, written);
        if (taken == 0)
            return std::nullopt;
        i += taken;
    }
    return written;
}

std::optional<std::size_t> encodeUtf8(
    std::u16string_view units, Unrepresentable unrepresentable, char* bytes, std::size_t capacity)
{
    std::size_t written = 0;
    for (std::size_t i = 0; i < units.size();) {
        const char16_t unit = units[i];
        if (unit < 0x80 && units.size() - i >= 4 && capacity - written >= 4
            && (load64(units.data() + i) & kAboveAsciiOfEachUnit) == 0) {
            for (int k = 0; k < 4; ++k)
                bytes[written + k] = char(units[i + k]);
            written += 4;
            i += 4;
            continue;
        }
        // Characters of the Basic Multilingual Plane are written from their one unit; surrogates
        // are read in pairs, a lone one is no character.
        const bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
        const Utf16Character character = surrogate ? readUtf16Character(units, i) : Utf16Character { unit, 1, true };
        if (!character.valid && unrepresentable == Unrepresentable::Fail)
            return std::nullopt;
        const std::size_t length = character.valid ? utf8Length(character.codePoint) : 1;
        if (length > capacity - written)
            break;
        if (character.valid)
            written += writeUtf8(character.codePoint, bytes + written);
        else
            bytes[written++] = kLossByte;
        i += character.units;
    }
    return written;
}

std::optional<std::u16string> decodeUtf8(std::string_view bytes)
{
    // Every unit comes from at least one byte.
    std::u16string units(bytes.size(), u'\0');
    const auto written = decodeUtf8(bytes, units.data());
    if (!written)
        return std::nullopt;
    units.resize(*written);
    return units;
}

std::optional<std::string> encodeUtf8(std::u16string_view units, Unrepresentable unrepresentable, std::size_t maxBytes)
{
    std::string bytes(std::min(utf8SizeBound(units), maxBytes), '\0');
    const auto written = encodeUtf8(units, unrepresentable, bytes.data(), bytes.size());
    if (!written)
        return std::nullopt;
    bytes.resize(*written);
    return bytes;
}

} // namespace Platform::detail
