/*
 * Runs version 13 of the WebSocket protocol on a stream: answers the upgrade, decodes what arrives
 * and writes frames. read pulls bytes in chunks through the connection's decoder; whole texts
 * reach the listener through ReaderSink, while pings and closes are answered by writeFromReader.
 * Senders already hold the client's send lock when they get here, but the input thread has to win
 * it first, and a pong that fails to is parked in the connection state. sendText, sendData and
 * close write that parked pong before their own frame. All output ends in writeFrame.
 */
#include "net/websocket/HYBI_17.h"

#include "files/streams/FStream.h"
#include "net/http/IHeader.h"
#include "net/http/IRequest.h"
#include "net/http/IResponse.h"
#include "net/websocket/ClientImpl.h"
#include "net/websocket/HYBI_17_Message.h"
#include "net/websocket/HYBI_ConnectionState.h"
#include "net/websocket/Listener.h"
#include "net/websocket/detail/HandshakeKeys.h"
#include "net/websocket/detail/ReadScratch.h"
#include "net/websocket/detail/Utf8.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace HTTP::WebSocket {

namespace {

using Net::detail::DecodeResult;
using Net::detail::Opcode;

// Frames up to this size go out in one write, so a small message is one TCP segment.
constexpr std::uint64_t kSingleWriteBytes = 64 * 1024;
// Frames up to this size, header included, are put together without an allocation.
constexpr std::size_t kStackFrameBytes = 4096;
// The largest length that still fits the signed 32-bit count of writeRaw.
constexpr std::uint64_t kMaxFrameBytes = 0x7FFFFFFF;

// An empty result means a null client or a connection without reader state yet; read then creates
// the state, the others do without it.
IPtr<HYBI_ConnectionState> findState(Client* client)
{
    if (client == nullptr)
        return {};
    return IPtr<HYBI_ConnectionState>(
        castObject<HYBI_ConnectionState>(client->getAttribute(HYBI_ConnectionState::kAttributeName).get()));
}

// The code goes out high byte first: 1000 is 0x03E8 and becomes 03 E8.
std::array<std::uint8_t, 2> closePayload(std::uint16_t code)
{
    return { static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code & 0xFF) };
}

// Delivers decoded messages to the listener and answers pings.
class ReaderSink : public Net::detail::FrameSink {
public:
    ReaderSink(std::function<void(const std::uint8_t*, std::size_t)> answerPing, Client* client, Listener* listener)
        : m_answerPing(std::move(answerPing))
        , m_client(client)
        , m_listener(listener)
    { }

    void textMessage(Buffer& payloadAndZero) override
    {
        // The local pointer holds the message during the callback and lets go of it afterwards.
        auto message = makeObject<HYBI_17_Message>(m_client, payloadAndZero);
        m_listener->messageReceived(message.get());
    }

    void ping(const std::uint8_t* payload, std::size_t size) override { m_answerPing(payload, size); }

private:
    std::function<void(const std::uint8_t*, std::size_t)> m_answerPing;
    Client* m_client;
    Listener* m_listener;
};

} // namespace

namespace {

// The peer calls a close clean only once our close frame answers its own, so a send in progress
// (usually a moment) is waited for that long before the answer is dropped; the input thread serves
// every other connection meanwhile, so a peer that has stopped reading cannot hold it longer.
constexpr std::chrono::milliseconds kCloseAnswerWait { 50 };

// Polls about once a millisecond. A wait of zero means a single try without any sleep, since the
// deadline has passed by the first check. On true the caller owns the lock and must release it.
bool tryLockFor(FLock& lock, std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!lock.tryLock()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

ResultCode HYBI_17::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<ProtocolHandler>(this, iid, object))
        return kResultOk;
    return FObject::queryInterface(iid, object);
}

