/*
 * Checks what FStream gives its subclasses: the IBStream methods with their result codes,
 * interface queries and reference counts, typed values, class names and records, cloning, and wide
 * text. Most of the tests use FMemoryStream as the concrete stream and reach it through an
 * IBStream reference where the result codes matter. Those codes tell apart bad arguments, an
 * operation that fell short and success, and the out values are checked along with them. The class
 * tests then go through the other stream types in tables.
 */
#include "files/streams/FStream.h"

#include "files/compression/FCompressionStream.h"
#include "files/streams/FBlockStreamReader.h"
#include "files/streams/FBufferStream.h"
#include "files/streams/FBufferedStream.h"
#include "files/streams/FFileStream.h"
#include "files/streams/FMemoryStream.h"
#include "files/streams/FStreamCounter.h"
#include "files/streams/FStreamProxy.h"

#include "core/memory/Buffer.h"
#include "core/streaming/IBStreamer.h"
#include "core/streaming/SeekMode.h"

#include "tests/files/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using TestSupport::contentOf;
using TestSupport::fillStream;
using TestSupport::LimitedStream;

namespace {

// No call in these tests would give this number as a count, so finding it afterwards shows that
// the count was not written.
constexpr std::int32_t kUntouched = 77;

TEST(FStream, ReadAnswersOkWithTheCountOrFalseLeavingTheCountAlone)
{
    FMemoryStream stream;
    fillStream(stream, "abc");
    // Through IBStream a read answers a result code and hands the count back by pointer, whereas
    // readRaw returns the count itself.
    IBStream& view = stream;
    char bytes[8] = {};
    std::int32_t count = kUntouched;
    EXPECT_EQ(view.read(bytes, 2, &count), kResultOk);
    EXPECT_EQ(count, 2);
    // Eight bytes are asked for and one is left: a short read is still kResultOk, and the count
    // pointer may be null.
    EXPECT_EQ(view.read(bytes, 8, nullptr), kResultOk);
    EXPECT_EQ(bytes[0], 'c');

    count = kUntouched;
    // Only a read that gets nothing answers kResultFalse, so a caller must not look at the count
    // without checking the result.
    EXPECT_EQ(view.read(bytes, 8, &count), kResultFalse);
    EXPECT_EQ(count, kUntouched);
    EXPECT_EQ(view.read(bytes, -1, &count), kInvalidArgument);
    EXPECT_EQ(view.read(nullptr, 4, &count), kInvalidArgument);
    EXPECT_EQ(count, kUntouched);
}

TEST(FStream, WriteAnswersFalseForAShortWriteLeavingTheCountAlone)
{
    LimitedStream stream;
    stream.limitSizeTo(5);
    IBStream& view = stream;
    std::int32_t count = kUntouched;
    EXPECT_EQ(view.write("abc", 3, &count), kResultOk);
    EXPECT_EQ(count, 3);

    count = kUntouched;
    // There is room for two of the four bytes. Unlike a short read, a short write answers
    // kResultFalse; "de" is stored all the same, but the count does not tell.
    EXPECT_EQ(view.write("defg", 4, &count), kResultFalse);
    EXPECT_EQ(count, kUntouched);
    EXPECT_EQ(contentOf(stream), "abcde");
    EXPECT_EQ(view.write(nullptr, 1, &count), kInvalidArgument);
    EXPECT_EQ(view.write("x", -1, &count), kInvalidArgument);
}

TEST(FStream, SeekTakesUnknownModesFromTheStartAndReportsNegativePositions)
{
    struct Case {
        std::int64_t start;
        std::int64_t position;
        std::int32_t mode;
        ResultCode result;
        std::int64_t reached;
    };
    // The stream holds ten bytes and the offset from the end is added, so -4 reaches 6. A negative
    // target such as 5 - 6 = -1 answers kResultFalse, yet the out value still receives it.
    const std::vector<Case> cases = {
        { 5, 3, kSeekFromStart, kResultOk, 3 },
        { 5, 3, kSeekFromCurrent, kResultOk, 8 },
        { 5, -4, kSeekFromEnd, kResultOk, 6 },
        { 5, 3, 7, kResultOk, 3 },
        { 5, 3, -1, kResultOk, 3 },
        { 5, -5, kSeekFromStart, kResultFalse, -5 },
        { 5, -6, kSeekFromCurrent, kResultFalse, -1 },
    };
    for (const Case& c : cases) {
        FMemoryStream stream;
        fillStream(stream, "0123456789");
        stream.seek(c.start, kSeekFromStart);
        std::int64_t reached = 0;
        EXPECT_EQ(static_cast<IBStream&>(stream).seek(c.position, c.mode, &reached), c.result) << c.mode;
        EXPECT_EQ(reached, c.reached) << c.position << " mode " << c.mode;
        // This seek starts where the first one ended, so with kSeekFromCurrent it aims at another
        // position; only the result code is compared.
        EXPECT_EQ(static_cast<IBStream&>(stream).seek(c.position, c.mode, nullptr), c.result);
    }
}

TEST(FStream, TellNeedsAnOutValue)
{
    FMemoryStream stream;
    fillStream(stream, "abc");
    stream.seek(2, kSeekFromStart);
    IBStream& view = stream;
    // The pointer is the only way to hand the position back, so null is refused instead of
    // ignored.
    EXPECT_EQ(view.tell(nullptr), kInvalidArgument);
    std::int64_t position = 0;
    EXPECT_EQ(view.tell(&position), kResultOk);
    EXPECT_EQ(position, 2);
}

TEST(FStream, HandsOutItsByteStreamViewWithAReference)
{
    auto* stream = new FMemoryStream;
    void* view = nullptr;
    ASSERT_EQ(stream->queryInterface(IBStream::iid, &view), kResultOk);
    // The expected pointer is converted first, because the IBStream part of an object with several
    // bases may lie at another address. For the same reason the void pointer may only be cast back
    // to the interface that was asked for.
    EXPECT_EQ(view, static_cast<IBStream*>(stream));
    // One reference comes from new and one from queryInterface, so this makes three. Each has to
    // be released for the last release to answer 0.
    EXPECT_EQ(stream->addRef(), 3u);
    stream->release();

    void* unknown = nullptr;
    ASSERT_EQ(static_cast<IBStream*>(view)->queryInterface(FUnknown::iid, &unknown), kResultOk);
    // Even from a bare FUnknown, fromUnknown finds the way back to the same FObject.
    EXPECT_EQ(FObject::fromUnknown(static_cast<FUnknown*>(unknown)), static_cast<FObject*>(stream));
    static_cast<FUnknown*>(unknown)->release();

    // Starting from a non-null address shows that a failed query clears the out pointer, so no
    // stale pointer is left to release.
    void* none = &unknown;
    EXPECT_EQ(stream->queryInterface(FUID(1, 2, 3, 4), &none), kNoInterface);
    EXPECT_EQ(none, nullptr);

    static_cast<IBStream*>(view)->release();
    EXPECT_EQ(stream->release(), 0u);
}

TEST(FStream, CarriesTypedValuesForCodeThatHoldsOnlyTheInterface)
{
    FMemoryStream stream;
    // The writer knows only the interface and has a byte order of its own; the stream's order
    // plays no part in what it writes.
    IBStreamer writer(&stream, FStreamer::kBigEndian);
    ASSERT_TRUE(writer.writeInt32(0x01020304));
    ASSERT_TRUE(writer.writeDouble(2.5));
    EXPECT_EQ(contentOf(stream).substr(0, 4), std::string("\x01\x02\x03\x04"));

    stream.rewind();
    // The stream must be set to the writer's order before it reads the values back; read the other
    // way round, the integer would be 0x04030201.
    stream.setByteOrder(FStreamer::kBigEndian);
    std::int32_t integer = 0;
    double real = 0;
    ASSERT_TRUE(stream.readInt32(integer));
    ASSERT_TRUE(stream.readDouble(real));
    EXPECT_EQ(integer, 0x01020304);
    EXPECT_EQ(real, 2.5);
}

TEST(FStream, AnswersItsClassNames)
{
    Buffer buffer;
    FBufferStream bufferStream(buffer);
    FMemoryStream memoryStream;
    struct Case {
        const FObject& object;
        const char* name;
        bool withBases;
        bool answer;
    };
    // Without bases only the object's own class matches. Names are compared with their case, and a
    // null name matches nothing.
    const std::vector<Case> cases = {
        { memoryStream, "FMemoryStream", false, true },
        { memoryStream, "FStream", false, false },
        { memoryStream, "FStream", true, true },
        { memoryStream, "CmObject", false, false },
        { memoryStream, "CmObject", true, true },
        { memoryStream, "FObject", true, true },
        { memoryStream, "FBufferStream", true, false },
        { bufferStream, "FBufferStream", false, true },
        { bufferStream, "FStream", true, true },
        { bufferStream, "CmObject", true, true },
        { bufferStream, "FMemoryStream", true, false },
        { bufferStream, "fstream", true, false },
        { bufferStream, nullptr, true, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.object.isTypeOf(c.name, c.withBases), c.answer)
            << c.object.getClassName() << " " << (c.name ? c.name : "null") << " " << c.withBases;
    EXPECT_STREQ(memoryStream.getClassName(), "FMemoryStream");
    EXPECT_STREQ(bufferStream.getClassName(), "FBufferStream");
}

TEST(FStream, StreamsAnswerTheirClassRecordsAndCloneOnlyWhatCanBeShared)
{
    // Locals are destroyed in reverse order, so declaring these two first keeps them alive longer
    // than the streams built on them.
    Buffer buffer;
    FMemoryStream inner;
    const auto memory = makeObject<FMemoryStream>();
    const auto file = makeObject<FFileStream>();
    const auto proxy = makeObject<FStreamProxy>(&inner, 0, 0);
    const auto bufferStream = makeObject<FBufferStream>(buffer);
    const auto counter = makeObject<FStreamCounter>();
    const auto buffered = makeObject<FBufferedStream>(&inner, 4096, 0);
    const auto reader = makeObject<FBlockStreamReader>(&inner, 512);
    const auto compression = makeObject<FCompressionStream>(&inner, nullptr);
    const auto limited = makeObject<LimitedStream>(); // a subclass answers its base's record
    // cloneClass: the class of the clone; null when the stream cannot be cloned.
    struct Case {
        // The cases hold references because the record is compared by address: it must be the very
        // same object.
        const FStream& stream;
        const MetaClass& record;
        const char* cloneClass;
    };
    // Several classes answer the record of FStream and still give their own name in getClassName,
    // so the record alone does not identify the class.
    const Case cases[] = {
        { *memory, FMemoryStream::kMetaClass, "FMemoryStream" },
        { *file, FFileStream::kMetaClass, nullptr },
        { *proxy, FStreamProxy::kMetaClass, "FStreamProxy" },
        { *bufferStream, FStream::kMetaClass, "FBufferStream" },
        { *counter, FStream::kMetaClass, "FStreamCounter" },
        { *buffered, FStream::kMetaClass, "FBufferedStream" },
        { *reader, FStream::kMetaClass, "FBlockStreamReader" },
        { *compression, FStream::kMetaClass, nullptr },
        // A subclass without a clone of its own clones into its base.
        { *limited, FMemoryStream::kMetaClass, "FMemoryStream" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.stream.getMetaClass(), &c.record) << c.stream.getClassName();
        EXPECT_TRUE(c.record.isDerivedFrom(CmObject::kClassName));
        EXPECT_TRUE(c.stream.isTypeOf(CmObject::kClassName, true));
        const IPtr<CmObject> clone = c.stream.clone();
        ASSERT_EQ(bool(clone), c.cloneClass != nullptr) << c.stream.getClassName();
        if (clone) {
            EXPECT_NE(clone.get(), &c.stream);
            EXPECT_STREQ(clone->getClassName(), c.cloneClass);
        }
    }
    EXPECT_EQ(FStream::kMetaClass.getParent(), &CmObject::kMetaClass);
    // FStream's record has no create function, so a bare FStream cannot be made from it.
    EXPECT_EQ(FStream::kMetaClass.getCreateFunction(), nullptr);
}

TEST(FStream, WritesWideTextAsItLiesInMemory)
{
    FMemoryStream stream;
    stream.setByteOrder(FStreamer::kBigEndian); // not applied to the text
    // The answer counts bytes, not characters: two units of two bytes make 4, and the terminator
    // makes it 6. Null text writes nothing, not even a terminator.
    EXPECT_EQ(stream.writeString16(u"hi", false), 4);
    EXPECT_EQ(stream.writeString16(u"hi", true), 6);
    EXPECT_EQ(stream.writeString16(nullptr, true), 0);
    const char16_t expected[] = { u'h', u'i', u'h', u'i', 0 };
    ASSERT_EQ(stream.getSize(), std::int64_t(sizeof expected));
    EXPECT_EQ(std::memcmp(stream.getData(), expected, sizeof expected), 0);
}

} // namespace
