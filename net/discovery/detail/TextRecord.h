#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Net::detail {

// The DNS-SD wire form of a service's text records: items of a length byte and "key=value".

using TextRecordItem = std::pair<std::string, std::string>;

// The items in order; empty bytes for no items. Empty when the items do not fit the form: an
// empty key, a key with '=', an item beyond 255 bytes, more than 65535 bytes together, or a key
// given twice (keys compare without regard to ASCII case).
[[nodiscard]] std::optional<std::vector<std::uint8_t>> buildTextRecord(const std::vector<TextRecordItem>& items);

// The items that carry a non-empty key and a value (possibly empty), in order; items without a
// value are left out, and so is every later item of a key already read (ASCII case ignored).
// Stops at the first malformed item.
[[nodiscard]] std::vector<TextRecordItem> parseTextRecord(std::span<const std::uint8_t> bytes);

// "_" type "._" protocol "." ("qadrot", "tcp" give "_qadrot._tcp.").
[[nodiscard]] std::string makeRegistrationType(const std::string& type, const std::string& protocol);
// The type and protocol of a registration type text, as the find-service manager reads it back.
[[nodiscard]] std::pair<std::string, std::string> parseRegistrationType(const std::string& registrationType);

} // namespace Net::detail