std::int32_t HYBI_17::handshake(IRequest* request, IResponse* response)
{
    if (request == nullptr || response == nullptr)
        return kMissing;
    const IHeader& fields = request->getHeader();
    const char* version = fields.getField("Sec-WebSocket-Version");
    // The version is compared as a whole string, so "13" is accepted but a list such as "13, 8" is
    // not.
    if (version == nullptr || std::strcmp(version, "13") != 0)
        return kNotMine;
    const char* key = fields.getField("Sec-WebSocket-Key");
    if (fields.getField("Host") == nullptr || fields.getField("Upgrade") == nullptr
        || fields.getField("Connection") == nullptr || key == nullptr || request->getStream() == nullptr)
        return kNotMine;
    const std::string accept = Net::detail::webSocketAcceptKey(key);
    if (accept.empty())
        return kNotMine;
    response->setVersion("HTTP/1.1");
    response->setStatus(101);
    response->setReason("WebSocket Protocol Handshake");
    IHeader& answer = response->getHeader();
    // Fixed names and checked or computed values: these cannot be refused.
    static_cast<void>(answer.setField("Upgrade", "websocket"));
    static_cast<void>(answer.setField("Connection", "Upgrade"));
    static_cast<void>(answer.setField("Sec-WebSocket-Accept", accept.c_str()));
    // A failed send is reported like a foreign version, so kOk always means that the 101 went out.
    return response->send() == IResponse::kOk ? kOk : kNotMine;
}

std::int32_t HYBI_17::read(FStream* stream, std::int32_t count, Client* client, Listener* listener)
{
    if (stream == nullptr || client == nullptr || listener == nullptr)
        return kMissing;
    if (const auto* connection = castObject<ClientImpl>(client); connection != nullptr && connection->isClosed())
        return 1;
    auto state = findState(client);
    if (!state) {
        state = makeObject<HYBI_ConnectionState>();
        static_cast<void>(client->setAttribute(HYBI_ConnectionState::kAttributeName, state.get())); // a new entry
    }
    // Set by close or by an earlier closing frame; what arrives after that is left unread.
    if (state->decoder.isClosed())
        return 1;
    // The answer's lambda holds one pointer, so that it fits in the function object without an
    // allocation on every read.
    const auto answerPing = [&](const std::uint8_t* payload, std::size_t size) {
        writeFromReader(stream, client, *state, Opcode::Pong, payload, size);
    };
    // Both lambdas refer to locals of this call, so the sink must not outlive it.
    ReaderSink sink(
        [&answerPing](const std::uint8_t* payload, std::size_t size) { answerPing(payload, size); }, client, listener);
    Net::detail::ReadScratch scratch(Net::detail::ReadScratch::kKeptBytes);
    // The decoder keeps its place between chunks, so a frame may span several of them or several
    // reads. With a count of zero the loop is skipped and the connection goes on.
    while (count > 0) {
        const auto chunk
            = static_cast<std::int32_t>(std::min<std::size_t>(static_cast<std::size_t>(count), scratch.size()));
        if (stream->readRaw(scratch.data(), chunk) != chunk)
            return kShortRead;
        count -= chunk;
        switch (state->decoder.feed(scratch.data(), static_cast<std::size_t>(chunk), sink)) {
        case DecodeResult::More:
            break;
        case DecodeResult::PeerClosed:
            // The answer carries the connection's own code, 1000 unless it was changed, and not
            // the one the peer sent. The temporary array lives until the call returns, so the
            // pointer into it stays valid.
            writeFromReader(stream, client, *state, Opcode::Close, closePayload(state->closeCode).data(), 2);
            return 1;
        case DecodeResult::InvalidUtf8:
            // The code is stored as well as sent, so a later close on this connection repeats 1003
            // instead of 1000.
            state->closeCode = kUnsupportedData;
            writeFromReader(stream, client, *state, Opcode::Close, closePayload(state->closeCode).data(), 2);
            return 1;
        case DecodeResult::TooLarge:
            state->closeCode = kMessageTooBig;
            writeFromReader(stream, client, *state, Opcode::Close, closePayload(state->closeCode).data(), 2);
            return 1;
        case DecodeResult::ProtocolError:
        // These two end the connection without a close frame.
        case DecodeResult::Closed:
            return 1;
        }
    }
    return 0;
}

void HYBI_17::writeFromReader(FStream* stream, Client* client, HYBI_ConnectionState& state, Opcode opcode,
    const std::uint8_t* payload, std::size_t length)
{
    auto* connection = castObject<ClientImpl>(client);
    // Without a ClientImpl there is no send lock to take, so the frame is written directly.
    if (connection == nullptr) {
        static_cast<void>(writeFrame(stream, opcode, payload, length)); // the connection's end reports failures
        return;
    }
    FLock& sendLock = connection->getSendLock();
    // A pong gets one try and no wait, because it can be parked; a close answer has no later
    // sender to rely on and may wait 50 ms.
    if (!tryLockFor(sendLock, opcode == Opcode::Close ? kCloseAnswerWait : std::chrono::milliseconds(0))) {
        if (opcode == Opcode::Pong)
            state.setPendingPong(payload, length);
        return;
    }
    // tryLockFor has already taken the lock; adopt_lock only hands over its release, and locking
    // again here would be a second acquisition.
    std::lock_guard lock(sendLock, std::adopt_lock);
    static_cast<void>(writeFrame(stream, opcode, payload, length)); // the connection's end reports failures
}

