/*
 * Checks StreamChunkSize, which keeps a four-byte size in front of a chunk's data. Writing goes
 * from beginWrite(), which reserves the size field, through the data to endWrite(), which fills
 * the size in; reading goes from beginRead() to endRead(), which passes over what was left unread.
 * Both rely on the position of the streamer they share with the caller, and nested chunks are
 * closed inner first.
 */
#include "core/streaming/StreamChunkSize.h"

#include "core/streaming/IBStreamer.h"

#include "tests/core/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <vector>

using TestSupport::MemoryByteStream;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A stream that cannot go back.
class ForwardOnlyStreamer : public IBStreamer {
public:
    using IBStreamer::IBStreamer;
    // Refuses every seek, so data can be written but endWrite() can't return to the size field.
    std::int64_t seek(std::int64_t, std::int32_t) override { return -1; }
};

} // namespace

TEST(StreamChunkSize, SizeIsWrittenInFrontAndTheReaderPassesOverTheRest)
{
    MemoryByteStream stream;
    IBStreamer streamer(&stream);
    // Puts the chunk at offset 1, so the size must go where the chunk began, not to the start of
    // the stream.
    ASSERT_TRUE(streamer.writeUChar8(0xAA));
    StreamChunkSize writer(streamer);
    ASSERT_TRUE(writer.beginWrite());
    const Bytes data { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    ASSERT_EQ(streamer.writeRaw(data.data(), 10), 10);
    EXPECT_EQ(writer.endWrite(), 10);
    // Lands behind the data only if endWrite() has moved the position back to the end.
    ASSERT_TRUE(streamer.writeUChar8(0xBB));
    EXPECT_EQ(stream.bytes(), (Bytes { 0xAA, 10, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xBB }));

    streamer.seek(1, kSeekFromStart);
    StreamChunkSize reader(streamer);
    EXPECT_EQ(reader.beginRead(), 10);
    std::uint8_t first = 0;
    ASSERT_TRUE(streamer.readUChar8(first));
    // The size field ends at offset 5 and one byte was read, so this moves from 6 to 5 + 10 = 15,
    // where 0xBB is.
    reader.endRead();
    std::uint8_t after = 0;
    ASSERT_TRUE(streamer.readUChar8(after));
    EXPECT_EQ(after, 0xBB) << "the unread nine bytes were passed over";
}

TEST(StreamChunkSize, NestedChunksInBigEndianOrder)
{
    MemoryByteStream stream;
    IBStreamer streamer(&stream, FStreamer::kBigEndian);
    StreamChunkSize outer(streamer);
    StreamChunkSize inner(streamer);
    ASSERT_TRUE(outer.beginWrite());
    ASSERT_TRUE(inner.beginWrite());
    ASSERT_TRUE(streamer.writeUInt16(0x0102));
    EXPECT_EQ(inner.endWrite(), 2);
    // The inner chunk counts in full for the outer one: 4 bytes of size field and 2 of data.
    EXPECT_EQ(outer.endWrite(), 6);
    EXPECT_EQ(stream.bytes(), (Bytes { 0, 0, 0, 6, 0, 0, 0, 2, 1, 2 }));
}

TEST(StreamChunkSize, FailuresAreReported)
{
    MemoryByteStream plain;
    IBStreamer plainStreamer(&plain);
    StreamChunkSize unopened(plainStreamer);
    EXPECT_EQ(unopened.endWrite(), 0) << "nothing was begun";
    EXPECT_TRUE(plain.bytes().empty());

    MemoryByteStream full;
    // Too small for the four-byte size field, so beginWrite() already fails.
    full.limitSizeTo(2);
    IBStreamer fullStreamer(&full);
    StreamChunkSize placeholder(fullStreamer);
    EXPECT_FALSE(placeholder.beginWrite());

    MemoryByteStream forward;
    ForwardOnlyStreamer forwardStreamer(&forward);
    StreamChunkSize unfilled(forwardStreamer);
    ASSERT_TRUE(unfilled.beginWrite());
    ASSERT_TRUE(forwardStreamer.writeUChar8(1));
    EXPECT_EQ(unfilled.endWrite(), -1) << "the size could not be filled in";

    MemoryByteStream negative({ 0xFF, 0xFF, 0xFF, 0xFF, 7 });
    IBStreamer negativeStreamer(&negative);
    StreamChunkSize refused(negativeStreamer);
    EXPECT_EQ(refused.beginRead(), -1) << "a negative chunk size is refused";
    refused.endRead();
    // Only the size field was consumed; after a refused size endRead() leaves the position alone.
    EXPECT_EQ(negative.position(), 4) << "nothing to pass over";

    // Sizes against the 3 data bytes left after the size field.
    for (const auto& [sizeByte, accepted] :
        { std::pair { 3, true }, std::pair { 4, false }, std::pair { 0x7F, false } }) {
        // In big-endian order the last of the four bytes carries the size. A size of 3 matches the
        // data and ends at 4 + 3 = 7, while 4 is one too many, so it is refused and the position
        // stays at 4.
        MemoryByteStream sized({ 0, 0, 0, std::uint8_t(sizeByte), 1, 2, 3 });
        IBStreamer sizedStreamer(&sized, FStreamer::kBigEndian);
        StreamChunkSize chunk(sizedStreamer);
        EXPECT_EQ(chunk.beginRead(), accepted ? sizeByte : -1) << sizeByte;
        chunk.endRead();
        EXPECT_EQ(sized.position(), accepted ? 7 : 4) << sizeByte;
    }

    // Only two of the size field's four bytes are present.
    MemoryByteStream truncated({ 1, 0 });
    IBStreamer truncatedStreamer(&truncated);
    StreamChunkSize shortRead(truncatedStreamer);
    EXPECT_EQ(shortRead.beginRead(), -1);
}
