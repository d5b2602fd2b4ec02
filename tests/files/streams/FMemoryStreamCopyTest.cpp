/*
 * Checks the ways in which a memory stream's content reaches another stream: whole-object copies,
 * copying between streams from a position, and a count followed by the bytes on an archive.
 * Expected archive bytes come from a small helper that uses the stream's own integer writing, so
 * they follow the chosen byte order. Memory streams stand on both sides where possible, while
 * limited and unsized streams provoke short writes, partial reads and a missing size. Failure
 * cases also look at what the target still holds afterwards.
 */
#include "files/streams/FMemoryStream.h"

#include "files/archives/FSimpleArchive.h"
#include "files/paths/FFileType.h"
#include "files/streams/FBufferStream.h"

#include "core/memory/Buffer.h"
#include "core/streaming/SeekMode.h"

#include "tests/files/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestSupport::contentOf;
using TestSupport::fillStream;
using TestSupport::LimitedStream;

namespace {

// Gives the four bytes that a count takes on an archive, by writing it to a fresh stream in the
// same byte order. The tests can so compare whole archives without spelling out either order.
std::string countBytes(std::int32_t count, std::int16_t byteOrder)
{
    FMemoryStream stream;
    stream.setByteOrder(byteOrder);
    EXPECT_TRUE(stream.writeInt32(count));
    return contentOf(stream);
}

TEST(FMemoryStreamCopy, ACopyIsPositionedAtItsEnd)
{
    FMemoryStream original;
    original.setByteOrder(FStreamer::kBigEndian);
    fillStream(original, "content");
    FMemoryStream copy(original);
    EXPECT_EQ(contentOf(copy), "content");
    EXPECT_NE(copy.getData(), original.getData());
    EXPECT_EQ(copy.tell(), 7);
    EXPECT_EQ(copy.getByteOrder(), FStreamer::kBigEndian);

    // A stream has no memory before its first write, and its copy must not allocate any either:
    // the data pointer stays null.
    FMemoryStream neverWritten;
    FMemoryStream emptyCopy(neverWritten);
    EXPECT_EQ(emptyCopy.getSize(), 0);
    EXPECT_EQ(emptyCopy.getData(), nullptr);
}

TEST(FMemoryStreamCopy, ACloneOfACallersMemoryGrowsInItsOwn)
{
    char memory[] = { 'f', 'i', 'x', 'e', 'd' };
    FMemoryStream original(memory, sizeof memory);
    original.setByteOrder(FStreamer::kBigEndian);
    original.setFileType(FFileType(0x54455854u));
    const IPtr<CmObject> made = original.clone();
    ASSERT_TRUE(made && made->isA(FMemoryStream::kClassName));
    auto& clone = static_cast<FMemoryStream&>(*made);
    EXPECT_EQ(contentOf(clone), "fixed");
    EXPECT_EQ(clone.tell(), 5); // original at 0, the clone at its end
    EXPECT_EQ(clone.getByteOrder(), FStreamer::kBigEndian);
    EXPECT_EQ(clone.getFileType().getMacType(), 0x54455854u);

    // The clone stands at 5, so these ten bytes are appended and give 15. The same growth is
    // impossible in the original, whose memory ends at byte 5.
    EXPECT_EQ(clone.writeRaw(" and grown", 10), 10);
    EXPECT_TRUE(clone.isOk());
    EXPECT_EQ(contentOf(clone), "fixed and grown");
    EXPECT_EQ(std::string(memory, sizeof memory), "fixed");
    EXPECT_EQ(original.getSize(), 5);
}

TEST(FMemoryStreamCopy, AssignCopiesTheBytesAndTheByteOrder)
{
    FMemoryStream other;
    other.setByteOrder(FStreamer::kBigEndian);
    fillStream(other, "new");
    FMemoryStream stream;
    fillStream(stream, "old content");
    stream.assign(other);
    EXPECT_EQ(contentOf(stream), "new");
    EXPECT_EQ(stream.tell(), 3);
    EXPECT_EQ(stream.getByteOrder(), FStreamer::kBigEndian);

    // Assigning a stream to itself must leave the bytes alone; emptying the target before copying
    // would lose them.
    stream.assign(stream);
    EXPECT_EQ(contentOf(stream), "new");
    EXPECT_EQ(stream.tell(), 3);
}

TEST(FMemoryStreamCopy, CopyFromEndsTheStreamJustAfterTheCopiedBytes)
{
    // The new size is position plus count, whatever the target held before. At 4 with count 2,
    // "0123" stays, "cd" follows and the old "6789" is cut. At 12 the two bytes between the old
    // end and the position become zero. When the source runs short, at 2 with count 7, six bytes
    // arrive, the size is still 9 and the last byte keeps its old "8".
    struct Case {
        std::int64_t position;
        std::uint32_t count;
        bool copied;
        std::string content;
    };
    // Into "0123456789" from a source "abcdefgh" positioned at 2.
    const std::vector<Case> cases = {
        { 0, 3, true, "cde" },
        { 4, 2, true, "0123cd" },
        { 8, 4, true, "01234567cdef" },
        { 12, 1, true, std::string("0123456789\0\0c", 13) },
        { 2, 6, true, "01cdefgh" },
        { 2, 7, false, "01cdefgh8" }, // the source holds only 6 more bytes
        { 0, 0, true, "" },
    };
    for (const Case& c : cases) {
        FMemoryStream memorySource;
        fillStream(memorySource, "abcdefgh");
        Buffer buffer("abcdefgh", 8);
        FBufferStream otherSource(buffer); // the chunked path
        // Both sources run through the same cases, so a caller sees the same result whichever way
        // the bytes are fetched.
        for (FStream* source : { static_cast<FStream*>(&memorySource), static_cast<FStream*>(&otherSource) }) {
            source->seek(2, kSeekFromStart);
            FMemoryStream stream;
            fillStream(stream, "0123456789");
            stream.seek(c.position, kSeekFromStart);
            EXPECT_EQ(stream.copyFrom(*source, c.count), c.copied) << source->getClassName() << " " << c.position;
            EXPECT_EQ(contentOf(stream), c.content) << source->getClassName() << " " << c.position;
        }
        // The source moves by the bytes it could give: a count of 7 ends at 2 + 6 = 8, not at 9.
        EXPECT_EQ(memorySource.tell(), 2 + std::min<std::int64_t>(c.count, 6));
    }
}

TEST(FMemoryStreamCopy, CopyFromRefusesANegativePosition)
{
    FMemoryStream source;
    fillStream(source, "abc");
    FMemoryStream stream;
    fillStream(stream, "kept");
    stream.seek(-10, kSeekFromStart);
    EXPECT_FALSE(stream.copyFrom(source, 3));
    EXPECT_EQ(contentOf(stream), "kept");
}

TEST(FMemoryStreamCopy, CopyFromIntoAFullCallersMemoryFails)
{
    char memory[4] = { 'w', 'x', 'y', 'z' };
    FMemoryStream stream(memory, 4);
    FMemoryStream source;
    fillStream(source, "abcdef");
    // Six bytes from position 0 do not fit into four. The copy is refused as a whole, so not even
    // the first four are overwritten, and the error flag is set.
    EXPECT_FALSE(stream.copyFrom(source, 6));
    EXPECT_FALSE(stream.isOk());
    EXPECT_EQ(std::string(memory, 4), "wxyz");
}

TEST(FMemoryStreamCopy, CopyToWritesTheWholeContentFromTheStart)
{
    FMemoryStream stream;
    fillStream(stream, "whole content");
    // A position in the middle shows that copyTo ignores it and begins at 0.
    stream.seek(6, kSeekFromStart);
    FMemoryStream destination;
    EXPECT_TRUE(stream.copyTo(destination));
    EXPECT_EQ(contentOf(destination), "whole content");
    EXPECT_EQ(stream.tell(), 0);

    LimitedStream small;
    // Room for 5 of the 13 bytes: an incomplete copy has to be reported as a failure.
    small.limitSizeTo(5);
    EXPECT_FALSE(stream.copyTo(small));

    FMemoryStream empty;
    EXPECT_TRUE(empty.copyTo(destination));
}

// The content alone, as writeTo puts it on an archive's stream.
bool writeThrough(const FMemoryStream& stream, FStream& archiveStream)
{
    FSimpleArchive archive(archiveStream, FArchive::kWriting);
    return stream.writeTo(archive);
}

// Reads one content from where the archive's stream stands. Callers rewind after writing, and a
// second call goes on with the content behind the first.
bool readThrough(FMemoryStream& stream, FStream& archiveStream)
{
    FSimpleArchive archive(archiveStream, FArchive::kReading);
    return stream.readFrom(archive);
}

TEST(FMemoryStreamCopy, WritesContentAsACountAndTheBytes)
{
    for (const std::int16_t byteOrder : { FStreamer::kLittleEndian, FStreamer::kBigEndian }) {
        FMemoryStream archive;
        archive.setByteOrder(byteOrder);
        FMemoryStream empty;
        // Empty content still writes its count of 0, which keeps the contents that follow readable
        // in order.
        EXPECT_TRUE(writeThrough(empty, archive));
        EXPECT_EQ(contentOf(archive), countBytes(0, byteOrder));

        FMemoryStream stream;
        fillStream(stream, std::string("a\0b", 3));
        stream.seek(2, kSeekFromStart); // the position does not matter
        EXPECT_TRUE(writeThrough(stream, archive));
        EXPECT_EQ(contentOf(archive), countBytes(0, byteOrder) + countBytes(3, byteOrder) + std::string("a\0b", 3));

        // The archive now holds a count of 0, then a count of 3 and its bytes. The first read
        // meets the 0 and leaves the target as it was; the second replaces the content and puts
        // the position at 0.
        archive.rewind();
        FMemoryStream target;
        fillStream(target, "unchanged by an empty content");
        EXPECT_TRUE(readThrough(target, archive));
        EXPECT_EQ(contentOf(target), "unchanged by an empty content");
        EXPECT_TRUE(readThrough(target, archive));
        EXPECT_EQ(contentOf(target), std::string("a\0b", 3));
        EXPECT_EQ(target.tell(), 0);
    }
}

TEST(FMemoryStreamCopy, WriteToReportsAnArchiveThatTakesLess)
{
    FMemoryStream stream;
    fillStream(stream, "twelve bytes");
    // The three sizes stop the writing at different places: before the count, inside its four
    // bytes, and after it with six of the twelve content bytes written.
    for (const std::int64_t room : { 0, 3, 10 }) {
        LimitedStream archive;
        archive.limitSizeTo(room);
        EXPECT_FALSE(writeThrough(stream, archive)) << room;
    }
}

TEST(FMemoryStreamCopy, ReadFromRefusesCountsTheArchiveCannotHold)
{
    const std::vector<std::string> archives = {
        countBytes(16, FStreamer::kLittleEndian) + "abc", // more than is left
        countBytes(0x7FFFFFFF, FStreamer::kLittleEndian) + "abc",
        countBytes(-1, FStreamer::kLittleEndian) + "abc",
        std::string("\x03\x00", 2), // no whole count
        "",
    };
    for (const std::string& bytes : archives) {
        FMemoryStream archive;
        fillStream(archive, bytes);
        FMemoryStream target;
        fillStream(target, "kept");
        // Position 2 makes visible that a refused read changes neither the bytes nor the position.
        // Unlike a failed write, it leaves the error flag alone too.
        target.seek(2, kSeekFromStart);
        EXPECT_FALSE(readThrough(target, archive)) << bytes.size();
        EXPECT_EQ(contentOf(target), "kept");
        EXPECT_EQ(target.tell(), 2);
        EXPECT_TRUE(target.isOk());
    }
}

// A stream that cannot tell its size: the archive knows no bytes left, so only the short read
// stops a count larger than what follows.
class UnsizedStream : public LimitedStream {
public:
    // Denies the size interface alone and passes other requests on, so the object still serves as
    // a normal stream. The result pointer is cleared because a caller may test it instead of the
    // code.
    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (iidEqual(iid, ISizeableStream::iid)) {
            *object = nullptr;
            return kNoInterface;
        }
        return LimitedStream::queryInterface(iid, object);
    }
};

