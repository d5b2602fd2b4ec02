#pragma once

#include <cstdint>

// Character-set facts of the interface languages (indexes of LanguageSettings).

// Japanese, Chinese and Korean.
[[nodiscard]] bool isAsianLanguage(std::int32_t language);

// Whether the byte starts a two-byte character in the language's 8-bit encoding: Japanese
// 0x81-0x9F and 0xE0-0xFC, Chinese 0x81-0xFC, Korean 0x81-0xBF; never in other languages.
[[nodiscard]] bool isLeadByte(std::int32_t language, std::uint8_t byte);
