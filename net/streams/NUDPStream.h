#pragma once

#include "net/streams/NStream.h"

// A connected UDP socket as a stream: one datagram per read and per write. The class registry
// makes an unopened one by the name "NUDPStream".
class NUDPStream : public NStream {
    DECLARE_CMOBJECT_CLASS(NUDPStream, NStream, "NUDPStream")

    NUDPStream() = default;

    // A fresh datagram socket whose peer is the host and port; false when it cannot be made or
    // the host does not resolve.
    [[nodiscard]] bool open(const char* host, std::uint16_t port, std::int32_t protocol) override;
    [[nodiscard]] std::int32_t read(void* buffer, std::int32_t length) override;

    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    NUDPStream(const NUDPStream& other) = default;
};
