// Feeds arbitrary bytes to the WebSocket frame readers, as a peer sends them. Whatever the bytes
// say, reading them in pieces gives what reading them at once gives, and every message handed on is
// UTF-8 within the size cap and ends in its zero byte.

#include "net/websocket/detail/Draft76Decoder.h"
#include "net/websocket/detail/FrameDecoder.h"
#include "net/websocket/detail/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct RecordingSink : Net::detail::FrameSink {
    void textMessage(Buffer& payloadAndZero) override
    {
        const std::uint32_t size = payloadAndZero.fillSize();
        if (size == 0 || payloadAndZero.data()[size - 1] != 0 || size - 1 > Net::detail::FrameDecoder::kMaxMessageBytes)
            std::abort();
        messages.emplace_back(reinterpret_cast<const char*>(payloadAndZero.data()), size);
    }
    void ping(const std::uint8_t* payload, std::size_t size) override
    {
        if (size > 125)
            std::abort();
        pings.emplace_back(reinterpret_cast<const char*>(payload), size);
    }
    std::vector<std::string> messages;
    std::vector<std::string> pings;
};

template <typename Decoder, typename Result>
Result feedInPieces(
    Decoder& decoder, const std::uint8_t* data, std::size_t size, std::size_t step, RecordingSink& sink, Result more)
{
    Result result = more;
    for (std::size_t at = 0; at < size && result == more; at += step)
        result = decoder.feed(data + at, std::min(step, size - at), sink);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the piece size; the rest is the peer's bytes.
    const std::size_t step = 1 + data[0] % 7;
    ++data;
    --size;

    {
        using Net::detail::DecodeResult;
        Net::detail::FrameDecoder whole;
        Net::detail::FrameDecoder pieces;
        RecordingSink atOnce;
        RecordingSink inPieces;
        const auto first = feedInPieces(whole, data, size, size + 1, atOnce, DecodeResult::More);
        const auto second = feedInPieces(pieces, data, size, step, inPieces, DecodeResult::More);
        if (first != second || atOnce.messages != inPieces.messages || atOnce.pings != inPieces.pings)
            std::abort();
        for (const std::string& message : atOnce.messages)
            if (!Net::detail::isValidUtf8(reinterpret_cast<const std::uint8_t*>(message.data()), message.size() - 1))
                std::abort();
    }
    {
        Net::detail::Draft76Decoder decoder;
        RecordingSink sink; // checks every message as it comes
        static_cast<void>(decoder.feed(data, size, sink));
    }
    return 0;
}
