/*
 * Checks how a memory stream manages its bytes: growth in steps of 4096, position and size, zero
 * filling, and the hand-over of memory to a caller or to another stream. A stream either owns
 * memory that can grow or works in a caller's block, whose bounds it must respect. An error flag
 * links many of the tests: a failed allocation or a write that does not fit sets it, and later
 * writes are then refused although the content stays readable. The last tests cover reference
 * counting, interface views and creation through the class registry.
 */
#include "files/streams/FMemoryStream.h"

#include "core/base/ClassFactory.h"
#include "core/base/MetaClass.h"
#include "core/streaming/SeekMode.h"

#include "tests/files/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using TestSupport::contentOf;
using TestSupport::fillStream;

namespace {

// About 1.1 * 10^15 bytes, more than an allocation is expected to get. The value is positive and
// far from the 64-bit limit, so requests fail for lack of memory and not through overflow.
constexpr std::int64_t kUnobtainable = std::int64_t(1) << 50;

// Builds the string from a count because a literal converted to a string would end at its first
// zero byte.
std::string zeros(std::size_t count)
{
    return std::string(count, '\0');
}

TEST(FMemoryStream, GrowsInWholeSteps)
{
    FMemoryStream stream;
    EXPECT_EQ(stream.getData(), nullptr);
    EXPECT_EQ(stream.writeRaw("a", 1), 1);
    EXPECT_EQ(stream.getCapacity(), 4096);
    EXPECT_EQ(stream.getSize(), 1);
    EXPECT_EQ(stream.tell(), 1);

    const std::string more(4096, 'b');
    // 1 + 4096 = 4097 bytes pass the first step by one, so the capacity goes to the next multiple,
    // 8192. The byte already written has to survive the reallocation.
    EXPECT_EQ(stream.writeRaw(more.data(), 4096), 4096);
    EXPECT_EQ(stream.getCapacity(), 8192);
    EXPECT_EQ(stream.getSize(), 4097);
    EXPECT_EQ(contentOf(stream), "a" + more);
}

TEST(FMemoryStream, SetSizeRoundsTheCapacityUpAndNeverShrinksIt)
{
    // Capacity is the size rounded up to a multiple of 4096: 8193 needs three steps, 12288.
    // Starting from 5000 the stream has 8192 and keeps it for a size of 10. Zero and negative
    // sizes are the exception to keeping memory, as they give it up entirely and count as size 0.
    struct Case {
        std::int64_t before;
        std::int64_t size;
        std::int64_t capacity;
    };
    const std::vector<Case> cases = {
        { 0, 1, 4096 },
        { 0, 4096, 4096 },
        { 0, 4097, 8192 },
        { 5000, 10, 8192 },
        { 5000, 8193, 12288 },
        { 5000, 0, 0 },
        { 5000, -3, 0 },
    };
    for (const Case& c : cases) {
        FMemoryStream stream;
        ASSERT_TRUE(stream.setSize(c.before));
        EXPECT_TRUE(stream.setSize(c.size));
        EXPECT_EQ(stream.getSize(), std::max<std::int64_t>(c.size, 0)) << c.before << " to " << c.size;
        EXPECT_EQ(stream.getCapacity(), c.capacity) << c.before << " to " << c.size;
        EXPECT_EQ(stream.getData() == nullptr, c.capacity == 0);
        EXPECT_TRUE(stream.isOk());
    }
}

TEST(FMemoryStream, BytesNeverWrittenReadAsZero)
{
    FMemoryStream stream;
    ASSERT_TRUE(stream.setSize(4000)); // fresh memory from the allocator
    EXPECT_EQ(contentOf(stream), zeros(4000));

    fillStream(stream, "abcdef");
    ASSERT_TRUE(stream.setSize(3));
    // No new memory is needed to go from 3 to 6, so "def" would still lie there if growing did not
    // clear it.
    ASSERT_TRUE(stream.setSize(6)); // cut bytes do not come back
    EXPECT_EQ(contentOf(stream), std::string("abc") + zeros(3));

    FMemoryStream gap;
    EXPECT_EQ(gap.writeRaw("abc", 3), 3);
    // Seeking past the end changes no size yet. The write that follows fills bytes 3 to 99 with 97
    // zeros before it puts "z" at 100.
    gap.seek(100, kSeekFromStart);
    EXPECT_EQ(gap.writeRaw("z", 1), 1);
    EXPECT_EQ(gap.getSize(), 101);
    EXPECT_EQ(gap.tell(), 101);
    EXPECT_EQ(contentOf(gap), std::string("abc") + zeros(97) + "z");
}

TEST(FMemoryStream, WritingNothingBeyondTheEndStillExtendsTheSize)
{
    FMemoryStream stream;
    stream.seek(100, kSeekFromStart);
    // The size is raised to the position before any bytes are copied, so even a write of length 0
    // moves the end from 0 to 100.
    EXPECT_EQ(stream.writeRaw("x", 0), 0);
    EXPECT_EQ(stream.getSize(), 100);
    EXPECT_EQ(stream.tell(), 100);
    EXPECT_EQ(contentOf(stream), zeros(100));
}

TEST(FMemoryStream, SeeksAnywhereButPastTheEndFromTheEnd)
{
    // Seeking from the end is capped at the size, so 50 + 100 reaches 50, while 200 from the start
    // stays 200. There is no lower limit: 50 - 60 gives -10. A mode outside the three known ones,
    // or a sum that overflows, leaves the position where it was.
    struct Case {
        std::int64_t start;
        std::int64_t position;
        std::int32_t mode;
        std::int64_t reached;
    };
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // On a stream of 50 bytes.
    const std::vector<Case> cases = {
        { 0, 100, kSeekFromEnd, 50 },
        { 0, -10, kSeekFromEnd, 40 },
        { 0, -60, kSeekFromEnd, -10 },
        { 0, 200, kSeekFromStart, 200 },
        { 0, -7, kSeekFromStart, -7 },
        { 20, 5, kSeekFromCurrent, 25 },
        { 20, -30, kSeekFromCurrent, -10 },
        { 20, kMax, kSeekFromCurrent, 20 }, // would overflow: stays
        { 20, 5, 3, 20 },
        { 20, 5, -1, 20 },
    };
    for (const Case& c : cases) {
        FMemoryStream stream;
        fillStream(stream, std::string(50, 'x'));
        stream.seek(c.start, kSeekFromStart);
        EXPECT_EQ(stream.seek(c.position, c.mode), c.reached) << c.position << " mode " << c.mode;
        EXPECT_EQ(stream.tell(), c.reached);
    }
}

TEST(FMemoryStream, ReadsStopAtTheEnd)
{
    FMemoryStream stream;
    fillStream(stream, std::string(100, 'r'));
    char bytes[10];
    stream.seek(95, kSeekFromStart);
    EXPECT_EQ(stream.readRaw(bytes, 10), 5);
    EXPECT_EQ(stream.tell(), 100);
    EXPECT_EQ(stream.readRaw(bytes, 10), 0);
    EXPECT_EQ(stream.tell(), 100);

    // A read from beyond the end also pulls the position back to the end, from 300 to 100.
    stream.seek(300, kSeekFromStart);
    EXPECT_EQ(stream.readRaw(bytes, 10), 0);
    EXPECT_EQ(stream.tell(), 100);
}

TEST(FMemoryStream, MovesNothingAtANegativePosition)
{
    FMemoryStream stream;
    fillStream(stream, "abc");
    // A negative position is allowed, but nothing can be moved there. Both calls return 0 and keep
    // the position at -2, and the error flag stays unset, unlike after a write that does not fit.
    stream.seek(-2, kSeekFromStart);
    char bytes[4];
    EXPECT_EQ(stream.readRaw(bytes, 4), 0);
    EXPECT_EQ(stream.writeRaw("xy", 2), 0);
    EXPECT_EQ(stream.tell(), -2);
    EXPECT_EQ(contentOf(stream), "abc");
    EXPECT_TRUE(stream.isOk());
}

TEST(FMemoryStream, NeverWritesPastACallersMemory)
{
    // The stream is told of 100 of the 110 bytes. The last ten keep their "#" as long as nothing
    // is written past the given length.
    std::array<char, 110> memory;
    memory.fill('#');
    FMemoryStream stream(memory.data(), 100);
    EXPECT_EQ(stream.getSize(), 100);
    EXPECT_EQ(stream.writeRaw(std::string(60, 'a').data(), 60), 60);
    EXPECT_EQ(stream.writeRaw(std::string(40, 'b').data(), 40), 40);
    EXPECT_TRUE(stream.isOk());

    // From 99, two bytes would end at 101. The write is refused whole, so byte 99 keeps its "b"
    // instead of taking the "c" that would fit.
    stream.seek(-1, kSeekFromCurrent);
    EXPECT_EQ(stream.writeRaw("cd", 2), 0); // would reach byte 101
    EXPECT_FALSE(stream.isOk());
    EXPECT_EQ(std::string(memory.data(), 110), std::string(60, 'a') + std::string(40, 'b') + std::string(10, '#'));
    EXPECT_EQ(stream.getData(), reinterpret_cast<std::uint8_t*>(memory.data()));

    stream.rewind();
    EXPECT_EQ(stream.writeRaw("x", 1), 0); // the error lasts
    char first = 0;
    EXPECT_EQ(stream.readRaw(&first, 1), 1); // the content is kept
    EXPECT_EQ(first, 'a');
}

TEST(FMemoryStream, CallersMemoryChangesSizeOnlyWithinAWholeStep)
{
    std::array<char, 100> small {};
    FMemoryStream smallStream(small.data(), 100);
    // A size is allowed if its rounded capacity equals the caller's length. Here 50 rounds to
    // 4096, which differs from 100, so even shrinking fails.
    EXPECT_FALSE(smallStream.setSize(50));
    EXPECT_FALSE(smallStream.isOk());
    EXPECT_EQ(smallStream.getSize(), 100);

    std::vector<char> page(4096, 'p');
    FMemoryStream pageStream(page.data(), 4096);
    // For a block of 4096 bytes, 50 and 4000 both round to the length it already has, so no new
    // memory is asked for.
    EXPECT_TRUE(pageStream.setSize(50));
    EXPECT_TRUE(pageStream.setSize(4000));
    EXPECT_TRUE(pageStream.isOk());
    EXPECT_EQ(pageStream.getCapacity(), 4096);
    EXPECT_FALSE(pageStream.compact());

    EXPECT_TRUE(pageStream.setSize(0)); // forgotten, not freed
    EXPECT_EQ(pageStream.getData(), nullptr);
    // With the page given up, the write allocates memory of the stream's own, and the caller's
    // bytes stay untouched.
    EXPECT_EQ(pageStream.writeRaw("own", 3), 3);
    EXPECT_NE(pageStream.getData(), reinterpret_cast<std::uint8_t*>(page.data()));
    EXPECT_EQ(page[0], 'p');
}

TEST(FMemoryStream, BadCallerMemoryGivesAGrowableStream)
{
    char memory[4];
    // Null memory with a length and a valid pointer with a negative length are both treated as no
    // memory at all. The streams are reference counted, so release() ends them instead of delete.
    for (FMemoryStream* stream : { new FMemoryStream(nullptr, 10), new FMemoryStream(memory, -1) }) {
        EXPECT_EQ(stream->getSize(), 0);
        EXPECT_EQ(stream->writeRaw("grow", 4), 4);
        EXPECT_EQ(contentOf(*stream), "grow");
        stream->release();
    }
}

TEST(FMemoryStream, KeepsItsContentWhenMemoryCannotBeHad)
{
    FMemoryStream stream;
    fillStream(stream, "precious");
    ISizeableStream& sizeable = stream;
    EXPECT_EQ(sizeable.setStreamSize(kUnobtainable), kOperationFailed);
    EXPECT_FALSE(stream.isOk());
    EXPECT_EQ(contentOf(stream), "precious");
    // One byte would fit easily, but the error flag set by the failed resize blocks writing.
    EXPECT_EQ(stream.writeRaw("x", 1), 0);
    EXPECT_EQ(sizeable.setStreamSize(4), kOperationFailed); // the flag stays

    FMemoryStream farWrite;
    fillStream(farWrite, "kept");
    // The seek itself succeeds; the write fails because the stream would have to grow to one byte
    // past that position.
    farWrite.seek(kUnobtainable, kSeekFromStart);
    EXPECT_EQ(farWrite.writeRaw("x", 1), 0);
    EXPECT_EQ(contentOf(farWrite), "kept");

    FMemoryStream overflow;
    // Position plus four bytes passes the 64-bit maximum by two. This has to be noticed before the
    // sum is used, as a wrapped negative end would look small enough to fit.
    overflow.seek(std::numeric_limits<std::int64_t>::max() - 2, kSeekFromStart);
    EXPECT_EQ(overflow.writeRaw("abcd", 4), 0);
    EXPECT_EQ(overflow.getSize(), 0);
}

TEST(FMemoryStream, AnswersAndSetsItsSizeThroughTheInterface)
{
    FMemoryStream stream;
    ISizeableStream& sizeable = stream;
    EXPECT_EQ(sizeable.setStreamSize(300), kResultOk);
    std::int64_t size = 0;
    EXPECT_EQ(sizeable.getStreamSize(&size), kResultOk);
    EXPECT_EQ(size, 300);
    EXPECT_EQ(sizeable.getStreamSize(nullptr), kInvalidArgument);
}

TEST(FMemoryStream, ClearsCompactsAndTruncates)
{
    FMemoryStream cleared;
    fillStream(cleared, "abc");
    // Clearing sets the size to 0 but keeps the memory for reuse, whereas setSize(0) drops it.
    cleared.clear();
    EXPECT_EQ(cleared.getSize(), 0);
    EXPECT_EQ(cleared.getCapacity(), 4096);

    // Truncating cuts at the position and trims the capacity to the exact size, without rounding
    // to 4096. At 3, "abc" remains in 3 bytes. Position 20 lies past the end and adds nothing, -4
    // counts as 0, and empty content leaves no memory.
    struct Case {
        std::int64_t position;
        std::string kept;
    };
    const std::vector<Case> cases = { { 3, "abc" }, { 0, "" }, { 6, "abcdef" }, { 20, "abcdef" }, { -4, "" } };
    for (const Case& c : cases) {
        FMemoryStream stream;
        fillStream(stream, "abcdef");
        stream.seek(c.position, kSeekFromStart);
        EXPECT_TRUE(stream.truncate());
        EXPECT_EQ(contentOf(stream), c.kept) << c.position;
        EXPECT_EQ(stream.getCapacity(), std::int64_t(c.kept.size()));
        EXPECT_EQ(stream.getData() == nullptr, c.kept.empty());
    }
}

TEST(FMemoryStream, DetachesItsMemoryForTheCaller)
{
    FMemoryStream stream;
    fillStream(stream, "mine");
    // Fails on purpose to set the error flag, so that isOk() below shows that detaching resets it.
    ASSERT_FALSE(stream.setSize(kUnobtainable));
    void* memory = stream.detachData();
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(memory), 4), "mine");
    // The caller owns the detached block and ends it with free(), so the stream's allocation must
    // come from the malloc family.
    std::free(memory);

    EXPECT_EQ(stream.getData(), nullptr);
    EXPECT_EQ(stream.getCapacity(), 0);
    // Detaching keeps the size of 4 although the memory is gone. The read below must therefore
    // check for memory and not rely on the size alone.
    EXPECT_EQ(stream.getSize(), 4);
    EXPECT_EQ(stream.tell(), 0);
    EXPECT_TRUE(stream.isOk());
    char byte = 0;
    EXPECT_EQ(stream.readRaw(&byte, 1), 0);
}

