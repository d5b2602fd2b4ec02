#include "files/archives/detail/InflatedMembers.h"

#include "files/archives/FResourceArchive.h"
#include "files/compression/ZLibEngine.h"
#include "files/streams/FMemoryStream.h"

#include "tests/files/CompressionTestSupport.h"
#include "tests/files/ResourceArchiveTestSupport.h"
#include "tests/files/StreamTestSupport.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Files::detail::InflatedMembers;
using namespace TestSupport;

namespace {

// A stream over the text, as an inflating member stream gives it.
IPtr<FStream> streamOf(const std::string& text)
{
    auto stream = makeObject<FMemoryStream>();
    fillStream(*stream, text);
    return stream;
}

// Members kept and read back, in a cache of a given size: each step keeps (or reads) the member at
// an offset, and the members still kept afterwards are listed.
TEST(InflatedMembers, KeepsWhatFitsAndDropsTheLeastRecentlyRead)
{
    struct Step {
        enum { Keep, Read } action;
        std::int64_t offset;
        std::size_t bytes;
        bool kept; // whether the step hands out a stream over kept bytes
    };
    struct Case {
        const char* name;
        std::size_t capacity;
        std::vector<Step> steps;
        std::vector<std::int64_t> keptAfter;
    };
    const std::vector<Case> cases = {
        { "all fit", 300, { { Step::Keep, 1, 100, true }, { Step::Keep, 2, 100, true }, { Step::Read, 1, 100, true } },
            { 1, 2 } },
        { "the oldest goes", 250,
            { { Step::Keep, 1, 100, true }, { Step::Keep, 2, 100, true }, { Step::Keep, 3, 100, true } }, { 2, 3 } },
        { "a read makes it recent", 250,
            { { Step::Keep, 1, 100, true }, { Step::Keep, 2, 100, true }, { Step::Read, 1, 100, true },
                { Step::Keep, 3, 100, true } },
            { 1, 3 } },
        { "larger than the cache", 250, { { Step::Keep, 1, 100, true }, { Step::Keep, 2, 300, false } }, { 1 } },
        { "larger than a member may be", InflatedMembers::kMaxMemberBytes * 4,
            { { Step::Keep, 1, InflatedMembers::kMaxMemberBytes + 1, false } }, {} },
        { "empty", 250, { { Step::Keep, 1, 0, false } }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InflatedMembers cache(c.capacity);
        for (const Step& step : c.steps) {
            const std::string content(step.bytes, static_cast<char>('a' + step.offset));
            IPtr<FStream> stream;
            if (step.action == Step::Keep) {
                IPtr<FStream> inflating = streamOf(content);
                stream = cache.keep(step.offset, 7, *inflating, static_cast<std::int64_t>(step.bytes));
            } else {
                stream = cache.open(step.offset, 7);
            }
            ASSERT_EQ(stream != nullptr, step.kept);
            if (stream) {
                EXPECT_EQ(readAll(*stream), content);
            }
        }
        std::vector<std::int64_t> kept;
        std::size_t bytes = 0;
        for (std::int64_t offset = 1; offset <= 3; ++offset)
            if (IPtr<FStream> stream = cache.open(offset, 7)) {
                kept.push_back(offset);
                bytes += readAll(*stream).size();
            }
        EXPECT_EQ(kept, c.keptAfter);
        EXPECT_EQ(cache.getBytes(), bytes);
        EXPECT_LE(cache.getBytes(), c.capacity);
    }
}

// A member is its place in the container: the same offset with another stored size is another one.
TEST(InflatedMembers, AMemberIsKnownByOffsetAndStoredSize)
{
    InflatedMembers cache;
    IPtr<FStream> inflating = streamOf("first");
    ASSERT_TRUE(cache.keep(100, 20, *inflating, 5));
    EXPECT_TRUE(cache.open(100, 20));
    EXPECT_FALSE(cache.open(100, 21));
    EXPECT_FALSE(cache.open(101, 20));
}

// A member that inflates to fewer bytes than its directory says is not kept (the reader gets the
// member as it comes, not a padded copy).
TEST(InflatedMembers, AShortMemberIsNotKept)
{
    InflatedMembers cache;
    IPtr<FStream> inflating = streamOf("only nine");
    EXPECT_FALSE(cache.keep(1, 1, *inflating, 20));
    EXPECT_EQ(cache.countMembers(), 0u);
    EXPECT_EQ(cache.getBytes(), 0u);
}

// A reader keeps its member's bytes while the cache drops them, and cannot change them for others.
TEST(InflatedMembers, ReadersKeepTheirBytesAndCannotChangeThem)
{
    InflatedMembers cache;
    IPtr<FStream> inflating = streamOf("member bytes");
    IPtr<FStream> first = cache.keep(1, 1, *inflating, 12);
    ASSERT_TRUE(first);
    IPtr<FStream> second = cache.open(1, 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(first->writeRaw("XXXX", 4), 0);
    EXPECT_FALSE(first->clone());
    cache.clear();
    EXPECT_EQ(cache.countMembers(), 0u);
    EXPECT_FALSE(cache.open(1, 1));
    first->rewind();
    EXPECT_EQ(readAll(*first), "member bytes");
    EXPECT_EQ(readAll(*second), "member bytes");
}

class InflatedArchiveMembers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.path().empty());
        ASSERT_TRUE(ZLib::ZLibEngine::registerEngine());
    }
    [[nodiscard]] std::filesystem::path file(const char* name) const { return m_folder.path() / name; }
    TemporaryFolder m_folder;
};

// The archive reads a compressed member the same every time, and after its container was opened
// again over another archive of the same layout (the same offsets and sizes) the new bytes come,
// not the ones inflated before.
TEST_F(InflatedArchiveMembers, ReadsAreExactAndAReopenedContainerIsReadAnew)
{
    const std::string before = compressibleBytes(40000);
    std::string after = before;
    for (char& c : after)
        c = c == 'a' ? 'b' : c == 'b' ? 'a' : c; // the same compressed length, other bytes
    ASSERT_NE(before, after);
    ASSERT_TRUE(writeArchive(file("app.zpk"), true, { { u"/page.html", before } }));
    IPtr<FResourceArchive> archive = openArchive(file("app.zpk"));
    ASSERT_TRUE(archive);
    for (int read = 0; read < 3; ++read) {
        IPtr<FStream> stream = openMember(*archive, u"/page.html");
        ASSERT_TRUE(stream);
        EXPECT_EQ(readAll(*stream), before) << "read " << read;
        EXPECT_EQ(archive->getStreamFileSize(stream), std::int64_t(before.size()));
    }
    const auto* entry = static_cast<const FResourceEntry*>(archive->findNode(member(u"/page.html")));
    ASSERT_TRUE(entry && entry->isCompressed());
    const std::int64_t offset = entry->getOffset();
    const std::int64_t stored = entry->getStoredSize();

    ASSERT_TRUE(archive->close());
    ASSERT_TRUE(writeArchive(file("app.zpk"), true, { { u"/page.html", after } }));
    ASSERT_TRUE(archive->open());
    entry = static_cast<const FResourceEntry*>(archive->findNode(member(u"/page.html")));
    ASSERT_TRUE(entry);
    if (entry->getOffset() != offset || entry->getStoredSize() != stored)
        GTEST_SKIP() << "the other bytes did not compress to the same size; the case is not shown";
    IPtr<FStream> stream = openMember(*archive, u"/page.html");
    ASSERT_TRUE(stream);
    EXPECT_TRUE(readAll(*stream) == after) << "the bytes inflated before the reopening came back";
}

} // namespace
