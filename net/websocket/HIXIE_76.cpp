/*
 * Speaks the old two-key WebSocket protocol over a raw stream, from the handshake to the closing
 * bytes. Once the handshake is answered, read feeds incoming bytes to a decoder kept among the
 * client's attributes, and finished texts go through ReaderSink to the listener. Sending needs no
 * decoder: sendText writes one delimited frame and sendData refuses. close reaches the same
 * decoder as read, through findState, and closes it before the closing bytes go out. The handler
 * itself keeps nothing between calls, so connections cannot mix.
 */
#include "net/websocket/HIXIE_76.h"

#include "files/streams/FStream.h"
#include "net/http/IHeader.h"
#include "net/http/IRequest.h"
#include "net/http/IResponse.h"
#include "net/websocket/ClientImpl.h"
#include "net/websocket/HIXIE_76_ConnectionState.h"
#include "net/websocket/HIXIE_76_Message.h"
#include "net/websocket/Listener.h"
#include "net/websocket/detail/FrameDecoder.h"
#include "net/websocket/detail/HandshakeKeys.h"
#include "net/websocket/detail/ReadScratch.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace HTTP::WebSocket {

namespace {

// The temporary from getAttribute lives until the end of the full expression, so the state is
// still held while the returned pointer is built from it.
IPtr<HIXIE_76_ConnectionState> findState(Client* client)
{
    if (client == nullptr)
        return {};
    return IPtr<HIXIE_76_ConnectionState>(
        castObject<HIXIE_76_ConnectionState>(client->getAttribute(HIXIE_76_ConnectionState::kAttributeName).get()));
}

// Lives on the stack for one read, so its raw pointers need only outlast that call.
class ReaderSink : public Net::detail::FrameSink {
public:
    ReaderSink(Client* client, Listener* listener)
        : m_client(client)
        , m_listener(listener)
    { }

    void textMessage(Buffer& payloadAndZero) override
    {
        auto message = makeObject<HIXIE_76_Message>(m_client, payloadAndZero);
        m_listener->messageReceived(message.get());
    }

    // This protocol has no pings.
    void ping(const std::uint8_t*, std::size_t) override { }

private:
    Client* m_client;
    Listener* m_listener;
};

} // namespace

ResultCode HIXIE_76::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<ProtocolHandler>(this, iid, object))
        return kResultOk;
    return FObject::queryInterface(iid, object);
}

// The fields are checked before the key bytes are read, so a request that lacks one is turned away
// with its stream unread.
std::int32_t HIXIE_76::handshake(IRequest* request, IResponse* response)
{
    if (request == nullptr || response == nullptr)
        return kMissing;
    const IHeader& fields = request->getHeader();
    const char* key1 = fields.getField("Sec-WebSocket-Key1");
    const char* key2 = fields.getField("Sec-WebSocket-Key2");
    const char* origin = fields.getField("Origin");
    if (fields.getField("Connection") == nullptr || fields.getField("Upgrade") == nullptr || key1 == nullptr
        || key2 == nullptr || origin == nullptr || request->getStream() == nullptr)
        return kNotMine;
    std::array<std::uint8_t, 8> key3 {};
    // The third key is no header field but eight raw bytes behind the header; fewer than eight
    // fail the handshake.
    if (request->getStream()->readRaw(key3.data(), static_cast<std::int32_t>(key3.size()))
        != static_cast<std::int64_t>(key3.size()))
        return kNotMine;
    const std::uint32_t number1 = Net::detail::draft76KeyNumber(key1);
    const std::uint32_t number2 = Net::detail::draft76KeyNumber(key2);
    if (number1 == 0 || number2 == 0)
        return kNotMine;
    const auto answerBytes = Net::detail::draft76Answer(number1, number2, key3);

    const char* host = fields.getField("Host");
    // Scheme, Host value and path are simply joined; a missing Host adds nothing and does not fail
    // the handshake.
    const std::string location = std::string("ws://") + (host != nullptr ? host : "") + request->getPath();
    response->setVersion("HTTP/1.1");
    response->setStatus(101);
    response->setReason("WebSocket Protocol Handshake");
    IHeader& answer = response->getHeader();
    // Fixed names; the values came through the request's own field check.
    static_cast<void>(answer.setField("Upgrade", "WebSocket"));
    static_cast<void>(answer.setField("Connection", "Upgrade"));
    static_cast<void>(answer.setField("Sec-WebSocket-Origin", origin));
    static_cast<void>(answer.setField("Sec-WebSocket-Location", location.c_str()));
    // The header has to go out before the digest, which the peer expects right behind it.
    if (response->send() != IResponse::kOk)
        return kNotMine;
    static_cast<void>(response->getStream()->writeRaw(answerBytes.data(),
        static_cast<std::int32_t>(answerBytes.size()))); // a lost answer ends the connection on the peer's side
    return kOk;
}

std::int32_t HIXIE_76::read(FStream* stream, std::int32_t count, Client* client, Listener* listener)
{
    if (stream == nullptr || client == nullptr || listener == nullptr || count <= 0)
        return kMissing;
    // Only a ClientImpl has a closed flag to ask; another kind of client is read on.
    if (const auto* connection = castObject<ClientImpl>(client); connection != nullptr && connection->isClosed())
        return 1;
    // The first read creates the state and later reads find it again, so the decoder carries over
    // from one read to the next.
    auto state = findState(client);
    if (!state) {
        state = makeObject<HIXIE_76_ConnectionState>();
        static_cast<void>(client->setAttribute(HIXIE_76_ConnectionState::kAttributeName, state.get())); // a new entry
    }
    // A length-prefixed frame must arrive within one read, so the whole count is taken at once.
    Net::detail::ReadScratch scratch(static_cast<std::size_t>(count));
    if (stream->readRaw(scratch.data(), count) != count)
        return 1;
    ReaderSink sink(client, listener);
    const auto result = state->decoder.feed(scratch.data(), static_cast<std::size_t>(count), sink);
    // Only More keeps the connection; each other decoder result makes the caller end it.
    return result == Net::detail::Draft76Decoder::Result::More ? kOk : 1;
}

std::int32_t HIXIE_76::sendText(FStream* stream, const char* text, Client*)
{
    if (stream == nullptr || text == nullptr)
        return kMissing;
    // The text "Hi" becomes the four bytes 00 48 69 FF and goes out in one write. The end mark is
    // unambiguous because UTF-8 never contains 0xFF.
    const std::size_t length = std::strlen(text);
    std::string frame;
    frame.reserve(length + 2);
    // Appended as a char; as a string literal the zero would count as the terminator and add
    // nothing.
    frame += '\0';
    frame.append(text, length);
    frame += '\xFF';
    const auto size = static_cast<std::int64_t>(frame.size());
    // writeRaw takes a 32-bit count, so the two delimiters leave at most 2^31 - 3 bytes of text.
    if (size > 0x7FFFFFFF)
        return 1;
    return stream->writeRaw(frame.data(), static_cast<std::int32_t>(size)) == size ? kOk : 1;
}

std::int32_t HIXIE_76::sendData(FStream*, const void*, std::int32_t, Client*)
{
    return kNoBinary;
}

std::int32_t HIXIE_76::close(FStream* stream, Client* client)
{
    if (stream == nullptr)
        return kMissing;
    // There is no state for a null client or before the first read; the closing bytes go out all
    // the same.
    if (const auto state = findState(client))
        state->decoder.close();
    constexpr std::array<std::uint8_t, 2> kClosing { 0xFF, 0x00 };
    return stream->writeRaw(kClosing.data(), 2) == 2 ? kOk : 1;
}

} // namespace HTTP::WebSocket
