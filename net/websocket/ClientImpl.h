#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "core/threads/FLock.h"
#include "files/streams/FStream.h"
#include "net/websocket/Client.h"
#include "net/websocket/Listener.h"
#include "net/websocket/ProtocolHandler.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace HTTP::WebSocket {

// One accepted (or about to be accepted) WebSocket connection.
class ClientImpl : public FObject, public Client {
    DECLARE_FOBJECT_CLASS(ClientImpl, FObject, "ClientImpl")
    DECLARE_FOBJECT_REFCOUNT(FObject)

public:
    // How long the close frame may wait for the peer to take it.
    static constexpr std::int32_t kCloseFrameTimeoutMs = 250;

    ClientImpl(FStream* stream, ProtocolHandler* protocolHandler, const char* path, const char* protocol,
        const char* extensions);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    [[nodiscard]] const char* getPeerAddress() const override;
    [[nodiscard]] std::uint16_t getPeerPort() const override;
    [[nodiscard]] const char* getPath() const override { return m_path.c_str(); }
    [[nodiscard]] const char* getProtocol() const override { return m_protocol.c_str(); }
    [[nodiscard]] const char* getExtensions() const override { return m_extensions.c_str(); }
    std::int32_t sendText(const char* text) override;
    std::int32_t sendData(const void* data, std::int32_t length) override;
    // Sends the close frame; while a send is under way it ends the connection instead, so that
    // close never waits behind a peer that does not read.
    std::int32_t close() override;
    [[nodiscard]] IPtr<FUnknown> getAttribute(const char* name) const override;
    std::int32_t setAttribute(const char* name, FUnknown* object) override;

    // The lock every frame of this connection is written under. The input thread only tries it:
    // a sender blocked on a slow peer must not stall every other connection's input.
    [[nodiscard]] FLock& getSendLock() const { return m_lock; }
    void setListener(Listener* listener) { m_listener = listener; }
    [[nodiscard]] Listener* getListener() const { return m_listener.get(); }
    [[nodiscard]] ProtocolHandler* getProtocolHandler() const { return m_protocolHandler.get(); }
    [[nodiscard]] FStream* getStream() const { return m_stream.get(); }
    void markClosed();
    // Once closed, by close() or by the end of its input, the client sends and reads no more.
    [[nodiscard]] bool isClosed() const { return m_closed; }

private:
    // Marks the client closed when a send ran out of time. The result passes through.
    std::int32_t afterSend(std::int32_t result);
    void disconnectStream();

    IPtr<ProtocolHandler> m_protocolHandler;
    IPtr<Listener> m_listener;
    IPtr<FStream> m_stream;
    std::string m_path;
    std::string m_protocol;
    std::string m_extensions;
    // Looked up by the name as given, without a copy of it (the input thread asks on every read).
    std::map<std::string, IPtr<FUnknown>, std::less<>> m_attributes;
    mutable std::string m_peerAddress;
    // Frames go out under m_lock; the attributes have their own lock, so that the input thread
    // never waits for a sender.
    mutable FLock m_lock;
    mutable std::mutex m_attributesLock;
    std::atomic<bool> m_closed = false;
};

} // namespace HTTP::WebSocket
