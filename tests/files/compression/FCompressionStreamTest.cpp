/*
 * Tests the compression stream as a reader and as a writer. Compressed bytes from the helper or
 * from Python's zlib are decoded in pieces of different sizes and compared with the source, while
 * damaged or cut input has to end in an error. A fixture holds the input and the reading stream
 * together for the seek, rewind and size tests. The writing tests go through open, write, flush
 * and finish in that order and look at the output in between. A stream opened for one direction
 * refuses the other.
 */
#include "files/compression/FCompressionStream.h"

#include "core/streaming/SeekMode.h"
#include "files/compression/ZLibEngine.h"

#include "tests/files/CompressionTestSupport.h"
#include "tests/files/PythonZlib.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

using TestSupport::compressHere;
using TestSupport::contentOf;
using TestSupport::decodeHere;
using TestSupport::fillStream;
using TestSupport::LimitedStream;
using TestSupport::randomBytes;
using TestSupport::zlibEngine;

namespace {

// Ends the test process when a decoder does not stop by itself.
class ProcessDeadline {
public:
    // When the time is up, SIGALRM ends the process by default, so a decoder that loops forever
    // breaks the run instead of blocking it.
    explicit ProcessDeadline(unsigned seconds) { alarm(seconds); }
    // Cancels the pending alarm, which would otherwise kill a later test. A process has one alarm
    // only, so two deadlines must not overlap.
    ~ProcessDeadline() { alarm(0); }
};

// A reading stream over the compressed bytes held in its own memory stream.
class ReadingFixture : public ::testing::Test {
protected:
    // The ASSERT below leaves just this helper, so a test carries on after a failed open. An
    // announcedSize of -1 means that the size is unknown.
    void open(const std::string& data, std::int64_t announcedSize = -1)
    {
        m_data = data;
        fillStream(m_input, compressHere(data, 0.5f));
        m_stream = makeObject<FCompressionStream>(&m_input, zlibEngine());
        ASSERT_TRUE(m_stream->openForReading(announcedSize));
    }
    std::string read(std::int32_t count) { return TestSupport::readBytes(*m_stream, count); }

