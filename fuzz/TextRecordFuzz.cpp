// Feeds arbitrary bytes to the reading of a found service's text record, as they come from the
// network. Whatever the bytes say, every item read has a key without '=', and the items read
// build a record that reads back as the same items. The same bytes, as a browsed service type,
// split into a type and a protocol that build a service type which splits the same way.

#include "net/discovery/detail/TextRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The DNS-SD library otherwise prints a warning on its first use.
    static const bool quiet = ::setenv("AVAHI_COMPAT_NOWARN", "1", 0) == 0;
    static_cast<void>(quiet);
    const auto items = Net::detail::parseTextRecord(std::span<const std::uint8_t>(data, size));
    for (const auto& [key, value] : items)
        if (key.empty() || key.find('=') != std::string::npos || key.size() + 1 + value.size() > 255)
            __builtin_trap();
    const auto rebuilt = Net::detail::buildTextRecord(items);
    if (!rebuilt || Net::detail::parseTextRecord(*rebuilt) != items)
        __builtin_trap();

    const auto [type, protocol]
        = Net::detail::parseRegistrationType(std::string(reinterpret_cast<const char*>(data), size));
    if (Net::detail::parseRegistrationType(Net::detail::makeRegistrationType(type, protocol))
        != std::pair(type, protocol))
        __builtin_trap();
    return 0;
}
