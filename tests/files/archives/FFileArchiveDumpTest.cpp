/*
 * Writes a small archive to disk, opens it and compares the console output of dump() line by line,
 * first with the archive open and then after close(), when nothing may be printed.
 */
#include "files/archives/FResourceArchive.h"

#include "tests/files/RecordingConsole.h"
#include "tests/files/ResourceArchiveTestSupport.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

using namespace TestSupport;

TEST(FFileArchiveDump, PrintsTheTreeDepthFirstWithOneTabPerLevel)
{
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const auto path = folder.path() / "app.zpk";
    ASSERT_TRUE(writeArchive(path, false, { { u"/index.html", "0123456789" }, { u"/js/app.js", "abc" } }));
    IPtr<FResourceArchive> archive = openArchive(path);
    ASSERT_TRUE(archive);

    auto log = std::make_shared<RecordingConsole::Log>();
    auto console = makeObject<RecordingConsole>(log);
    archive->dump(*console);
    // The 25-byte file header comes first, so index.html starts at 25 and app.js at 25 + 10 = 35.
    EXPECT_EQ(*log,
        (RecordingConsole::Log { "write:<root>\n", "write:\t\"index.html\" size = 10 Bytes, offset = 25\n",
            "write:\t<js>\n", "write:\t\t\"app.js\" size = 3 Bytes, offset = 35\n" }));

    // Without this the lines of the first dump would hide whether the closed archive prints
    // anything.
    log->clear();
    ASSERT_TRUE(archive->close());
    archive->dump(*console);
    EXPECT_TRUE(log->empty());
}
