/*
 * Reads UTF-16 by character and gathers encoded bytes under a limit, so that running out of room
 * keeps the bytes so far while a Fail policy discards them.
 */
#include "platform/detail/EncodeOutput.h"

namespace Platform::detail {

namespace {
bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
} // namespace

Utf16Character readUtf16Character(std::u16string_view units, std::size_t index)
{
    const char16_t first = units[index];
    if (isHighSurrogate(first) && index + 1 < units.size() && isLowSurrogate(units[index + 1])) {
        // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        const char32_t codePoint = 0x10000 + ((char32_t(first) - 0xD800) << 10) + (char32_t(units[index + 1]) - 0xDC00);
        return { codePoint, 2, true };
    }
    const bool lone = isHighSurrogate(first) || isLowSurrogate(first);
    return { first, 1, !lone };
}

bool EncodeOutput::put(std::string_view characterBytes)
{
    // A character goes in whole or not at all, so the output never ends inside one.
    if (characterBytes.size() > room())
        return false;
    m_bytes.append(characterBytes);
    return true;
}

bool EncodeOutput::putUnrepresentable()
{
    if (m_unrepresentable == Unrepresentable::Fail) {
        m_failed = true;
        return false;
    }
    return put(std::string_view(&kLossByte, 1));
}

std::optional<std::string> EncodeOutput::result()
{
    if (m_failed)
        return std::nullopt;
    // Moves the bytes out, so call this once, at the end.
    return std::move(m_bytes);
}

} // namespace Platform::detail