TEST(FMemoryStream, TakesOverAnotherStreamsMemory)
{
    FMemoryStream other;
    other.setByteOrder(FStreamer::kBigEndian);
    fillStream(other, "moved");
    other.seek(2, kSeekFromStart);
    const std::uint8_t* memory = other.getData();

    FMemoryStream stream;
    fillStream(stream, "old");
    // The pointer itself changes hands, so no bytes are copied. Position and byte order come
    // along, and the source is left empty at 0.
    stream.take(other);
    EXPECT_EQ(stream.getData(), memory);
    EXPECT_EQ(contentOf(stream), "moved");
    EXPECT_EQ(stream.tell(), 2);
    EXPECT_EQ(stream.getByteOrder(), FStreamer::kBigEndian);
    EXPECT_EQ(other.getData(), nullptr);
    EXPECT_EQ(other.getSize(), 0);
    EXPECT_EQ(other.tell(), 0);

    // Taking from itself must do nothing, since emptying the source would empty the target as
    // well.
    stream.take(stream);
    EXPECT_EQ(contentOf(stream), "moved");
}

TEST(FMemoryStream, AnswersItsInterfacesAsOneObject)
{
    auto* stream = new FMemoryStream;
    for (const FUID& iid : { IMemoryStream::iid, ISizeableStream::iid, IBStream::iid, FUnknown::iid }) {
        void* view = nullptr;
        ASSERT_EQ(stream->queryInterface(iid, &view), kResultOk);
        // The views may have different addresses, so they are compared after mapping each one back
        // to its object.
        EXPECT_EQ(FObject::fromUnknown(static_cast<FUnknown*>(view)), static_cast<FObject*>(stream));
        // A new object starts with one reference and the query adds a second, hence 3 here. The
        // two releases bring each round back to 1, so the final release returns 0 and destroys the
        // object.
        EXPECT_EQ(stream->addRef(), 3u);
        stream->release();
        static_cast<FUnknown*>(view)->release();
    }
    EXPECT_EQ(stream->release(), 0u);
}

