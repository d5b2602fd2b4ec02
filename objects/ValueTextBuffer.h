#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Answers IValue::getTextBuffer for a value whose text is at hand, as that interface describes:
// the length + 1 without a buffer; the whole text and its 0 without a size; at most size - 1 units
// and a 0 otherwise (a size below 1 writes nothing).
inline void answerTextBuffer(std::u16string_view text, char16_t* buffer, std::int32_t* size)
{
    if (!buffer) {
        if (size)
            *size = static_cast<std::int32_t>(text.size()) + 1;
        return;
    }
    if (!size) {
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = 0;
        return;
    }
    if (*size < 1)
        return;
    const std::size_t units = std::min<std::size_t>(text.size(), static_cast<std::size_t>(*size) - 1);
    std::copy_n(text.begin(), units, buffer);
    buffer[units] = 0;
}
