#pragma once

#include "core/text/String.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace TestSupport {

// The text as stored, without converting the string; the width is checked on the way.
inline std::string_view narrowOf(const String& text)
{
    EXPECT_FALSE(text.isWide());
    return { static_cast<const char*>(text.rawBuffer()), text.rawBuffer() ? std::size_t(text.length()) : 0 };
}

inline std::u16string_view wideOf(const String& text)
{
    EXPECT_TRUE(text.isWide());
    return { static_cast<const char16_t*>(text.rawBuffer()), text.rawBuffer() ? std::size_t(text.length()) : 0 };
}

// The text in UTF-8 whatever its width (an 8-bit text is read in the system code page).
inline std::string utf8Of(const String& text)
{
    String copy(text);
    if (copy.isEmpty())
        return {};
    EXPECT_TRUE(copy.convertTo16Bit(CodePage::System) && copy.convertTo8Bit(CodePage::UTF8));
    return copy.text8();
}

// Whatever the width, the buffer holds a terminator at the length.
inline void expectTerminated(const String& text)
{
    if (text.rawBuffer() == nullptr)
        return;
    if (text.isWide())
        EXPECT_EQ(static_cast<const char16_t*>(text.rawBuffer())[text.length()], 0);
    else
        EXPECT_EQ(static_cast<const char*>(text.rawBuffer())[text.length()], 0);
}

// An ASCII text as a string of the given width.
inline String stringOf(const char* ascii, bool wide)
{
    String text(ascii);
    if (wide)
        static_cast<void>(text.convertTo16Bit());
    return text;
}

inline std::u16string widened(std::string_view ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// The text as stored in either width, read back as ASCII (a unit above 127 reads as '?').
inline std::string asciiOf(const String& text)
{
    if (!text.isWide())
        return std::string(narrowOf(text));
    std::string ascii;
    for (const char16_t unit : wideOf(text))
        ascii.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    return ascii;
}

inline const char* widthName(bool wide)
{
    return wide ? "16-bit" : "8-bit";
}

} // namespace TestSupport
