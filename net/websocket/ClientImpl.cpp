#include "net/websocket/ClientImpl.h"

#include "files/streams/FStream.h"
#include "net/streams/IPStream.h"
#include "net/streams/NStream.h"
#include "net/websocket/Listener.h"
#include "net/websocket/ProtocolHandler.h"

#include <algorithm>
#include <mutex>

namespace HTTP::WebSocket {

ClientImpl::ClientImpl(
    FStream* stream, ProtocolHandler* protocolHandler, const char* path, const char* protocol, const char* extensions)
    : m_protocolHandler(protocolHandler)
    , m_stream(stream)
    , m_path(path != nullptr ? path : "")
    , m_protocol(protocol != nullptr ? protocol : "")
    , m_extensions(extensions != nullptr ? extensions : "")
{ }

ResultCode ClientImpl::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<Client>(this, iid, object))
        return kResultOk;
    return FObject::queryInterface(iid, object);
}

const char* ClientImpl::getPeerAddress() const
{
    const auto connection = queryAs<IPStream>(static_cast<FObject*>(m_stream.get()));
    if (!connection)
        return nullptr;
    std::lock_guard lock(m_attributesLock);
    m_peerAddress.clear();
    // A dotted IPv4 address is ASCII.
    for (const char16_t* unit = connection->getRemoteAddress(); unit != nullptr && *unit != 0; ++unit)
        m_peerAddress += static_cast<char>(*unit);
    return m_peerAddress.c_str();
}

std::uint16_t ClientImpl::getPeerPort() const
{
    const auto connection = queryAs<IPStream>(static_cast<FObject*>(m_stream.get()));
    std::uint16_t port = 0;
    if (!connection || connection->getRemotePort(&port) != 0)
        return 0;
    return port;
}

std::int32_t ClientImpl::sendText(const char* text)
{
    std::lock_guard lock(m_lock);
    if (m_closed)
        return 1;
    return afterSend(m_protocolHandler->sendText(m_stream.get(), text, this));
}

std::int32_t ClientImpl::sendData(const void* data, std::int32_t length)
{
    std::lock_guard lock(m_lock);
    if (m_closed)
        return 1;
    return afterSend(m_protocolHandler->sendData(m_stream.get(), data, length, this));
}

std::int32_t ClientImpl::afterSend(std::int32_t result)
{
    // A frame the peer did not take within the send bound was cut short and the connection ended
    // (the input side then drops the client): nothing more goes out on it. A refused message
    // (bad text, no binary frames) leaves the connection as it was.
    if (result != 0) {
        const auto* connection = castObject<NStream>(static_cast<FObject*>(m_stream.get()));
        if (connection != nullptr && connection->hasTimedOut())
            m_closed = true;
    }
    return result;
}

void ClientImpl::disconnectStream()
{
    if (auto* connection = castObject<NStream>(static_cast<FObject*>(m_stream.get())))
        connection->disconnect();
}

std::int32_t ClientImpl::close()
{
    if (m_closed.exchange(true))
        return 0;
    if (!m_lock.tryLock()) {
        // A send is under way, perhaps to a peer that does not read: the connection ends first,
        // which ends that send, and no close frame can follow a frame cut short.
        disconnectStream();
        return 0;
    }
    std::lock_guard lock(m_lock, std::adopt_lock);
    // The close frame is a courtesy: a peer that does not take it soon is not waited for.
    auto* connection = castObject<NStream>(static_cast<FObject*>(m_stream.get()));
    const std::int32_t sendTimeoutMs = connection != nullptr ? connection->getWriteTimeoutMs() : 0;
    if (connection != nullptr)
        connection->setWriteTimeoutMs(std::min(sendTimeoutMs, kCloseFrameTimeoutMs));
    const std::int32_t result = m_protocolHandler->close(m_stream.get(), this);
    if (connection != nullptr)
        connection->setWriteTimeoutMs(sendTimeoutMs);
    return result;
}

void ClientImpl::markClosed()
{
    m_closed = true;
}

IPtr<FUnknown> ClientImpl::getAttribute(const char* name) const
{
    std::lock_guard lock(m_attributesLock);
    const auto found = m_attributes.find(std::string_view(name != nullptr ? name : ""));
    return found != m_attributes.end() ? found->second : IPtr<FUnknown>();
}

std::int32_t ClientImpl::setAttribute(const char* name, FUnknown* object)
{
    std::lock_guard lock(m_attributesLock);
    const std::string key = name != nullptr ? name : "";
    if (object == nullptr)
        return m_attributes.erase(key) == 1 ? 0 : 1;
    const auto [entry, made] = m_attributes.insert_or_assign(key, IPtr<FUnknown>(object));
    return made ? 0 : 1;
}

} // namespace HTTP::WebSocket