TEST(FMemoryStreamCopy, ReadFromTakesAnArchiveThatAnswersInPiecesAndFailsAShortOne)
{
    const std::string bytes(3000, 'p');
    for (const bool sized : { true, false }) {
        UnsizedStream unsized;
        LimitedStream plain;
        LimitedStream& archive = sized ? plain : unsized;
        fillStream(archive, countBytes(3000, FStreamer::kLittleEndian) + bytes + "next");
        // With seven bytes per read, 3000 bytes need at least 429 reads, so a partial answer must
        // not be taken for the end of the archive.
        archive.limitReadsTo(7);
        FMemoryStream target;
        ASSERT_TRUE(readThrough(target, archive)) << sized;
        EXPECT_EQ(contentOf(target), bytes);
        // Four bytes of count and 3000 of content; "next" belongs to whatever is read after it.
        EXPECT_EQ(archive.tell(), 3004);

        UnsizedStream shortUnsized;
        LimitedStream shortPlain;
        LimitedStream& shortArchive = sized ? shortPlain : shortUnsized;
        // One byte is missing: 2999 follow a count of 3000. Without a known size this shows up
        // after most bytes have been read, so the target's old content must survive until the last
        // one has arrived.
        fillStream(shortArchive, countBytes(3000, FStreamer::kLittleEndian) + bytes.substr(1));
        FMemoryStream kept;
        fillStream(kept, "kept");
        EXPECT_FALSE(readThrough(kept, shortArchive)) << sized;
        EXPECT_EQ(contentOf(kept), "kept");
    }
}

} // namespace
