/*
 * Checks a cache of open files against real files in a temporary folder. The tests open a path
 * through the cache, change what is on disk, open the path again and compare bytes, size, date and
 * handle to see whether the cache noticed. The last test opens more files than the cache may hold
 * and follows one descriptor until its last holder lets go.
 */
#include "net/http/detail/OpenFileCache.h"

#include "../../../support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using Net::detail::OpenDiskFile;
using Net::detail::OpenFileCache;

namespace {

// Fixed times, stamped on the files by writeFile, make the expected date texts independent of when
// the test runs.
constexpr time_t kFirstTime = 1580702706; // Mon, 03 Feb 2020 04:05:06 GMT
constexpr time_t kLaterTime = 1580702766; // a minute later

void writeFile(const std::filesystem::path& path, const std::string& bytes, time_t modified = kFirstTime)
{
    // Writing in place keeps the same file under the path, unlike the rename case below. The
    // unnamed stream is closed at the end of this statement, so the bytes are on file before
    // utimes sets the time; a later flush would overwrite it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    const timeval times[2] = { { modified, 0 }, { modified, 0 } };
    ::utimes(path.c_str(), times);
}

// The whole file as its handle reads it now.
std::string bytesOf(const OpenDiskFile& file)
{
    std::string bytes(static_cast<std::size_t>(file.getSize()), '\0');
    // Reads at an explicit offset, so the shared descriptor's file position is neither used nor
    // moved.
    const ssize_t read = ::pread(file.getDescriptor(), bytes.data(), bytes.size(), 0);
    // A failed read gives an empty string and a short read a shorter one, so either shows up as a
    // mismatch in the caller.
    bytes.resize(read < 0 ? 0 : static_cast<std::size_t>(read));
    return bytes;
}

struct ChangeCase {
    const char* what;
    std::function<void(const std::filesystem::path&)> change;
    const char* bytesAfter; // null: the path no longer names a regular file
    // Null leaves the date unchecked, as for the appended file, whose time is that of the test
    // run.
    const char* lastModifiedAfter;
};

TEST(OpenFileCache, AFileChangedReplacedOrRemovedIsNeverServedAsItWas)
{
    // Each row leaves a different trace. "NEW BYTES" has the nine bytes of "old bytes", so only
    // the time gives it away; the renamed file has the same time as the old one, but it is another
    // file with another size.
    const std::vector<ChangeCase> cases = {
        { "rewritten with the same size and a new time",
            [](const auto& path) { writeFile(path, "NEW BYTES", kLaterTime); }, "NEW BYTES",
            "Mon, 03 Feb 2020 04:06:06 GMT" },
        { "grown", [](const auto& path) { std::ofstream(path, std::ios::binary | std::ios::app) << " and more"; },
            "old bytes and more", nullptr },
        { "replaced by another file (renamed over it)",
            [](const auto& path) {
                writeFile(path.string() + ".new", "the replacement");
                std::filesystem::rename(path.string() + ".new", path);
            },
            "the replacement", "Mon, 03 Feb 2020 04:05:06 GMT" },
        { "removed", [](const auto& path) { std::filesystem::remove(path); }, nullptr, nullptr },
        { "replaced by a folder",
            [](const auto& path) {
                std::filesystem::remove(path);
                std::filesystem::create_directory(path);
            },
            nullptr, nullptr },
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TemporaryFolder folder;
        const auto path = folder.path() / "page.html";
        writeFile(path, "old bytes");
        OpenFileCache cache(4);
        // This handle is kept across the change, so the second open has to notice the change while
        // the old file is still in use.
        const auto before = cache.open(path.string());
        ASSERT_TRUE(before);
        EXPECT_EQ(bytesOf(*before), "old bytes");
        EXPECT_EQ(before->getLastModified(), "Mon, 03 Feb 2020 04:05:06 GMT");
        c.change(path);
        const auto after = cache.open(path.string());
        if (c.bytesAfter == nullptr) {
            EXPECT_FALSE(after);
            // The failed open must also take out the entry left by the first one.
            EXPECT_EQ(cache.countOpen(), 0u) << "a file that went is not held";
            continue;
        }
        ASSERT_TRUE(after);
        EXPECT_EQ(bytesOf(*after), c.bytesAfter);
        EXPECT_EQ(after->getSize(), std::int64_t(std::string(c.bytesAfter).size()));
        if (c.lastModifiedAfter) {
            EXPECT_EQ(after->getLastModified(), c.lastModifiedAfter);
        }
        EXPECT_EQ(cache.countOpen(), 1u);
    }
}

TEST(OpenFileCache, AnUnchangedFileKeepsItsHandle)
{
    TestSupport::TemporaryFolder folder;
    const auto path = folder.path() / "a.txt";
    writeFile(path, "same");
    OpenFileCache cache;
    const auto first = cache.open(path.string());
    ASSERT_TRUE(first);
    // Compares the handles themselves, not their content: an unchanged file is not opened a second
    // time.
    EXPECT_EQ(cache.open(path.string()), first);
    EXPECT_FALSE(cache.open((folder.path() / "missing.txt").string()));
    EXPECT_FALSE(cache.open(folder.path().string())) << "a folder is not a file to serve";
}

TEST(OpenFileCache, HoldsAtMostItsBoundAndClosesAHandleWhenItsLastHolderGoes)
{
    TestSupport::TemporaryFolder folder;
    OpenFileCache cache(4);
    std::vector<std::string> paths;
    for (int i = 0; i < 10; ++i) {
        paths.push_back((folder.path() / ("f" + std::to_string(i))).string());
        writeFile(paths.back(), "file " + std::to_string(i));
    }
    auto first = cache.open(paths[0]);
    ASSERT_TRUE(first);
    // The number is noted now because it is needed once the handle is gone.
    const int firstDescriptor = first->getDescriptor();
    // Nine further files through a cache of four push the first one out.
    for (std::size_t i = 1; i < paths.size(); ++i) {
        ASSERT_TRUE(cache.open(paths[i]));
        EXPECT_LE(cache.countOpen(), 4u);
    }
    EXPECT_EQ(cache.countOpen(), 4u);
    // Dropped from the cache while a reply still holds it: it stays open for that reply.
    EXPECT_EQ(bytesOf(*first), "file 0");
    EXPECT_NE(::fcntl(firstDescriptor, F_GETFD), -1);
    // F_GETFD fails on a closed descriptor. No file may be opened between this release and the
    // check, since the system could give the same number out again.
    first = nullptr;
    EXPECT_EQ(::fcntl(firstDescriptor, F_GETFD), -1) << "the dropped handle is closed with its last holder";
    // The most recent ones stayed.
    const auto last = cache.open(paths.back());
    ASSERT_TRUE(last);
    EXPECT_EQ(bytesOf(*last), "file 9");
}

} // namespace
