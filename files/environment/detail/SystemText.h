#pragma once

#include "core/text/String.h"

#include <string_view>

namespace Files::detail {

// A text the system hands over as bytes (names of files, users, hosts): UTF-8 made 16-bit; bytes
// that are not UTF-8 are read in the system code page.
[[nodiscard]] String textFromSystemBytes(std::string_view bytes);

} // namespace Files::detail
