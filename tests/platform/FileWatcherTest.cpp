/*
 * Checks the watcher on real folders: changes inside a watched folder, the end of the folder
 * itself, wake bytes, and a queue that overflows. Changes are made first and then collected with
 * wait, which hands over events and wake bytes in batches.
 */
#include "platform/FileWatcher.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using Platform::FileWatcher;

// Waits (bounded) until an event for the watch with the change arrives.
bool waitForChange(FileWatcher& watcher, int watch, std::uint32_t change, const std::string& name)
{
    // Makes at most 50 calls, so a missing event fails the test instead of hanging it. Events that
    // do not match are dropped, as is the rest of a matching batch, so changes must be awaited in
    // the order they are made.
    for (int round = 0; round < 50; ++round) {
        const FileWatcher::Batch batch = watcher.wait(100);
        if (batch.failed)
            return false;
        for (const FileWatcher::Event& event : batch.events) {
            // changes is a set of bits and may hold more than the one asked for.
            if (event.watch == watch && (event.changes & change) && event.name == name)
                return true;
        }
    }
    return false;
}

TEST(FileWatcher, ReportsChangesInsideAFolderAndOfTheFolderItself)
{
    TestSupport::TemporaryFolder folder;
    FileWatcher watcher;
    ASSERT_TRUE(watcher.isValid());
    const std::string root = folder.path().string();
    std::filesystem::create_directory(root + "/sub");
    const int watch = watcher.add((root + "/sub").c_str());
    ASSERT_GE(watch, 0);
    EXPECT_EQ(watcher.add((root + "/sub/.").c_str()), watch) << "one item, one watch";

    std::ofstream(root + "/sub/a.txt") << "x";
    EXPECT_TRUE(waitForChange(watcher, watch, FileWatcher::Created, "a.txt"));
    std::ofstream(root + "/sub/a.txt", std::ios::app) << "y";
    EXPECT_TRUE(waitForChange(watcher, watch, FileWatcher::Modified, "a.txt"));
    // The file has to go first, since remove deletes only empty folders.
    std::filesystem::remove(root + "/sub/a.txt");
    EXPECT_TRUE(waitForChange(watcher, watch, FileWatcher::Deleted, "a.txt"));
    std::filesystem::remove(root + "/sub");
    // An event about the watched folder itself carries an empty name.
    EXPECT_TRUE(waitForChange(watcher, watch, FileWatcher::Deleted, ""));
    EXPECT_FALSE(watcher.remove(watch)) << "the system ended the watch with its item";
    EXPECT_EQ(watcher.add((root + "/missing").c_str()), -1);
}

TEST(FileWatcher, WakeBytesEndAWaitInOrder)
{
    FileWatcher watcher;
    ASSERT_TRUE(watcher.isValid());
    ASSERT_TRUE(watcher.wake('c'));
    ASSERT_TRUE(watcher.wake('q'));
    // Both bytes were sent before the wait, so a single batch must bring them together and in
    // order.
    const FileWatcher::Batch batch = watcher.wait(-1);
    EXPECT_FALSE(batch.failed);
    EXPECT_EQ(batch.wakeBytes, (std::vector<char> { 'c', 'q' }));
    EXPECT_TRUE(batch.events.empty());
    EXPECT_TRUE(watcher.wait(0).wakeBytes.empty()) << "nothing is left to read";
}

} // namespace

// More changes than the system's queue holds: the overflow itself arrives, without a watch, so that
// whoever listens knows that changes went untold.
TEST(FileWatcher, AnOverflowedQueueIsReported)
{
    std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
    long limit = 0;
    // The cap keeps the number of writes below within reason.
    if (!(limitFile >> limit) || limit <= 0 || limit > 200000)
        GTEST_SKIP() << "the system's queue limit is unknown or too large to fill here";
    TestSupport::TemporaryFolder folder;
    FileWatcher watcher;
    ASSERT_TRUE(watcher.isValid());
    const std::string root = folder.path().string();
    ASSERT_GE(watcher.add(root.c_str()), 0);
    // Two files written in turn: equal events in a row would be merged into one.
    std::ofstream first(root + "/a.txt");
    std::ofstream second(root + "/b.txt");
    // Two writes a round give limit + 200 changes: for a limit of 16384, 8292 rounds and 16584
    // writes. No wait is called meanwhile, as that would empty the queue.
    for (long change = 0; change < limit / 2 + 100; ++change) {
        // Without the flush, the stream would gather many characters into one write and so one
        // event.
        first << 'x' << std::flush;
        second << 'y' << std::flush;
    }
    bool overflowed = false;
    // The overflow is queued behind the events that still fitted, so batches are read until it
    // turns up or one comes back empty.
    for (int round = 0; round < 50 && !overflowed; ++round) {
        const FileWatcher::Batch batch = watcher.wait(100);
        ASSERT_FALSE(batch.failed);
        for (const FileWatcher::Event& event : batch.events)
            overflowed = overflowed || (event.watch == -1 && event.changes == FileWatcher::Overflowed);
        if (batch.events.empty())
            break;
    }
    EXPECT_TRUE(overflowed);
}
