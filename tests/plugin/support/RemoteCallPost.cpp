/*
 * Wraps a binary call record in an HTTP POST, and sends a finished request through a raw client to
 * collect the response text.
 */
#include "tests/plugin/support/RemoteCallPost.h"

#include "files/streams/FMemoryStream.h"
#include "remote/binary/BinaryCallRecord.h"
#include "tests/net/support/RawClient.h"

#include <gtest/gtest.h>

#include <chrono>

namespace PluginTest {

std::string remoteCallPost(const FUID& sender, const Remote::Reference& target, Remote::DispatchMessage& message)
{
    FMemoryStream stream;
    EXPECT_TRUE(Remote::BinaryCallRecord::writeCall(stream, sender, target, message));
    // The size is passed explicitly, so zero bytes in the record do not cut the body short.
    const std::string body(reinterpret_cast<const char*>(stream.getData()), static_cast<std::size_t>(stream.getSize()));
    return "POST RemoteCall HTTP/1.1\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
}

std::string httpExchange(const char* source, std::uint16_t port, const std::string& request)
{
    NetTestSupport::RawClient client(port, source);
    std::string response;
    if (client.isConnected() && client.send(request)) {
        client.endSending();
        // Whether the close came in time is dropped, so callers judge by the response text alone.
        static_cast<void>(client.closedWithin(std::chrono::seconds(5), &response));
    }
    return response;
}

} // namespace PluginTest
