#pragma once

#include "core/text/ConstString.h"
#include "core/text/String.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Helpers for moving text and characters between the two widths with the system code page.
namespace Core::detail::TextWidth {

// Length up to the terminator, looking at no more than limit characters (-1: no limit).
std::int32_t lengthOf(const char* text, std::int32_t limit = -1);
std::int32_t lengthOf(const char16_t* text, std::int32_t limit = -1);

// One 8-bit character as 16-bit; nothing for 0 or a byte the system code page refuses.
std::optional<char16_t> widenChar(char character);
// One 16-bit character as exactly one byte; a character the code page cannot show reads as '?'.
std::optional<char> narrowChar(char16_t character);
// The same, but a character the code page cannot show gives nothing.
std::optional<char> narrowCharExactly(char16_t character);

// A copy of the text in the given width: 8-bit text widened; 16-bit text narrowed only when the
// code page can show every character. False, copy unspecified, when that fails.
[[nodiscard]] bool copyInWidth(const ConstString& text, bool wide, String& copy);

// A character set (zero-terminated) in the other width: an 8-bit set widened (nothing when the
// code page refuses its bytes); a 16-bit set encoded character by character, leaving out the
// characters the code page cannot show (they cannot occur in 8-bit text).
std::optional<std::u16string> widenCharacterSet(const char* set);
std::string narrowCharacterSet(const char16_t* set);

// A text of one width seen at the other: the text itself when it has that width, else a
// converted copy (empty when the conversion failed).
class Operand16 {
public:
    explicit Operand16(const ConstString& text);
    [[nodiscard]] bool isValid() const { return m_valid; }
    [[nodiscard]] std::u16string_view view() const { return m_view; }

private:
    String m_copy;
    std::u16string_view m_view;
    bool m_valid = true;
};

// Views of a text as stored, in its own width.
inline std::string_view view8(const ConstString& text)
{
    return { static_cast<const char*>(text.rawBuffer()), text.rawBuffer() ? std::size_t(text.length()) : 0 };
}

inline std::u16string_view view16(const ConstString& text)
{
    return { static_cast<const char16_t*>(text.rawBuffer()), text.rawBuffer() ? std::size_t(text.length()) : 0 };
}

} // namespace Core::detail::TextWidth
