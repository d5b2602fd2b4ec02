#pragma once

#include "core/String.h"

#include <gtest/gtest.h>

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

} // namespace TestSupport
