#pragma once

#include "core/base/IPtr.h"
#include "services/messages/FMessage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Net::detail {

// The texts of the presence datagrams and their parsing. A hello reads
// "pock...pock...TRESSVALE NAME VERSION PORT  ADDRESS ADDRESS" (spaces in name and version
// written as underscores), or "... PORT unknown" on a machine without an address; a bye is
// "bye bye" followed by the same text after the hello's prefix.
inline constexpr std::string_view kHelloPrefix = "pock...pock...TRESSVALE ";
inline constexpr std::string_view kByePrefix = "bye bye";

// The text after the prefix: the port printed as an unsigned 16-bit number (-1 gives 65535).
[[nodiscard]] std::string presenceBody(std::string_view programName, std::string_view programVersion, std::int32_t port,
    const std::vector<std::string>& addresses);

// A datagram taken apart.
struct PresenceAnnouncement {
    enum class Kind { Available, ByeBye };
    Kind kind = Kind::Available;
    std::string programName;
    std::string programVersion;
    std::int32_t port = 0;
    // The host token: empty, "unknown", or a peer's name or address.
    std::string host;
    // The IPv4 addresses listed after the host token, in order (other tokens there are dropped).
    std::vector<std::string> addresses;
};

// The announcement of a datagram; nothing for one that has neither prefix, fewer than four
// tokens, a port that is not a number from 1 to 65535, or the own machine's name as host token.
[[nodiscard]] std::optional<PresenceAnnouncement> parsePresence(std::string_view datagram, std::string_view ownName);

// The presence messages of an announcement ("kNetAvailableMessage" or "kNetByeByeMessage"), each
// with "kNetProgramName", "kNetProgramVersion", "kMsgRemotePort" and "kMsgRemoteIPAddr". The first
// is for the address the peer is reached at (the first listed address; else the host token when
// it is an address; else the datagram's sender) and carries name and version as string objects
// and the host token as "Sender"; one further message, with name and version as plain text,
// follows for every other listed address.
[[nodiscard]] std::vector<IPtr<FMessage>> presenceMessages(
    const PresenceAnnouncement& announcement, const std::string& sender);

// Whether the announcement is this machine's own: it lists one of the machine's addresses, or,
// listing none, came from a loopback or own address.
[[nodiscard]] bool isOwnAnnouncement(
    const PresenceAnnouncement& announcement, const std::string& sender, const std::vector<std::string>& ownAddresses);

} // namespace Net::detail
