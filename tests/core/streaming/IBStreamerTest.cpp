/*
 * Checks how IBStreamer passes raw calls on to an IBStream and what it makes of the answers. A
 * scripted stream returns a chosen result code independently of the values it reports and records
 * what it was asked, so the tests can tell which of the two the streamer relies on. A stream in
 * memory then shows the effect of changing the byte order.
 */
#include "core/streaming/IBStreamer.h"

#include "core/streaming/IBStream.h"

#include "tests/core/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <optional>

using TestSupport::MemoryByteStream;

namespace {

// Answers every call with a fixed result code and, when set, a fixed out-value; records what it
// was asked.
class ScriptedStream : public IBStream {
public:
    ResultCode code = kResultOk;
    // While empty, the caller's out-value is left untouched, like a stream that fails without
    // reporting anything. The same holds for position.
    std::optional<std::int32_t> count;
    std::optional<std::int64_t> position;
    std::int32_t askedCount = 0;
    std::int64_t askedPosition = 0;
    std::int32_t askedMode = -1;

    ResultCode queryInterface(const TUID&, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    // The counts are constant because the tests keep the object on the stack; releasing it must
    // not destroy it.
    std::uint32_t addRef() override { return 1; }
    std::uint32_t release() override { return 1; }
    ResultCode read(void*, std::int32_t asked, std::int32_t* out) override { return answer(asked, out); }
    ResultCode write(const void*, std::int32_t asked, std::int32_t* out) override { return answer(asked, out); }
    ResultCode seek(std::int64_t asked, std::int32_t mode, std::int64_t* out) override
    {
        askedPosition = asked;
        askedMode = mode;
        if (position && out)
            *out = *position;
        return code;
    }
    ResultCode tell(std::int64_t* out) override
    {
        if (position && out)
            *out = *position;
        return code;
    }

private:
    // Shared by read and write, so askedCount holds the request of whichever came last.
    ResultCode answer(std::int32_t asked, std::int32_t* out)
    {
        askedCount = asked;
        if (count && out)
            *out = *count;
        return code;
    }
};

} // namespace

TEST(IBStreamer, AnswersWhatTheStreamReportedWhateverItsResultCode)
{
    ScriptedStream stream;
    // Not kResultOk, yet the reported 3 and 42 must come through unchanged.
    stream.code = kResultFalse;
    stream.count = 3;
    stream.position = 42;
    IBStreamer streamer(&stream);
    char buffer[8];
    EXPECT_EQ(streamer.readRaw(buffer, 8), 3);
    EXPECT_EQ(stream.askedCount, 8);
    EXPECT_EQ(streamer.writeRaw(buffer, 5), 3);
    EXPECT_EQ(streamer.seek(10, kSeekFromEnd), 42);
    EXPECT_EQ(stream.askedPosition, 10);
    EXPECT_EQ(stream.askedMode, kSeekFromEnd);
    EXPECT_EQ(streamer.tell(), 42);
}

TEST(IBStreamer, AStreamThatReportsNothingGivesTheDefaults)
{
    ScriptedStream stream;
    stream.code = kOperationFailed;
    IBStreamer streamer(&stream);
    char buffer[4];
    EXPECT_EQ(streamer.readRaw(buffer, 4), 0);
    EXPECT_EQ(streamer.writeRaw(buffer, 4), 0);
    // The defaults differ: a seek without a reported position gives -1, while tell() gives 0.
    EXPECT_EQ(streamer.seek(5, kSeekFromStart), -1);
    EXPECT_EQ(streamer.tell(), 0);

    // Having no stream at all gives the same defaults, and a typed read on top of them fails and
    // stores 0.
    IBStreamer without(nullptr);
    EXPECT_EQ(without.readRaw(buffer, 4), 0);
    EXPECT_EQ(without.seek(0, kSeekFromStart), -1);
    std::int32_t value = 5;
    EXPECT_FALSE(without.readInt32(value));
    EXPECT_EQ(value, 0);
}

TEST(IBStreamer, KeepsTheByteOrderItWasGivenAndBorrowsTheStream)
{
    MemoryByteStream stream;
    IBStreamer streamer(&stream, FStreamer::kBigEndian);
    EXPECT_EQ(streamer.getStream(), &stream);
    EXPECT_EQ(streamer.getByteOrder(), FStreamer::kBigEndian);
    ASSERT_TRUE(streamer.writeUInt16(0x0102));
    // Affects only the values that follow: the same 0x0102 is stored first as 01 02, then as 02
    // 01.
    streamer.setByteOrder(FStreamer::kLittleEndian);
    ASSERT_TRUE(streamer.writeUInt16(0x0102));
    EXPECT_EQ(stream.bytes(), (std::vector<std::uint8_t> { 1, 2, 2, 1 }));
}
