/*
 * Writes the text of presence datagrams, parses received ones and turns the result into messages.
 * parsePresence trims the datagram, takes the prefix off, splits the rest at single spaces and
 * reads the fields by position. Its announcement then feeds isOwnAnnouncement and
 * presenceMessages, which both fall back on the sender's address when the text lists none. The
 * functions keep no state between calls.
 */
#include "net/messenger/detail/PresenceText.h"

#include "objects/CmString.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

namespace Net::detail {

namespace {

constexpr std::string_view kNoAddress = "unknown";
constexpr std::string_view kWhiteSpace = " \t\r\n\f\v";
// Tokens 0 to 3 are name, version, port and host; the addresses start here.
constexpr std::size_t kFirstAddressToken = 4;

std::string replaced(std::string_view text, char from, char to)
{
    std::string result(text);
    std::replace(result.begin(), result.end(), from, to);
    return result;
}

std::string_view trimmed(std::string_view text)
{
    // A datagram carries its terminating zero; it goes with the white space.
    const auto isBlank
        = [](char character) { return character == '\0' || kWhiteSpace.find(character) != std::string_view::npos; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> tokensOf(std::string_view text)
{
    std::vector<std::string_view> tokens;
    for (std::size_t space = text.find(' '); space != std::string_view::npos; space = text.find(' ')) {
        tokens.push_back(text.substr(0, space));
        text.remove_prefix(space + 1);
    }
    tokens.push_back(text);
    return tokens;
}

bool equalIgnoringCase(std::string_view first, std::string_view second)
{
    // Texts of different length are unequal, as both ends are given. The casts keep bytes above
    // 127 from reaching tolower as negative values, which is undefined.
    return std::equal(first.begin(), first.end(), second.begin(), second.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

bool isIPv4Address(const std::string& text)
{
    // inet_pton takes the full dotted form only, so names and short forms such as "10.1" fail.
    in_addr address {};
    return ::inet_pton(AF_INET, text.c_str(), &address) == 1;
}

bool isOwnAddress(const std::string& address, const std::vector<std::string>& ownAddresses)
{
    return std::find(ownAddresses.begin(), ownAddresses.end(), address) != ownAddresses.end();
}

IPtr<FMessage> presenceMessage(const PresenceAnnouncement& announcement, const std::string& address, bool first)
{
    auto message = makeObject<FMessage>(
        announcement.kind == PresenceAnnouncement::Kind::Available ? "kNetAvailableMessage" : "kNetByeByeMessage");
    const auto text = [](const std::string& value) { return makeObject<CmString>(value.c_str()); };
    if (first) {
        message->setObject("kNetProgramName", text(announcement.programName).get(), Ownership::Share);
        message->setObject("kNetProgramVersion", text(announcement.programVersion).get(), Ownership::Share);
        message->setObject("Sender", text(announcement.host).get(), Ownership::Share);
    } else {
        message->setString("kNetProgramName", announcement.programName.c_str());
        message->setString("kNetProgramVersion", announcement.programVersion.c_str());
    }
    message->setInt("kMsgRemotePort", announcement.port);
    // The address is a string object in every message, unlike name and version, which are so in
    // the first one only.
    message->setObject("kMsgRemoteIPAddr", text(address).get(), Ownership::Share);
    return message;
}

std::string primaryAddressOf(const PresenceAnnouncement& announcement, const std::string& sender)
{
    if (!announcement.addresses.empty())
        return announcement.addresses.front();
    // A host token that is empty, "unknown" or a name cannot serve as an address, so the sender's
    // stands in.
    return isIPv4Address(announcement.host) ? announcement.host : sender;
}

} // namespace

std::string presenceBody(std::string_view programName, std::string_view programVersion, std::int32_t port,
    const std::vector<std::string>& addresses)
{
    // A space inside a name would shift all later fields, so "My App" goes out as "My_App".
    std::string body = replaced(programName, ' ', '_') + " " + replaced(programVersion, ' ', '_') + " "
        + std::to_string(static_cast<std::uint16_t>(port)) + " ";
    // The word fills the host position. Without it the trailing space would be trimmed on arrival,
    // leaving three tokens, and the parser would refuse the datagram.
    if (addresses.empty())
        body += kNoAddress;
    // This space follows the one after the port, which leaves the host token empty and puts the
    // first address at position 4.
    for (const std::string& address : addresses)
        body += " " + address;
    return body;
}

std::optional<PresenceAnnouncement> parsePresence(std::string_view datagram, std::string_view ownName)
{
    std::string_view text = trimmed(datagram);
    PresenceAnnouncement announcement;
    if (text.starts_with(kHelloPrefix)) {
        text.remove_prefix(kHelloPrefix.size());
    } else if (text.starts_with(kByePrefix)) {
        announcement.kind = PresenceAnnouncement::Kind::ByeBye;
        // The name must follow this prefix directly: a space between them would become an empty
        // first token and move every field by one.
        text.remove_prefix(kByePrefix.size());
    } else {
        return std::nullopt;
    }
    const std::vector<std::string_view> tokens = tokensOf(text);
    if (tokens.size() < kFirstAddressToken)
        return std::nullopt;
    announcement.host = tokens[3];
    // An empty own name switches this check off; otherwise an empty host token would match it.
    if (!ownName.empty() && equalIgnoringCase(ownName, announcement.host))
        return std::nullopt;
    const std::string_view port = tokens[2];
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), announcement.port);
    // The whole token must be digits in range: "7000x" stops before its end, and "0" and "65536"
    // are out of range. The 65535 that presenceBody writes for -1 is accepted.
    if (error != std::errc() || end != port.data() + port.size() || announcement.port <= 0
        || announcement.port > 0xFFFF)
        return std::nullopt;
    announcement.programName = replaced(tokens[0], '_', ' ');
    announcement.programVersion = replaced(tokens[1], '_', ' ');
    // Only address literals: a name from the network never starts a resolver query.
    for (auto token = tokens.begin() + kFirstAddressToken; token != tokens.end(); ++token)
        if (std::string address(*token); isIPv4Address(address))
            announcement.addresses.push_back(std::move(address));
    return announcement;
}

std::vector<IPtr<FMessage>> presenceMessages(const PresenceAnnouncement& announcement, const std::string& sender)
{
    const std::string primary = primaryAddressOf(announcement, sender);
    std::vector<IPtr<FMessage>> messages { presenceMessage(announcement, primary, true) };
    for (const std::string& address : announcement.addresses)
        if (address != primary)
            messages.push_back(presenceMessage(announcement, address, false));
    return messages;
}

bool isOwnAnnouncement(
    const PresenceAnnouncement& announcement, const std::string& sender, const std::vector<std::string>& ownAddresses)
{
    // One match is enough. Listed addresses decide alone, and the sender is not looked at.
    if (!announcement.addresses.empty())
        return std::any_of(announcement.addresses.begin(), announcement.addresses.end(),
            [&](const std::string& address) { return isOwnAddress(address, ownAddresses); });
    // The prefix covers the whole loopback range, not just 127.0.0.1.
    return sender.starts_with("127.") || isOwnAddress(sender, ownAddresses);
}

} // namespace Net::detail
