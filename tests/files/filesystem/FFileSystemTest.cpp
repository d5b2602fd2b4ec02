/*
 * Checks two behaviours of the base file system class through test file systems: getFileTimes
 * reports success without touching the caller's times, and a copy between two file systems fails
 * when the destination cannot be closed. In the copy test the bytes come from the fake archive and
 * go to a stream made by the destination. closeStream then reports failure, and the copy answers
 * by calling deleteFile on the destination, which keeps the path for the test to compare.
 */
#include "files/filesystem/FFileSystem.h"
#include "files/paths/FPath.h"

#include "files/streams/FMemoryStream.h"
#include "objects/CmTime.h"
#include "tests/files/FakeArchiveFileSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The fake archive keeps the base answers for times.
TEST(FFileSystem, TheBaseAnswersTimesWithTrueAndLeavesThemAlone)
{
    auto fileSystem = adopt(new TestSupport::FakeArchiveFileSystem({ { u"/a.txt", "a" } }));
    FPath file(u"/a.txt", FPath::kFile);
    CmTime modified(1, 2, 3);
    CmTime created(4, 5, 6);
    EXPECT_TRUE(fileSystem->getFileTimes(&file, modified, created));
    EXPECT_EQ(modified.getSeconds(), CmTime(1, 2, 3).getSeconds());
    EXPECT_EQ(created.getSeconds(), CmTime(4, 5, 6).getSeconds());
}

// Takes every byte, then cannot close what it wrote, as a full disk or a lost share can.
class UnclosableFileSystem : public FFileSystem {
public:
    FStream* createStream(FPath*, std::int32_t, std::int32_t*) override { return new FMemoryStream; }
    bool closeStream(FStream* stream) override
    {
        // The stream is released even though closing fails, because createStream handed out a new
        // object that would otherwise leak.
        if (stream)
            stream->release();
        return false;
    }
    bool deleteFile(FPath* path) override
    {
        deleted.push_back(TestSupport::utf8Of(*path));
        return true;
    }
    IPtr<CmObject> clone() const override { return adopt(new UnclosableFileSystem); }
    std::vector<std::string> deleted;
};

TEST(FFileSystem, ACopyThatCannotBeClosedFailsAndIsRemoved)
{
    auto source = adopt(new TestSupport::FakeArchiveFileSystem({ { u"/a.txt", "all the bytes" } }));
    auto destination = adopt(new UnclosableFileSystem);
    FPath from(u"/a.txt", FPath::kFile);
    FPath to(u"/b.txt", FPath::kFile);
    EXPECT_FALSE(FFileSystem::copyFileBetween(*source, from, *destination, to, nullptr, false, nullptr));
    EXPECT_EQ(destination->deleted, std::vector<std::string> { "/b.txt" });
}

} // namespace
