#include "tests/plugin/support/RemoteCallPost.h"

#include "files/streams/FMemoryStream.h"
#include "remote/binary/BinaryCallRecord.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace PluginTest {

std::string remoteCallPost(const FUID& sender, const Remote::Reference& target, Remote::DispatchMessage& message)
{
    FMemoryStream stream;
    EXPECT_TRUE(Remote::BinaryCallRecord::writeCall(stream, sender, target, message));
    const std::string body(reinterpret_cast<const char*>(stream.getData()), static_cast<std::size_t>(stream.getSize()));
    return "POST RemoteCall HTTP/1.1\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
}

std::string httpExchange(const char* source, std::uint16_t port, const std::string& request)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return {};
    sockaddr_in from {};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    std::string response;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0
        && ::connect(socket, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0
        && ::send(socket, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        ::shutdown(socket, SHUT_WR);
        char buffer[4096];
        pollfd input { socket, POLLIN, 0 };
        while (::poll(&input, 1, 5000) > 0) {
            const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            response.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(socket);
    return response;
}

} // namespace PluginTest