// Runs under the send lock its callers' caller holds. Taking the pong also clears it, so it is
// written at most once, even if that write fails.
void HYBI_17::writePendingPong(FStream* stream, Client* client)
{
    const auto state = findState(client);
    if (!state)
        return;
    if (const auto pong = state->takePendingPong())
        static_cast<void>(
            writeFrame(stream, Opcode::Pong, pong->data(), pong->size())); // the frame after it reports failures
}

std::int32_t HYBI_17::sendText(FStream* stream, const char* text, Client* client)
{
    if (text == nullptr)
        return kMissing;
    // Counting stops at 2^31 bytes, one more than writeFrame accepts. A longer text is therefore
    // refused without being scanned to its end, there or by the UTF-8 check if the cut splits a
    // character.
    const std::size_t length = strnlen(text, kMaxFrameBytes + 1);
    if (!Net::detail::isValidUtf8(reinterpret_cast<const std::uint8_t*>(text), length))
        return kMissing;
    // Comes after the checks, so a refused text leaves the parked pong for the next sender.
    writePendingPong(stream, client);
    return writeFrame(stream, Opcode::Text, text, length);
}

std::int32_t HYBI_17::sendData(FStream* stream, const void* data, std::int32_t length, Client* client)
{
    if (data == nullptr || length < 0)
        return kMissing;
    writePendingPong(stream, client);
    return writeFrame(stream, Opcode::Binary, data, static_cast<std::uint64_t>(length));
}

std::int32_t HYBI_17::close(FStream* stream, Client* client)
{
    const auto state = findState(client);
    std::uint16_t code = HYBI_ConnectionState::kNormalClosure;
    if (state) {
        // From here on read returns at its closed check.
        state->decoder.close();
        code = state->closeCode;
    }
    // The pong has to go first, since no frame may follow a close frame.
    writePendingPong(stream, client);
    return writeFrame(stream, Opcode::Close, closePayload(code).data(), 2);
}

std::int32_t HYBI_17::writeFrame(FStream* stream, Opcode opcode, const void* payload, std::uint64_t length)
{
    if (stream == nullptr || (payload == nullptr && length > 0))
        return kMissing;
    // Checked before the casts below, which would otherwise lose the upper bits of the length.
    if (length > kMaxFrameBytes)
        return kTooLong;
    const Net::detail::FrameHeader header = Net::detail::encodeFrameHeader(opcode, length);
    const auto headerSize = static_cast<std::int32_t>(header.size);
    const auto payloadSize = static_cast<std::int32_t>(length);
    // The room set aside is the header array's full capacity, not its used size, so any header
    // fits. "Hello" takes a 2-byte header and leaves as 7 bytes.
    if (length <= kStackFrameBytes - header.bytes.size()) {
        // Most frames are small: assembled on the stack.
        std::array<std::uint8_t, kStackFrameBytes> frame;
        std::copy_n(header.bytes.begin(), header.size, frame.begin());
        // An empty payload may come with a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (length > 0)
            std::memcpy(frame.data() + header.size, payload, static_cast<std::size_t>(length));
        const auto size = static_cast<std::int32_t>(header.size + length);
        return stream->writeRaw(frame.data(), size) == size ? kOk : kWriteFailed;
    }
    if (length <= kSingleWriteBytes) {
        std::vector<std::uint8_t> frame(header.bytes.begin(), header.bytes.begin() + headerSize);
        const auto* bytes = static_cast<const std::uint8_t*>(payload);
        frame.insert(frame.end(), bytes, bytes + length);
        const auto size = static_cast<std::int32_t>(frame.size());
        return stream->writeRaw(frame.data(), size) == size ? kOk : kWriteFailed;
    }
    // Above 65536 payload bytes the copy is saved at the price of two writes. The send lock has to
    // cover both, or another frame could land between header and payload. A short header write
    // skips the payload.
    if (stream->writeRaw(header.bytes.data(), headerSize) != headerSize
        || stream->writeRaw(payload, payloadSize) != payloadSize)
        return kWriteFailed;
    return kOk;
}

} // namespace HTTP::WebSocket
