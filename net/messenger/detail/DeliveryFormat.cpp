/*
 * Turns a delivery into bytes and back, and collects such bytes from a socket. writeDelivery and
 * readDelivery run through the same kind of archive and streamer, so both must keep the order
 * name, reserved word, message. receiveWhole parses nothing: it gathers the content up to the
 * peer's end, the complete buffer that readDelivery needs.
 */
#include "net/messenger/detail/DeliveryFormat.h"

#include "core/streaming/FStreamer.h"
#include "files/archives/FSimpleArchive.h"
#include "files/streams/FMemoryStream.h"
#include "net/sockets/NSocket.h"
#include "objects/StringRecord.h"

#include <algorithm>
#include <chrono>

namespace Net::detail {

namespace {

constexpr std::int32_t kReserved = 0;
constexpr std::size_t kReceiveChunkBytes = 16 * 1024;

// The delivery's bytes in place (neither copied nor freed), noting whether a read ever came up
// short: a value cut off at the end is skipped by the attribute reader, so only this tells a
// truncated message from a whole one.
class DeliveryBytes : public FMemoryStream {
public:
    // The base class wants a mutable pointer, hence the cast. The vector must outlive the stream
    // and keep its size meanwhile.
    explicit DeliveryBytes(const std::vector<char>& bytes)
        : FMemoryStream(const_cast<char*>(bytes.data()), static_cast<std::int32_t>(bytes.size()))
    { }
    std::int64_t readRaw(void* buffer, std::int32_t count) override
    {
        const std::int64_t read = FMemoryStream::readRaw(buffer, count);
        // Once set it stays set, so a later full read cannot hide an earlier short one.
        m_cutShort = m_cutShort || read < count;
        return read;
    }
    [[nodiscard]] bool wasCutShort() const { return m_cutShort; }

private:
    bool m_cutShort = false;
};

} // namespace

bool writeDelivery(FStream& stream, const std::string& receiverName, const FMessage& message)
{
    FSimpleArchive archive(stream, FArchive::kWriting);
    FStreamer& streamer = archive.getStreamer();
    return writeText(streamer, receiverName.c_str(), static_cast<std::int32_t>(receiverName.size()))
        && streamer.writeInt32(kReserved) && message.writeTo(archive);
}

IPtr<FMessage> readDelivery(const std::vector<char>& bytes, std::string& receiverName)
{
    DeliveryBytes stream(bytes);
    FSimpleArchive archive(stream, FArchive::kReading, { "CmString" });
    FStreamer& streamer = archive.getStreamer();
    String name;
    std::int32_t reserved = -1;
    if (!readString(name, streamer) || !streamer.readInt32(reserved) || reserved != kReserved)
        return {};
    auto message = makeObject<FMessage>();
    if (!message->readFrom(archive) || archive.getStatus() == FArchive::kStreamFailure || stream.wasCutShort())
        return {};
    // The caller's string is written only once the whole message is accepted; a null text becomes
    // an empty name.
    const char* text = name.text8();
    receiverName = text ? text : "";
    return message;
}

bool receiveWhole(NSocket& socket, std::vector<char>& bytes, std::size_t maxBytes, std::int32_t timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    // One deadline covers all passes: with 5000 ms, data arriving after 3000 ms leaves the next
    // wait at most 2000, so a slow trickle cannot prolong the call.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bytes.clear();
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || !socket.waitReady(NSocket::WaitKind::Readable, static_cast<std::int32_t>(left))
            || socket.isClosed())
            return false;
        // One byte beyond the limit is asked for, to tell a full buffer from an excess. With
        // maxBytes 100 and 100 bytes held, room is 1: receiving 0 is the peer's end and succeeds,
        // receiving 1 makes 101 and fails.
        const std::size_t room = std::min(kReceiveChunkBytes, maxBytes + 1 - bytes.size());
        const std::size_t before = bytes.size();
        bytes.resize(before + room);
        const std::int64_t received = socket.receive(bytes.data() + before, static_cast<std::int32_t>(room));
        // Cuts the unused room off again; a negative result leaves just the earlier bytes.
        bytes.resize(before + static_cast<std::size_t>(std::max<std::int64_t>(received, 0)));
        if (received == 0)
            return true;
        if (received < 0 || bytes.size() > maxBytes)
            return false;
    }
}

} // namespace Net::detail
