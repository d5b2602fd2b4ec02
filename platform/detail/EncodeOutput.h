#pragma once

#include "platform/TextCodec.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace Platform::detail {

// What a character the encoding cannot show becomes, unless the caller asks for failure.
inline constexpr char kLossByte = '?';

// One character read from UTF-16: its code point and how many units it took. A lone surrogate
// is read as one unit and marked not valid.
struct Utf16Character {
    char32_t codePoint = 0;
    std::size_t units = 1;
    bool valid = true;
};

Utf16Character readUtf16Character(std::u16string_view units, std::size_t index);

// Collects the bytes of whole characters up to a byte limit, and what happens to characters the
// encoding cannot show.
class EncodeOutput {
public:
    EncodeOutput(Unrepresentable unrepresentable, std::size_t maxBytes)
        : m_unrepresentable(unrepresentable)
        , m_maxBytes(maxBytes)
    { }

    // Appends one character's bytes; false when they do not fit, and the caller stops.
    bool put(std::string_view characterBytes);

    // For a character the encoding cannot show; false when the caller stops.
    bool putUnrepresentable();

    [[nodiscard]] std::size_t room() const { return m_maxBytes - m_bytes.size(); }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] std::optional<std::string> result();

private:
    Unrepresentable m_unrepresentable;
    std::size_t m_maxBytes;
    std::string m_bytes;
    bool m_failed = false;
};

} // namespace Platform::detail