    std::string m_data;
    // Declared before m_stream, which reads from it: members are destroyed in reverse order, so
    // the input outlives its reader.
    FMemoryStream m_input;
    IPtr<FCompressionStream> m_stream;
};

TEST(FCompressionStream, RoundTripsInPiecesOfEverySize)
{
    const std::string data = randomBytes(70000, 1) + TestSupport::compressibleBytes(100000);
    const std::string compressed = compressHere(data, 0.5f);
    ASSERT_LT(compressed.size(), data.size());
    // From single bytes up to 200000, which is more than the 170000 bytes of data, so that one
    // request also reaches past the end.
    for (std::int32_t readBytes : { 1, 7, 4096, 65536, 200000 }) {
        const auto decoded = decodeHere(compressed, readBytes, 1000);
        EXPECT_TRUE(decoded.complete) << readBytes;
        EXPECT_EQ(decoded.bytes, data) << readBytes;
    }
}

TEST(FCompressionStream, InteroperatesWithAnIndependentZlib)
{
    TestSupport::PythonZlib python;
    const std::string data = randomBytes(200000, 2);
    // Covers no compression, a middle level, the best one, and a negative value, which selects
    // zlib's own default.
    for (float level : { 0.0f, 0.5f, 1.0f, -1.0f }) {
        const auto inflated = python.decompress(compressHere(data, level));
        ASSERT_TRUE(inflated.has_value()) << level;
        EXPECT_EQ(*inflated, data) << level;
    }
    const std::string text = TestSupport::compressibleBytes(2000000);
    for (int level : { 0, 1, 6, 9, -1 }) {
        // Pointers avoid copying the data and let the address tell, further down, which of the two
        // is at hand.
        for (const std::string* source : { &data, &text }) {
            const auto deflated = python.compress(*source, level);
            ASSERT_TRUE(deflated.has_value()) << level;
            // More than one input piece: the data crosses the 64 KiB boundary of the reader.
            if (source == &data) {
                ASSERT_GT(deflated->size(), std::size_t(ZLib::kBufferBytes)) << level;
            }
            const auto decoded = decodeHere(*deflated, 5000);
            EXPECT_TRUE(decoded.complete) << level;
            EXPECT_EQ(decoded.bytes, *source) << level;
        }
    }
}

TEST(FCompressionStream, HostileDataEndsInAnError)
{
    ProcessDeadline deadline(60);
    const std::string valid = compressHere("hello hello hello, a short text to compress", 0.5f);
    std::string wrongCheck = valid;
    // A zlib stream ends with its check value. One changed bit there leaves the data decodable, so
    // only the final comparison can find the damage.
    wrongCheck.back() = static_cast<char>(wrongCheck.back() ^ 1);
    // Literals with zero bytes are given their length, because the string would otherwise end at
    // the first zero.
    const std::vector<std::string> hostile = {
        // Asks for a preset dictionary, which never comes.
        std::string("\x78\xbb\x37\x6a\x06\x86\x4b\x41\xe3\x2b\x24\xe6\xa5\x28\xe4\xe6\x17\xa5\x2a\xa0\xcb\x00\x00"
                    "\x5e\x81\x10\x51",
            27),
        "not compressed data at all",
        std::string("\x78\x00", 2), // header check fails
        std::string("\x78\x9c\xff\xff\xff\xff\xff\xff", 8),
        std::string("\x78\x9c", 2) + randomBytes(100000, 3),
        wrongCheck,
    };
    for (std::size_t i = 0; i < hostile.size(); ++i) {
        // The same bytes go through plain reading and through decompressCopy, since both have to
        // report the error to their callers.
        const auto decoded = decodeHere(hostile[i]);
        EXPECT_FALSE(decoded.complete) << i;
        FMemoryStream source;
        fillStream(source, hostile[i]);
        FMemoryStream destination;
        EXPECT_FALSE(FCompressionStream::decompressCopy(&source, &destination, zlibEngine(), nullptr, 0)) << i;
    }
    // Every cut short of the end, the header and the check value included.
    for (std::size_t length = 1; length < valid.size(); ++length) {
        const auto decoded = decodeHere(valid.substr(0, length), 7);
        EXPECT_FALSE(decoded.complete) << length;
    }
    // The uncut data completes, which shows that the failures above come from the cuts.
    EXPECT_TRUE(decodeHere(valid).complete);
}

TEST_F(ReadingFixture, DamageShowsAfterTheGoodBytes)
{
    std::string compressed = compressHere("0123456789", 0.5f);
    compressed.resize(compressed.size() - 2); // the check value cut short
    // Sets up the stream by hand, because open() would compress the data again without the damage.
    // The check value has four bytes, so cutting two leaves the ten data bytes whole.
    fillStream(m_input, compressed);
    m_stream = makeObject<FCompressionStream>(&m_input, zlibEngine());
    ASSERT_TRUE(m_stream->openForReading(10));
    EXPECT_EQ(read(100), "0123456789");
    // The 100 bytes asked for brought 10 and no error yet: bytes already decoded are delivered
    // first, and the failure waits for the next read.
    EXPECT_TRUE(m_stream->isOk());
    char byte = 0;
    EXPECT_EQ(m_stream->readRaw(&byte, 1), -1);
    EXPECT_FALSE(m_stream->isOk());
    // The error stays. A second try must not answer 0, which would look like a normal end.
    EXPECT_EQ(m_stream->readRaw(&byte, 1), -1);
    std::int32_t count = 0;
    EXPECT_EQ(m_stream->read(&byte, 1, &count), kResultFalse);
}

TEST_F(ReadingFixture, SeeksByReadingForwardAndStartingOver)
{
    open(randomBytes(100000, 4));
    EXPECT_EQ(m_stream->seek(70000, kSeekFromStart), 70000);
    EXPECT_EQ(read(10), m_data.substr(70000, 10));
    // The read before moved the position to 70010, so 5 more makes 70015.
    EXPECT_EQ(m_stream->seek(5, kSeekFromCurrent), 70015);
    EXPECT_EQ(read(10), m_data.substr(70015, 10));
    // Back: starts over from the beginning and reads forward to the target.
    EXPECT_EQ(m_stream->seek(50, kSeekFromStart), 50);
    EXPECT_EQ(read(10), m_data.substr(50, 10));
    // Ten bytes read from 50 leave the position at 60, and 60 - 20 = 40 lies behind it, so this
    // relative seek starts over too.
    EXPECT_EQ(m_stream->seek(-20, kSeekFromCurrent), 40);
    EXPECT_EQ(read(10), m_data.substr(40, 10));
    EXPECT_EQ(m_stream->seek(0, kSeekFromStart), 0);
    EXPECT_EQ(read(10), m_data.substr(0, 10));
    // Unknown end: the position stays.
    EXPECT_EQ(m_stream->seek(0, kSeekFromEnd), 10);
    // 7 is no seek mode; the call changes nothing and answers the current position.
    EXPECT_EQ(m_stream->seek(10, 7), 10);
    // Past the end: stops at the end.
    EXPECT_EQ(m_stream->seek(200000, kSeekFromStart), 100000);
    EXPECT_EQ(read(10), "");
    // Running into the end during a seek is no error, so the stream can still be moved back and
    // read.
    EXPECT_TRUE(m_stream->isOk());
}

TEST_F(ReadingFixture, RewindStartsOver)
{
    open("abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(read(5), "abcde");
    // Decoding cannot resume in the middle, so the decoder has to restart along with the input.
    // Otherwise the next read would go on at "f".
    m_stream->rewind();
    EXPECT_EQ(m_stream->tell(), 0);
    EXPECT_EQ(read(30), m_data);
    EXPECT_EQ(m_stream->tell(), 26);
}

TEST_F(ReadingFixture, AnswersTheAnnouncedSize)
{
    open("some content", 1000);
    std::int64_t size = 0;
    EXPECT_EQ(m_stream->getStreamSize(&size), kResultOk);
    // The content has 12 bytes, but the answer is the number given to open: the size is never
    // measured.
    EXPECT_EQ(size, 1000);
    EXPECT_EQ(m_stream->setStreamSize(10), kNotImplemented);

    auto writing = makeObject<FCompressionStream>(&m_input, zlibEngine());
    ASSERT_TRUE(writing->openForWriting(0.5f));
    // A writing stream has no announced size, so the question fails.
    EXPECT_EQ(writing->getStreamSize(&size), kOperationFailed);
    EXPECT_FALSE(writing->openForReading(5));
    EXPECT_FALSE(m_stream->openForWriting(0.5f));
}

TEST(FCompressionStream, FlushMakesADecodableSyncPoint)
{
    FMemoryStream output;
    auto stream = makeObject<FCompressionStream>(&output, zlibEngine());
    ASSERT_TRUE(stream->openForWriting(0.5f));
    EXPECT_EQ(stream->writeRaw("hello", 5), 5);
    // The position counts the bytes handed in, not the compressed bytes that have reached the
    // output.
    EXPECT_EQ(stream->tell(), 5);
    stream->flush();
    const std::string sofar = contentOf(output);
    ASSERT_GE(sofar.size(), 4u);
    // A zlib sync flush ends with an empty stored block, whose length fields are these four bytes.
    // It brings the output to a byte boundary, so all data before it can be decoded.
    EXPECT_EQ(sofar.substr(sofar.size() - 4), std::string("\x00\x00\xff\xff", 4));
    // A reader gets the bytes before the sync point; the data has no end yet.
    const auto decoded = decodeHere(sofar, 5);
    EXPECT_EQ(decoded.bytes, "hello");
    EXPECT_FALSE(decoded.complete);

    ASSERT_TRUE(stream->finish());
    // After finish() the stream takes no more bytes, and the refused write leaves the completed
    // data as it was.
    EXPECT_EQ(stream->writeRaw("more", 4), 0);
    EXPECT_EQ(decodeHere(contentOf(output)).bytes, "hello");
}

TEST(FCompressionStream, AShortOutputWriteIsAFailure)
{
    const std::string data = randomBytes(200000, 5);
    // Fails inside a write: the window fills before the output refuses.
    LimitedStream early;
    early.limitSizeTo(1000);
    auto first = makeObject<FCompressionStream>(&early, zlibEngine());
    ASSERT_TRUE(first->openForWriting(0.5f));
    // The answer is 0 and not the number of bytes that got through, so a caller cannot resume
    // after a partial write.
    EXPECT_EQ(first->writeRaw(data.data(), static_cast<std::int32_t>(data.size())), 0);
    EXPECT_FALSE(first->isOk());
    EXPECT_FALSE(first->finish());

    // Fails only when the data is completed.
    LimitedStream late;
    late.limitSizeTo(5);
    auto second = makeObject<FCompressionStream>(&late, zlibEngine());
    ASSERT_TRUE(second->openForWriting(0.5f));
    // The compressor still holds the five bytes, so this write succeeds. finish() has to put out
    // more than the limit of 5, as header and check value alone take 6 bytes.
    EXPECT_EQ(second->writeRaw("small", 5), 5);
    EXPECT_FALSE(second->finish());
    EXPECT_FALSE(second->isOk());
}

TEST(FCompressionStream, WithoutEngineNothingMoves)
{
    FMemoryStream inner;
    fillStream(inner, compressHere("data", 0.5f));
    const FUID unknown(0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10);
    auto noEngine = makeObject<FCompressionStream>(&inner, unknown);
    // An id that no engine is registered under does not fail in the constructor; it shows as a
    // null engine and in the refused opens.
    EXPECT_EQ(noEngine->getEngine(), nullptr);
    EXPECT_FALSE(noEngine->openForReading(4));
    EXPECT_FALSE(noEngine->openForWriting(0.5f));
    char byte = 0;
    // A stream that was never opened answers 0, while -1 is kept for a decoding error.
    EXPECT_EQ(noEngine->readRaw(&byte, 1), 0);
    EXPECT_EQ(noEngine->writeRaw("x", 1), 0);
    std::int64_t size = 0;
    EXPECT_EQ(noEngine->getStreamSize(&size), kOperationFailed);

    // An engine that makes no compressors.
    auto plain = makeObject<FCompressionEngine>();
    auto baseEngine = makeObject<FCompressionStream>(&inner, plain);
    EXPECT_FALSE(baseEngine->openForReading(4));
    EXPECT_EQ(baseEngine->readRaw(&byte, 1), 0);
}

TEST(FCompressionStream, AnswersItsInterfaces)
{
    FMemoryStream inner;
    auto stream = makeObject<FCompressionStream>(&inner, zlibEngine());
    EXPECT_TRUE(queryAs<ISizeableStream>(static_cast<FObject*>(stream.get())));
    EXPECT_TRUE(queryAs<IBStream>(static_cast<FObject*>(stream.get())));
    EXPECT_TRUE(stream->isTypeOf("FStream"));
    EXPECT_STREQ(stream->getClassName(), "FCompressionStream");
}

} // namespace
