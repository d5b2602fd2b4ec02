/*
 * Decides whether a page's Origin names this machine, and splits a sub-protocol offer into
 * strings. ownOriginFor gathers the machine's names on each call, and isOwnOrigin compares the
 * origin with them as text, without looking any name up.
 */
#include "net/websocket/detail/HandshakeChecks.h"

#include "net/http/detail/HeadParser.h"
#include "net/sockets/NSocket.h"
#include "net/urls/HostAddresses.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace Net::detail {

namespace {

bool sameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        // tolower is undefined for negative values, which a plain char may hold, hence the casts.
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

bool isLoopback(std::string_view host)
{
    in_addr address {};
    const std::string text(host);
    // Accepts the whole 127.x.x.x block; ntohl puts the first octet on top. A host name does not
    // parse and gives false.
    return ::inet_pton(AF_INET, text.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

} // namespace

OwnOrigin ownOriginFor(std::uint32_t localIpNetworkOrder, std::uint16_t localPort)
{
    OwnOrigin own;
    own.port = localPort;
    own.hosts.emplace_back("localhost");
    // Zero means no particular address, so there is none to name.
    if (localIpNetworkOrder != 0)
        own.hosts.push_back(NSocket::formatAddress(localIpNetworkOrder));
    std::vector<std::string> addresses;
    static_cast<void>(getLocalIPAddresses(addresses)); // an empty list leaves the other names
    own.hosts.insert(own.hosts.end(), addresses.begin(), addresses.end());
    std::array<char, 256> name {};
    // The array starts zeroed and its last byte is withheld, so even a cut-off name is terminated.
    if (::gethostname(name.data(), name.size() - 1) == 0 && name[0] != '\0') {
        own.hosts.emplace_back(name.data());
        own.hosts.push_back(std::string(name.data()) + ".local");
    }
    return own;
}

bool isOwnOrigin(std::string_view origin, const OwnOrigin& own)
{
    constexpr std::string_view kScheme = "http://";
    if (origin.size() <= kScheme.size() || !sameText(origin.substr(0, kScheme.size()), kScheme))
        return false;
    std::string_view authority = origin.substr(kScheme.size());
    // An origin has no path, query, fragment or user part, so even a trailing slash is refused.
    // The bracket rules out IPv6 literals.
    if (authority.find_first_of("/?#@[") != std::string_view::npos)
        return false;
    std::uint16_t port = 80;
    if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        const std::string_view digits = authority.substr(colon + 1);
        unsigned value = 0;
        // Parsing stops at the first character that is no digit; comparing end with the end of the
        // text is what refuses "8080x".
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // A serialised origin writes its port plainly: no sign, no leading zero.
        if (digits.empty() || digits.front() == '0' || error != std::errc() || end != digits.data() + digits.size()
            || value > 65535)
            return false;
        port = static_cast<std::uint16_t>(value);
        authority = authority.substr(0, colon);
    }
    if (authority.empty() || port != own.port)
        return false;
    if (isLoopback(authority))
        return true;
    return std::any_of(
        own.hosts.begin(), own.hosts.end(), [&](const std::string& host) { return sameText(host, authority); });
}

std::vector<std::string> offeredProtocols(std::string_view field)
{
    std::vector<std::string> protocols;
    for (const std::string_view piece : splitFieldList(field))
        protocols.emplace_back(piece);
    return protocols;
}

} // namespace Net::detail
