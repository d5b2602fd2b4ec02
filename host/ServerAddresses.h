#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where the loaded plug-in serves: the TCP ports this process listens on (its own sockets, as the
// kernel lists them), and the addresses a client on another machine would use.
namespace ServerAddresses {

// The listening TCP ports of this process's sockets, IPv4 and IPv6, ascending, each once.
[[nodiscard]] std::vector<std::uint16_t> listeningPorts();
// "http://ADDRESS:PORT/" for "localhost" and every IPv4 address of an interface that is up and
// not loopback, joined with " , ".
[[nodiscard]] std::string addressText(std::uint16_t port);

} // namespace ServerAddresses
