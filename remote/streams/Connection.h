#pragma once

#include "core/base/IPtr.h"
#include "objects/CmObject.h"

class NStream;

namespace Remote {

// A raw, long-lived byte channel to another node: one stream to write to and one to read from.
//
// Threads: after the hand-over its owner alone uses the streams; close may come from any thread
// and makes a blocked read or write return.
class Connection : public CmObject {
    DECLARE_CMOBJECT_CLASS(Connection, CmObject, "Connection")

    // Borrowed; null when the connection has none.
    [[nodiscard]] virtual NStream* getOutputStream() const = 0;
    [[nodiscard]] virtual NStream* getInputStream() const = 0;
    // Shuts both sockets down.
    virtual void close() = 0;
};

// A TCP stream pair. Holds a reference to each stream, released with the connection (which ends
// both sockets).
class NetworkConnection : public Connection {
    DECLARE_CMOBJECT_CLASS(NetworkConnection, Connection, "NetworkConnection")

    NetworkConnection() = default;
    // Switches TCP_NODELAY on for both streams.
    NetworkConnection(NStream* output, NStream* input);
    ~NetworkConnection() override;

    [[nodiscard]] NStream* getOutputStream() const override { return m_output.get(); }
    [[nodiscard]] NStream* getInputStream() const override { return m_input.get(); }
    void close() override;

    // A second connection over the same two streams.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    IPtr<NStream> m_output;
    IPtr<NStream> m_input;
};

} // namespace Remote
