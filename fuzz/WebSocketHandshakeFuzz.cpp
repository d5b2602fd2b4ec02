// Feeds arbitrary handshake fields to what the WebSocket request handler computes from a client's
// opening handshake: the version-13 accept key, the draft-76 key numbers and the answer over the
// 8 body bytes, the offered sub-protocols and the Origin check. Whatever the bytes say, nothing
// reads outside them, an accept key is 28 base64 characters, an offered protocol is a trimmed,
// non-empty piece without a comma, and an origin is this server's only in its one plain form.

#include "FuzzSupport.h"

#include "net/websocket/detail/HandshakeChecks.h"
#include "net/websocket/detail/HandshakeKeys.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

using FuzzSupport::check;

namespace {

// Cuts the input into pieces at NUL bytes: the fields of one handshake.
std::string_view nextField(std::string_view& rest)
{
    const std::size_t end = rest.find('\0');
    const std::string_view field = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return field;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string_view key = nextField(rest);
    const std::string_view key1 = nextField(rest);
    const std::string_view key2 = nextField(rest);
    const std::string_view protocols = nextField(rest);
    const std::string_view origin = nextField(rest);

    const std::string accept = Net::detail::webSocketAcceptKey(key);
    check(accept.empty() || (accept.size() == 28 && accept.back() == '='));

    const std::uint32_t number1 = Net::detail::draft76KeyNumber(key1);
    const std::uint32_t number2 = Net::detail::draft76KeyNumber(key2);
    std::array<std::uint8_t, 8> body {};
    if (!rest.empty())
        std::memcpy(body.data(), rest.data(), std::min(rest.size(), body.size()));
    const auto answer = Net::detail::draft76Answer(number1, number2, body);
    check(answer.size() == 16);

    for (const std::string& protocol : Net::detail::offeredProtocols(protocols)) {
        check(!protocol.empty() && protocol.find(',') == std::string::npos);
        check(protocol.front() != ' ' && protocol.front() != '\t' && protocol.back() != ' ' && protocol.back() != '\t');
    }

    Net::detail::OwnOrigin own;
    own.port = 8080;
    own.hosts = { "localhost", "host.local", "192.168.1.2" };
    if (Net::detail::isOwnOrigin(origin, own)) {
        check(origin.size() > 7 && origin.find_first_of("/?#@[", 7) == std::string_view::npos);
        check(origin.ends_with(":8080"));
    }
    return 0;
}
