#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Net::detail {

// What a page's origin must name to drive this server: the port the connection came in on and
// one of the server's own names.
struct OwnOrigin {
    std::uint16_t port = 0;
    // Host names and dotted addresses, compared without regard to case.
    std::vector<std::string> hosts;
};

// The names of this machine for a connection that arrived on the local address: that address,
// every loopback and interface address, the host name and its ".local" form, "localhost".
[[nodiscard]] OwnOrigin ownOriginFor(std::uint32_t localIpNetworkOrder, std::uint16_t localPort);

// Whether an Origin value ("http://host[:port]") names this server; "null" and every other
// scheme do not.
[[nodiscard]] bool isOwnOrigin(std::string_view origin, const OwnOrigin& own);

// The sub-protocols a client offered (a comma-separated list, pieces trimmed, empty ones left out,
// case kept).
[[nodiscard]] std::vector<std::string> offeredProtocols(std::string_view field);

} // namespace Net::detail
