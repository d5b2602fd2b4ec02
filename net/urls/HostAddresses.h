#pragma once

#include <string>
#include <vector>

// The dotted IPv4 address of the host name or address text, through the resolver, else as a
// literal ("INADDR_ANY" is 0.0.0.0); false when none is found.
[[nodiscard]] bool resolveHostAddress(const std::string& host, std::string& address);
// Appends the IPv4 address of every interface that is up and not a loopback one; true when the
// list is not empty afterwards.
[[nodiscard]] bool getLocalIPAddresses(std::vector<std::string>& addresses);
// The host name of a dotted IPv4 address, when reverse look-ups are allowed (NStream's switch)
// and one is found: true. Otherwise the address text itself and false.
[[nodiscard]] bool reverseLookup(const std::string& address, std::string& name);
