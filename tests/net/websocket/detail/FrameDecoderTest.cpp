/*
 * Drives a FrameDecoder with whole frames, fragments and broken input, and checks the DecodeResult
 * along with the messages and pings that its sink received. The parameterized tests run once with
 * the input in large pieces and once in small ones, so the decoder must keep header, key position,
 * character state and message size between calls. More means that all bytes so far were accepted,
 * even when a message has just been delivered; any other result ends the feeding. The two plain
 * tests cover the size cap across fragments and a decoder closed beforehand.
 */
#include "net/websocket/detail/FrameDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Net::detail::DecodeResult;
using Net::detail::FrameDecoder;
using Bytes = std::vector<std::uint8_t>;

struct RecordingSink : Net::detail::FrameSink {
    void textMessage(Buffer& payloadAndZero) override
    {
        const auto* data = payloadAndZero.data();
        messages.emplace_back(reinterpret_cast<const char*>(data), payloadAndZero.fillSize());
    }
    void ping(const std::uint8_t* payload, std::size_t size) override
    {
        pings.emplace_back(reinterpret_cast<const char*>(payload), size);
    }
    std::vector<std::string> messages; // each with its terminating zero
    std::vector<std::string> pings;
};

enum class Feeding { Whole, ByteByByte };

// Both ways of feeding give comparable results, since the byte-wise loop stops at the first answer
// other than More and returns it. Feeding on would let a later answer hide the first failure.
DecodeResult feed(FrameDecoder& decoder, const Bytes& bytes, RecordingSink& sink, Feeding feeding)
{
    if (feeding == Feeding::Whole)
        return decoder.feed(bytes.data(), bytes.size(), sink);
    DecodeResult result = DecodeResult::More;
    for (std::size_t i = 0; i < bytes.size() && result == DecodeResult::More; ++i)
        result = decoder.feed(bytes.data() + i, 1, sink);
    return result;
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

const std::string kHello("Hello", 6); // with its terminating zero

// The examples of the protocol's frame section.
const Bytes kUnmaskedHello { 0x81, 0x05, 0x48, 0x65, 0x6c, 0x6c, 0x6f };
// The four bytes after 0x85 are the key, applied in turn: 0x7f ^ 0x37 = 0x48 ('H'), 0x9f ^ 0xfa =
// 0x65 ('e'). The fifth payload byte starts over with the first key byte: 0x58 ^ 0x37 = 0x6f
// ('o').
const Bytes kMaskedHello { 0x81, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58 };
// 0x01 is a text frame without the final bit 0x80, so its message stays open; the 0x80 that starts
// the next constant is a continuation with that bit set, which completes it.
const Bytes kFirstFragment { 0x01, 0x03, 0x48, 0x65, 0x6c };
const Bytes kLastFragment { 0x80, 0x02, 0x6c, 0x6f };
const Bytes kUnmaskedPing { 0x89, 0x05, 0x48, 0x65, 0x6c, 0x6c, 0x6f };
const Bytes kMaskedPong { 0x8a, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58 };

class FrameDecoderFeeding : public testing::TestWithParam<Feeding> { };

TEST_P(FrameDecoderFeeding, PublishedExampleFramesDeliverHello)
{
    const Bytes inputs[] = {
        kUnmaskedHello, kMaskedHello, join({ kFirstFragment, kLastFragment }),
        join({ kFirstFragment, kUnmaskedPing, kLastFragment }), // a ping may come between fragments
        join({ kMaskedPong, kUnmaskedHello }), // an unasked pong is ignored
    };
    for (const Bytes& input : inputs) {
        FrameDecoder decoder;
        RecordingSink sink;
        EXPECT_EQ(feed(decoder, input, sink, GetParam()), DecodeResult::More);
        EXPECT_EQ(sink.messages, std::vector<std::string> { kHello }) << testing::PrintToString(input);
    }
}

TEST_P(FrameDecoderFeeding, PingIsHandedOnWithItsPayload)
{
    FrameDecoder decoder;
    RecordingSink sink;
    EXPECT_EQ(feed(decoder, kUnmaskedPing, sink, GetParam()), DecodeResult::More);
    EXPECT_EQ(sink.pings, std::vector<std::string> { "Hello" });
    EXPECT_TRUE(sink.messages.empty());
}

TEST_P(FrameDecoderFeeding, EmptyFrameEndsAtItsHeader)
{
    FrameDecoder decoder;
    RecordingSink sink;
    // A frame without payload has no later byte that could complete it, so its message must go out
    // as soon as the header, including a key, is read. The last frame ends the input: a decoder
    // waiting for one more byte would deliver two messages instead of three. The full frame in
    // between shows that an empty one leaves nothing behind.
    EXPECT_EQ(feed(decoder, join({ { 0x81, 0x00 }, kMaskedHello, { 0x81, 0x80, 1, 2, 3, 4 } }), sink, GetParam()),
        DecodeResult::More);
    EXPECT_EQ(sink.messages, (std::vector<std::string> { std::string(1, '\0'), kHello, std::string(1, '\0') }));
}

TEST_P(FrameDecoderFeeding, LongMessagesWithEveryLengthForm)
{
    // 125 is the longest length held in the second header byte, 126 and 65535 bound the two-byte
    // form, and 65536 is the first to need eight bytes.
    for (const std::size_t size : { 125u, 126u, 65535u, 65536u, 1000000u }) {
        std::string text;
        // Whole characters are added while they fit and 'x' fills the rest, so the text is valid
        // UTF-8 of exactly the wanted size: 125 gives 41 characters (123 bytes) and two 'x'.
        while (text.size() + 3 <= size)
            text += "\xE2\x82\xAC"; // three-byte characters, some split across chunks below
        text.append(size - text.size(), 'x');
        Bytes frame { 0x81, 0x80 };
        if (size <= 125) {
            frame[1] |= static_cast<std::uint8_t>(size);
        } else if (size <= 65535) {
            frame[1] |= 126;
            frame.push_back(static_cast<std::uint8_t>(size >> 8));
            frame.push_back(static_cast<std::uint8_t>(size));
        } else {
            frame[1] |= 127;
            for (int shift = 56; shift >= 0; shift -= 8)
                frame.push_back(static_cast<std::uint8_t>(size >> shift));
        }
        // Four different key bytes make a slip in the key position show up as wrong text, which a
        // key of equal bytes would hide.
        const std::uint8_t key[4] { 0xA1, 0x00, 0x5C, 0xFF };
        frame.insert(frame.end(), key, key + 4);
        for (std::size_t i = 0; i < text.size(); ++i)
            frame.push_back(static_cast<std::uint8_t>(text[i]) ^ key[i % 4]);
        FrameDecoder decoder;
        RecordingSink sink;
        // A million single-byte feeds would only slow the run; chunks of 1000 split frames as well.
        DecodeResult result = DecodeResult::More;
        // For 65536 bytes the header takes 14 bytes, so the first chunk holds 986 payload bytes.
        // As 986 % 4 = 2 and 986 % 3 = 2, the second chunk starts in the middle of both the key
        // and a character.
        const std::size_t step = GetParam() == Feeding::Whole ? frame.size() : 1000;
        for (std::size_t at = 0; at < frame.size() && result == DecodeResult::More; at += step)
            result = decoder.feed(frame.data() + at, std::min(step, frame.size() - at), sink);
        EXPECT_EQ(result, DecodeResult::More) << size;
        ASSERT_EQ(sink.messages.size(), 1u) << size;
        EXPECT_EQ(sink.messages[0], text + '\0') << size;
    }
}

TEST_P(FrameDecoderFeeding, RefusalsByFirstFailure)
{
    struct Case {
        const char* what;
        Bytes bytes;
        DecodeResult result;
    };
    // The TooLarge rows stop after the length, without key or payload, so the announced length
    // alone must bring the refusal. The last of them announces 0x01000001 = 16777217 bytes, one
    // more than 16 MiB. In the row with the cut character both frames are well formed, but E2 82
    // still lacks its third byte when the final fragment ends.
    const Case cases[] = {
        { "reserved bit", { 0xC1, 0x00 }, DecodeResult::ProtocolError },
        { "binary frame", { 0x82, 0x01, 0x00 }, DecodeResult::ProtocolError },
        { "reserved opcode", { 0x83, 0x00 }, DecodeResult::ProtocolError },
        { "fragmented ping", { 0x09, 0x00 }, DecodeResult::ProtocolError },
        { "ping over 125 bytes", { 0x89, 0x7E, 0x00, 0x7E }, DecodeResult::ProtocolError },
        { "close frame", { 0x88, 0x02, 0x03, 0xE8 }, DecodeResult::PeerClosed },
        { "overlong zero", { 0x81, 0x02, 0xC0, 0x80 }, DecodeResult::InvalidUtf8 },
        { "above U+10FFFF", { 0x81, 0x04, 0xF4, 0x90, 0x80, 0x80 }, DecodeResult::InvalidUtf8 },
        { "character cut at the message end", { 0x01, 0x01, 0xE2, 0x80, 0x01, 0x82 }, DecodeResult::InvalidUtf8 },
        { "2^40 bytes announced", { 0x81, 0x7F, 0, 0, 0x01, 0, 0, 0, 0, 0 }, DecodeResult::TooLarge },
        { "2^64 - 1 bytes announced", { 0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF },
            DecodeResult::TooLarge },
        { "one byte over the cap", { 0x81, 0x7F, 0, 0, 0, 0, 0x01, 0, 0, 0x01 }, DecodeResult::TooLarge },
    };
    for (const Case& c : cases) {
        FrameDecoder decoder;
        RecordingSink sink;
        EXPECT_EQ(feed(decoder, c.bytes, sink, GetParam()), c.result) << c.what;
        EXPECT_TRUE(sink.messages.empty()) << c.what;
    }
}

TEST_P(FrameDecoderFeeding, CharacterSplitAcrossFragmentsIsValid)
{
    FrameDecoder decoder;
    RecordingSink sink;
    // Three fragments of one byte each carry E2, 82 and AC. None is valid text by itself, so the
    // check must run on across frame borders and demand a complete character only at the end of
    // the message.
    EXPECT_EQ(
        feed(decoder, { 0x01, 0x01, 0xE2, 0x00, 0x01, 0x82, 0x80, 0x01, 0xAC }, sink, GetParam()), DecodeResult::More);
    EXPECT_EQ(sink.messages, std::vector<std::string> { std::string("\xE2\x82\xAC", 4) });
}

INSTANTIATE_TEST_SUITE_P(Feedings, FrameDecoderFeeding, testing::Values(Feeding::Whole, Feeding::ByteByByte));

TEST(FrameDecoder, FragmentsTogetherOverTheCapAreRefusedBeforeTheLastArrives)
{
    FrameDecoder decoder;
    RecordingSink sink;
    // Two fragments of 8 MiB fill the cap; the third header is refused before its payload comes.
    const std::size_t half = FrameDecoder::kMaxMessageBytes / 2;
    const Bytes header { 0x01, 0x7F, 0, 0, 0, 0, 0, 0x80, 0, 0 };
    const Bytes zeros(half, 'a');
    // The headers spell out the length 0x800000 by hand, so a different cap must stop the test
    // here; otherwise the lengths and the payload would no longer match.
    ASSERT_EQ(half, 0x800000u);
    EXPECT_EQ(decoder.feed(header.data(), header.size(), sink), DecodeResult::More);
    EXPECT_EQ(decoder.feed(zeros.data(), zeros.size(), sink), DecodeResult::More);
    const Bytes continuation { 0x00, 0x7F, 0, 0, 0, 0, 0, 0x80, 0, 0 };
    // Exactly 16777216 bytes are announced by now, which is still allowed: the cap itself is a
    // legal size.
    EXPECT_EQ(decoder.feed(continuation.data(), continuation.size(), sink), DecodeResult::More);
    EXPECT_EQ(decoder.feed(zeros.data(), zeros.size(), sink), DecodeResult::More);
    const Bytes last { 0x80, 0x01 };
    EXPECT_EQ(decoder.feed(last.data(), last.size(), sink), DecodeResult::TooLarge);
    EXPECT_TRUE(sink.messages.empty());
}

TEST(FrameDecoder, ClosedDecoderRefusesEverything)
{
    FrameDecoder decoder;
    RecordingSink sink;
    // The frame fed next is valid, so the Closed answer can come only from this call and not from
    // the bytes.
    decoder.close();
    EXPECT_EQ(decoder.feed(kUnmaskedHello.data(), kUnmaskedHello.size(), sink), DecodeResult::Closed);
    EXPECT_TRUE(sink.messages.empty());
}

} // namespace
