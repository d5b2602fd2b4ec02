#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Attributes::detail {

// One named character reference of the XML reader and writers. Codes are single bytes of the
// document's 8-bit encoding: the Mac OS Roman column (the older form, currency sign at 0xDB; 0xFF
// for characters Mac OS Roman lacks) or the ISO 8859-1 column.
struct XmlEntity {
    std::string_view name;
    std::uint8_t macRoman;
    std::uint8_t latin1;
    // Only these rows are ever written by name.
    bool writable;
};

inline constexpr std::size_t kXmlEntityCount = 130;

// The rows in their fixed order: ASCII punctuation, line ends, then the HTML 4 Latin-1 names
// from 0xA0 to 0xFF (no soft hyphen; "half" beside "frac12"). Lookups take the first match.
[[nodiscard]] const std::array<XmlEntity, kXmlEntityCount>& xmlEntities();

// The code of the first row named so, in the chosen column; nothing for an unknown name.
enum class EntityColumn { MacRoman, Latin1 };
[[nodiscard]] std::optional<std::uint8_t> findXmlEntity(std::string_view name, EntityColumn column);

// The name the writers use for the byte: the first writable row whose Mac OS Roman code is the
// byte, or an empty view when there is none.
[[nodiscard]] std::string_view xmlEntityNameForByte(std::uint8_t byte);

} // namespace Attributes::detail
