#pragma once

#include "core/text/String.h"

#include <cstdint>

class ITranslationReceiver;

namespace Attributes::detail {

enum class RegisterLanguages { No, Yes };
enum class ShowErrors { No, Yes };

// Why translation data did not parse: the reader's error text and the line (counted from 0).
struct TranslationParseError {
    String text;
    std::int32_t line = 0;
};

// Which format translation data is in: XML when it starts with the UTF-8 byte order mark or
// names `encoding="utf-8"` (any case) within its first 127 bytes; else the 8-bit format, which
// is also what data of fewer than 4 bytes is.
[[nodiscard]] bool isXmlTranslationData(const std::uint8_t* data, std::int32_t sizeBytes);

// Reads translation data of either format into the receiver. With ShowErrors::Yes a failure is
// shown in an alert of the application environment; error, when given, receives its description.
// What the receiver took before a failure stays with it.
[[nodiscard]] bool parseTranslationData(const std::uint8_t* data, std::int32_t sizeBytes,
    ITranslationReceiver& receiver, RegisterLanguages registerLanguages, ShowErrors showErrors,
    TranslationParseError* error);

} // namespace Attributes::detail
