#include "files/filesystem/FFileSystem.h"
#include "files/paths/FPath.h"

#include "objects/CmTime.h"
#include "tests/files/FakeArchiveFileSystem.h"

#include <gtest/gtest.h>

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

} // namespace
