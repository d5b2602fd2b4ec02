/*
 * Feeds hand-written byte sequences to a Draft76Decoder and checks the Result of the last feed
 * together with the messages that reached a recording sink. Each table row gets a new decoder and
 * sink, because a decoder carries a partly read frame from one feed to the next. A separate test
 * streams a text frame that has no end byte and expects the decoder to give up.
 */
#include "net/websocket/detail/Draft76Decoder.h"

#include "net/websocket/detail/FrameDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Net::detail::Draft76Decoder;
using Bytes = std::vector<std::uint8_t>;

struct RecordingSink : Net::detail::FrameSink {
    void textMessage(Buffer& payloadAndZero) override
    {
        // The size is passed along because the terminating zero is part of what the tests compare;
        // a string built from the pointer alone would stop before it.
        messages.emplace_back(reinterpret_cast<const char*>(payloadAndZero.data()), payloadAndZero.fillSize());
    }
    void ping(const std::uint8_t*, std::size_t) override { }
    std::vector<std::string> messages; // each with its terminating zero
};

TEST(Draft76Decoder, FramesAndTheirMessages)
{
    struct Case {
        const char* what;
        std::vector<Bytes> reads;
        Draft76Decoder::Result result;
        std::vector<std::string> messages;
    };
    const std::string hi("Hi", 3);
    // In a length frame each length byte carries seven bits, and its high bit says that another
    // follows: FF FF FF 7F announces 2^28 - 1 = 268435455 bytes.
    const Case cases[] = {
        { "text frame", { { 0x00, 0x48, 0x69, 0xFF } }, Draft76Decoder::Result::More, { hi } },
        { "text frame over three reads", { { 0x00 }, { 0x48, 0x69 }, { 0xFF } }, Draft76Decoder::Result::More, { hi } },
        { "two frames", { { 0x00, 0x41, 0xFF, 0x00, 0x42, 0xFF } }, Draft76Decoder::Result::More,
            { std::string("A", 2), std::string("B", 2) } },
        { "length frame", { { 0x80, 0x02, 0x41, 0x42 } }, Draft76Decoder::Result::More, { std::string("AB", 3) } },
        { "length frame cut short", { { 0x80, 0x05, 0x41, 0x42 } }, Draft76Decoder::Result::End, {} },
        { "closing bytes", { { 0xFF, 0x00 } }, Draft76Decoder::Result::End, {} },
        { "byte 0x41 between frames", { { 0x41 } }, Draft76Decoder::Result::End, {} },
        { "length above the limit", { { 0x88, 0xFF, 0xFF, 0xFF, 0x7F } }, Draft76Decoder::Result::End, {} },
    };
    for (const Case& c : cases) {
        Draft76Decoder decoder;
        RecordingSink sink;
        Draft76Decoder::Result result = Draft76Decoder::Result::More;
        for (const Bytes& read : c.reads)
            result = decoder.feed(read.data(), read.size(), sink);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(sink.messages, c.messages) << c.what;
    }
}

TEST(Draft76Decoder, EndlessTextFrameIsCutOff)
{
    Draft76Decoder decoder;
    RecordingSink sink;
    const Bytes start { 0x00 };
    ASSERT_EQ(decoder.feed(start.data(), start.size(), sink), Draft76Decoder::Result::More);
    const Bytes chunk(1024 * 1024, 'a');
    Draft76Decoder::Result result = Draft76Decoder::Result::More;
    // Seventeen chunks of 1 MiB are the most the decoder may take before it answers End; the loop
    // stops at the first End, so nothing is fed after it.
    for (int i = 0; i < 17 && result == Draft76Decoder::Result::More; ++i)
        result = decoder.feed(chunk.data(), chunk.size(), sink);
    EXPECT_EQ(result, Draft76Decoder::Result::End);
    EXPECT_TRUE(sink.messages.empty());
}

} // namespace
