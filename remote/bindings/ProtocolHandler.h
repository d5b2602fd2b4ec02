#pragma once

#include "core/base/IPtr.h"
#include "objects/CmObject.h"
#include "remote/dispatch/DispatchResult.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class FStream;

namespace Remote {

class Connection;
class ConnectionDescription;
class IStreamServerListener;
class Object;
class ProtocolPort;

// A few named 8-bit texts: what a binding learns of a peer ("name", "uniqueID", "address") and
// what the node manager tells its binding of this node ("name", "uniqueID").
//
// Threads: any; each operation takes the lock.
class TextAttributes {
public:
    static constexpr const char* kName = "name";
    static constexpr const char* kUniqueID = "uniqueID";
    static constexpr const char* kAddress = "address";

    void set(const char* name, std::string value);
    // The value; empty when absent.
    [[nodiscard]] std::string get(const char* name) const;
    [[nodiscard]] bool has(const char* name) const;

private:
    mutable std::mutex m_lock;
    std::map<std::string, std::string> m_values;
};

// The node manager as its binding sees it.
class IProtocolListener {
public:
    // This node's "name" and "uniqueID" (32 upper-case hexadecimal digits), borrowed.
    [[nodiscard]] virtual const TextAttributes& getAttributes() const = 0;
    // Reads one call record from the request stream, runs it and writes the reply record (nothing
    // for a one-way call) into the reply stream. peerHost is the numeric address of the connection
    // the record came on: the sender the record names must be a connected node at that address.
    // kDispatchOk, or the failure; runs on the thread that received the record.
    [[nodiscard]] virtual DispatchResult handleCall(FStream& request, FStream& reply, const char* peerHost) = 0;
    // A peer can be reached through the port (the listener keeps its own reference). Main thread.
    virtual void portOpened(ProtocolPort* port) = 0;
    // The peer of the port is gone. Main thread.
    virtual void portClosed(ProtocolPort* port) = 0;

protected:
    ~IProtocolListener() = default;
};

// One peer as a binding reaches it: its attributes and the way a call record goes there.
class ProtocolPort : public CmObject {
    DECLARE_CMOBJECT_CLASS(ProtocolPort, CmObject, "ProtocolPort")

    [[nodiscard]] TextAttributes& getAttributes() { return m_attributes; }
    [[nodiscard]] const TextAttributes& getAttributes() const { return m_attributes; }

    // Sends the call record the request stream holds (from its start) and, when a reply is wanted,
    // fills the reply stream with the reply record and rewinds it. timeoutMs bounds every wait of
    // the exchange (connect, write, read); 0 or less: the port's own bound. kDispatchOk, or the
    // failure; a port without a peer answers kDispatchNoObject.
    [[nodiscard]] virtual DispatchResult send(
        FStream& request, FStream& reply, bool replyWanted, std::int32_t timeoutMs);
    // Cuts the connection now, so that a call blocked on it returns; a later send connects again.
    virtual void close() { }

private:
    TextAttributes m_attributes;
};

// The transport end of the node manager: publishes this node, finds peers (a port each), and
// hands every incoming call record to its listener. The node manager makes exactly one (create),
// starts it and stops it at shutdown. This base keeps its listener and nothing else.
//
// Threads: start and stop on the main thread; the listener is read from any thread.
class ProtocolHandler : public CmObject {
    DECLARE_CMOBJECT_CLASS(ProtocolHandler, CmObject, "ProtocolHandler")

    static constexpr std::int32_t kNotImplemented = 3;

    // The binding of the class-registry name: a new HttpBinding for null or an empty name; null for
    // an unknown class, one without a create function, or one that is no ProtocolHandler.
    [[nodiscard]] static IPtr<ProtocolHandler> create(const char* className);

    // Sets up the transport and keeps the listener (borrowed, it outlives the binding) when that
    // succeeded. The base only keeps it.
    [[nodiscard]] virtual bool start(IProtocolListener* listener);
    // Tears the transport down (the listener hears portClosed for each port still held), then
    // forgets the listener.
    virtual void stop();
    // Abandons the call now running on the port: its connection is cut, so the call returns.
    virtual void abortCall(ProtocolPort* port);
    // TCP stream pairs (see NetworkProtocolHandler); this base offers none: kNotImplemented, and
    // no connection.
    [[nodiscard]] virtual std::int32_t startStreamServer(IStreamServerListener* /*listener*/)
    {
        return kNotImplemented;
    }
    virtual void stopStreamServer(IStreamServerListener* /*listener*/) { }
    [[nodiscard]] virtual IPtr<Connection> openConnection(Object* object, ConnectionDescription* description);

    [[nodiscard]] IProtocolListener* getListener() const { return m_listener.load(); }
    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    void setListener(IProtocolListener* listener) { m_listener.store(listener); }

private:
    std::atomic<IProtocolListener*> m_listener { nullptr };
};

} // namespace Remote
