#pragma once

#include "platform/PlatformApi.h"

#include <cstddef>
#include <string>

// Symbolic links, the form aliases take here.
namespace Platform {

// The longest link text read.
static constexpr std::size_t kMaxLinkTextBytes = 1023;

// The link's text as stored (not resolved); false when the item is no link, cannot be read or its
// text is longer than kMaxLinkTextBytes.
[[nodiscard]] PLATFORM_API bool readLinkText(const char* link, std::string& text);
// Makes a link named link whose text is target; false when the name is taken or the call fails.
[[nodiscard]] PLATFORM_API bool makeLink(const char* target, const char* link);

} // namespace Platform
