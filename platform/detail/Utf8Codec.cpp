#include "platform/detail/Utf8Codec.h"

#include "platform/detail/EncodeOutput.h"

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

void appendCodePoint(std::u16string& out, char32_t codePoint)
{
    if (codePoint < 0x10000) {
        out.push_back(char16_t(codePoint));
        return;
    }
    codePoint -= 0x10000;
    out.push_back(char16_t(0xD800 + (codePoint >> 10)));
    out.push_back(char16_t(0xDC00 + (codePoint & 0x3FF)));
}

std::string utf8Bytes(char32_t codePoint)
{
    std::string bytes;
    if (codePoint < 0x80) {
        bytes.push_back(char(codePoint));
    } else if (codePoint < 0x800) {
        bytes.push_back(char(0xC0 | (codePoint >> 6)));
        bytes.push_back(char(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        bytes.push_back(char(0xE0 | (codePoint >> 12)));
        bytes.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
        bytes.push_back(char(0x80 | (codePoint & 0x3F)));
    } else {
        bytes.push_back(char(0xF0 | (codePoint >> 18)));
        bytes.push_back(char(0x80 | ((codePoint >> 12) & 0x3F)));
        bytes.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
        bytes.push_back(char(0x80 | (codePoint & 0x3F)));
    }
    return bytes;
}

} // namespace

std::optional<std::u16string> decodeUtf8(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const SequenceRule rule = ruleForLeadByte(lead);
        if (rule.length == 0 || bytes.size() - i < std::size_t(rule.length))
            return std::nullopt;
        if (rule.length == 1) {
            out.push_back(lead);
            ++i;
            continue;
        }
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        if (second < rule.secondMin || second > rule.secondMax)
            return std::nullopt;
        char32_t codePoint = lead & (0x7F >> rule.length);
        for (int k = 1; k < rule.length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        appendCodePoint(out, codePoint);
        i += rule.length;
    }
    return out;
}

std::optional<std::string> encodeUtf8(std::u16string_view units, Unrepresentable unrepresentable, std::size_t maxBytes)
{
    EncodeOutput output(unrepresentable, maxBytes);
    for (std::size_t i = 0; i < units.size();) {
        const Utf16Character character = readUtf16Character(units, i);
        const bool stored = character.valid ? output.put(utf8Bytes(character.codePoint)) : output.putUnrepresentable();
        if (!stored)
            break;
        i += character.units;
    }
    return output.result();
}

} // namespace Platform::detail
