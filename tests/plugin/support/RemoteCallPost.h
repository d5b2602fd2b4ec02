#pragma once

#include "core/base/FUID.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/objects/Reference.h"

#include <cstdint>
#include <string>

namespace PluginTest {

// The binary call record of the sender to the target, as the request the HTTP binding takes
// ("POST RemoteCall", the connection closed after the answer).
[[nodiscard]] std::string remoteCallPost(
    const FUID& sender, const Remote::Reference& target, Remote::DispatchMessage& message);

// Sends the request from the source address (a loopback address of the test's choice) to the
// server's port on 127.0.0.1: the whole response, or empty when it could not be sent.
[[nodiscard]] std::string httpExchange(const char* source, std::uint16_t port, const std::string& request);

} // namespace PluginTest
