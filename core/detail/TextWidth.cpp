/*
 * Moves text, single characters and character sets between 8-bit and 16-bit form through the
 * system code page. Single characters normally go through ConstString's converters on small
 * zero-terminated arrays, while the strict paths ask Platform::encodeText to fail on a character
 * it cannot represent. Where a whole text is handled, its present width is tested first, so text
 * that already fits is not converted.
 */
#include "core/detail/TextWidth.h"

#include "core/detail/CodePoints.h"
#include "platform/TextCodec.h"

namespace Core::detail::TextWidth {

namespace {
template <typename Char> std::int32_t lengthUpTo(const Char* text, std::int32_t limit)
{
    if (text == nullptr)
        return 0;
    // The sum is formed in 64 bits so that adding 1 cannot overflow a 32-bit integer.
    const std::int64_t bound = limit < 0 ? std::int64_t(ConstString::kMaxLength) + 1 : limit;
    std::int64_t count = 0;
    // The bound is tested before the character is read: with limit 3, an unterminated array of
    // three characters is read at indices 0 to 2 only.
    while (count < bound && text[count] != 0)
        ++count;
    return static_cast<std::int32_t>(count);
}
} // namespace

std::int32_t lengthOf(const char* text, std::int32_t limit)
{
    return lengthUpTo(text, limit);
}

std::int32_t lengthOf(const char16_t* text, std::int32_t limit)
{
    return lengthUpTo(text, limit);
}

std::optional<char16_t> widenChar(char character)
{
    const char text[2] = { character, 0 };
    char16_t unit[2] = {};
    if (ConstString::convert8To16(unit, text, 2, CodePage::System) < 1)
        return std::nullopt;
    return unit[0];
}

std::optional<char> narrowChar(char16_t character)
{
    const char16_t text[2] = { character, 0 };
    char bytes[2] = {};
    if (ConstString::convert16To8(bytes, text, 2, CodePage::System) != 2)
        return std::nullopt;
    return bytes[0];
}

std::optional<char> narrowCharExactly(char16_t character)
{
    const auto bytes = Platform::encodeText(
        std::u16string_view(&character, 1), toTextEncoding(CodePage::System), Platform::Unrepresentable::Fail);
    // An encoding of several bytes is refused as well: in UTF-8, U+00E9 takes two bytes and so
    // gives nothing.
    if (!bytes || bytes->size() != 1)
        return std::nullopt;
    return (*bytes)[0];
}

bool copyInWidth(const ConstString& text, bool wide, String& copy)
{
    if (text.isWide() && !wide) {
        const auto bytes
            = Platform::encodeText(view16(text), toTextEncoding(CodePage::System), Platform::Unrepresentable::Fail);
        if (!bytes || bytes->size() > std::size_t(ConstString::kMaxLength))
            return false;
        copy.assign(bytes->data(), static_cast<std::int32_t>(bytes->size()), false);
        return true;
    }
    copy.assign(text);
    return !wide || copy.convertTo16Bit(CodePage::System);
}

std::optional<std::u16string> widenCharacterSet(const char* set)
{
    String copy(set);
    if (!copy.convertTo16Bit(CodePage::System))
        return std::nullopt;
    return std::u16string(view16(copy));
}

std::string narrowCharacterSet(const char16_t* set)
{
    std::string narrow;
    const std::u16string_view units(set ? set : u"");
    // Advances by whole code points, so a surrogate pair reaches the encoder in one piece; its
    // halves could not be encoded separately.
    for (std::size_t i = 0; i < units.size();) {
        const std::size_t size = Core::detail::CodePoints::codePointAt(units, i).units;
        const auto bytes = Platform::encodeText(
            units.substr(i, size), toTextEncoding(CodePage::System), Platform::Unrepresentable::Fail);
        if (bytes)
            narrow += *bytes;
        i += size;
    }
    return narrow;
}

Operand16::Operand16(const ConstString& text)
{
    // Wide text is viewed in place, so it must outlive this operand and stay unmodified; narrow
    // text is viewed through m_copy instead.
    if (text.isWide()) {
        m_view = view16(text);
        return;
    }
    m_copy.assign(text);
    m_valid = m_copy.convertTo16Bit(CodePage::System);
    if (m_valid)
        m_view = view16(m_copy);
}

} // namespace Core::detail::TextWidth
