#pragma once

#include "net/streams/NStream.h"

// UDP broadcasts on one port: a sender writes each datagram to 255.255.255.255 at the port, a
// receiver reads the datagrams that arrive on the port on any interface, and records each one's
// sender. The sender's port is kept as the datagram carried it, in network byte order (peers
// compare it that way). A sender reads nothing, a receiver writes nothing.
//
// The class registry makes a sender by the name "NBroadcastStream".
class NBroadcastStream : public NStream {
    DECLARE_CMOBJECT_CLASS(NBroadcastStream, NStream, "NBroadcastStream")

    enum class Mode : std::int32_t { Sender = 0, Receiver = 1 };

    explicit NBroadcastStream(Mode mode = Mode::Sender);

    // A new UDP socket for the port: a sender switches broadcasting on, a receiver binds to the
    // port on every interface. False when either step fails.
    [[nodiscard]] bool openPort(std::uint16_t port);
    [[nodiscard]] Mode getMode() const { return m_mode; }
    [[nodiscard]] std::uint16_t getPort() const { return m_port; }
    // Where a sender's datagrams go: 255.255.255.255 unless set (an IPv4 address in host byte
    // order; a test points it at a loopback address).
    void setDestination(std::uint32_t ipHostOrder) { m_destination = ipHostOrder; }

    // Receiver: waits for the next datagram without limit (a shutdown ends the wait with 0) and
    // reads it, up to the buffer's length. Sender: 0.
    [[nodiscard]] std::int32_t read(void* buffer, std::int32_t length) override;
    // Sender: one datagram, what sendto answered. Receiver: 0.
    [[nodiscard]] std::int32_t write(const void* data, std::int32_t length) override;
    // Nothing to do: the socket goes with the stream or a shutdown. True.
    bool close() override { return true; }

    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    NBroadcastStream(const NBroadcastStream& other) = default;

private:
    Mode m_mode;
    std::uint16_t m_port = 0;
    std::uint32_t m_destination = 0xFFFFFFFF;
};
