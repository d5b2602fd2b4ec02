/*
 * Works on untyped buffers of 8-bit or 16-bit characters, the wide flag choosing the type. Indices
 * and counts are in characters, not bytes, and the caller ensures that the buffer has room.
 */
#pragma once

#include "core/detail/TextWidth.h"
#include "core/text/ConstString.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Raw buffer helpers shared by the String implementation files.
namespace Core::detail::StringBuffer {
inline std::size_t charSize(bool wide)
{
    return wide ? sizeof(char16_t) : sizeof(char);
}

inline void writeTerminator(void* buffer, std::int32_t index, bool wide)
{
    if (wide)
        static_cast<char16_t*>(buffer)[index] = 0;
    else
        static_cast<char*>(buffer)[index] = 0;
}

// Writes from from up to, but not including, to; character must point to one of the buffer's own
// width.
inline void fill(void* buffer, std::int32_t from, std::int32_t to, const void* character, bool wide)
{
    if (wide)
        std::fill(static_cast<char16_t*>(buffer) + from, static_cast<char16_t*>(buffer) + to,
            *static_cast<const char16_t*>(character));
    else
        std::fill(
            static_cast<char*>(buffer) + from, static_cast<char*>(buffer) + to, *static_cast<const char*>(character));
}

// The count a zero-terminated source gives: clipped to its own length, or taken as it is.
template <typename Char> std::int32_t sourceCount(const Char* text, std::int32_t length, bool terminated)
{
    if (text == nullptr)
        return 0;
    if (terminated)
        return Core::detail::TextWidth::lengthOf(text, length);
    // A negative length counts as nothing here, whereas viewCount takes a negative count as the
    // whole text.
    return std::max(length, 0);
}

inline std::int32_t viewCount(const ConstString& text, std::int32_t count)
{
    if (text.rawBuffer() == nullptr)
        return 0;
    // For a text of length 4, a count of -1 or 10 gives 4, and 2 gives 2.
    return count < 0 ? text.length() : std::min(count, text.length());
}
} // namespace Core::detail::StringBuffer