TEST(FMemoryStream, TheClassRegistryCreatesItByNameAndByInterfaceId)
{
    ClassFactory* factory = ClassFactory::instance(true);
    ASSERT_NE(factory, nullptr);
    const MetaClass* record = factory->findByName("FMemoryStream");
    ASSERT_EQ(record, &FMemoryStream::kMetaClass);
    EXPECT_EQ(record->getParent(), &FStream::kMetaClass);
    EXPECT_TRUE(record->isDerivedFrom("CmObject"));
    EXPECT_EQ(FStream::kMetaClass.getParent(), &CmObject::kMetaClass);
    EXPECT_EQ(factory->findByName("FStream"), &FStream::kMetaClass);

    IPtr<FUnknown> byName = factory->createByName("FMemoryStream");
    auto* stream = castObject<FMemoryStream>(byName);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->getSize(), 0);

    IPtr<FUnknown> byId = factory->createByClassId(IMemoryStream::iid);
    ASSERT_NE(byId.get(), nullptr);
    void* view = nullptr;
    ASSERT_EQ(byId->queryInterface(IMemoryStream::iid, &view), kResultOk);
    EXPECT_EQ(view, byId.get()); // handed out as its IMemoryStream view
    // The query added a reference besides the one byId holds, and it has to be given back here.
    static_cast<FUnknown*>(view)->release();
    EXPECT_NE(castObject<FMemoryStream>(byId), nullptr);

    // Being registered is not enough: FStream is found by name above, yet creating it gives null.
    EXPECT_EQ(factory->createByName("FStream").get(), nullptr); // abstract
}

} // namespace
