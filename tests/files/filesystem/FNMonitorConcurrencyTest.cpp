/*
 * Runs FNMonitor against real files in a temporary folder, so that its watching thread, the
 * system's file events and the listeners are tested together. A change on disk is picked up by the
 * thread and posted as a notice, which waits until the test thread delivers it to the monitor, and
 * the monitor then tells its listeners. A test therefore waits for the posted notice, delivers,
 * and only then looks at what a listener was told. To show that something was not posted, a test
 * writes a sentinel file last and waits for that one. Most tests end by checking that the thread
 * stops with the last watch.
 */
#include "files/filesystem/FNMonitor.h"

#include "files/filesystem/FileSystemChange.h"
#include "tests/files/filesystem/MonitorTestSupport.h"
#include "tests/support/TemporaryFolder.h"

#include "platform/NativeFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using Kind = FileSystemChange::Kind;
using TestSupport::MonitorNotice;

// Gives each test a fresh folder, a message queue under the test's control and a monitor of its
// own, so no watch or notice carries over from one test to the next.
class FNMonitorConcurrency : public ::testing::Test {
protected:
    // The root is set here and not in an initializer, because m_folder is declared below it and is
    // not yet constructed when root is. Expected paths are compared with the notices as whole
    // strings, so the root has to be spelled the way the monitor reports it.
    void SetUp() override { root = Platform::resolvedPath(m_folder.path().string().c_str()); }

    [[nodiscard]] std::string at(const std::string& name) const { return root + "/" + name; }
    [[nodiscard]] FNPath pathTo(const std::string& name, std::int16_t kind = FPath::kFile) const
    {
        FNPath path(kind);
        path.setPosixPath(at(name).c_str());
        return path;
    }
    // The file is created if it is missing. The stream is a temporary, so it is flushed and closed
    // before the call returns, and no write is left pending when a test starts to wait.
    static void append(const std::string& file, const char* text) { std::ofstream(file, std::ios::app) << text; }
    // Counts what was posted, whether or not it has been delivered. The notices are first taken
    // into a local, so that begin and end belong to the same list.
    [[nodiscard]] std::size_t countOf(const MonitorNotice& notice) const
    {
        const auto notices = messaging.posted.notices();
        return std::size_t(std::count(notices.begin(), notices.end(), notice));
    }

    std::string root;
    TestSupport::MonitorMessaging messaging;
    // After the messaging, so that it goes (with its thread) first.
    IPtr<FNMonitor> monitor = makeObject<FNMonitor>();

private:
    TestSupport::TemporaryFolder m_folder;
};

TEST_F(FNMonitorConcurrency, AWriteIsToldAndTheFileStaysWatchedUntilItIsDeleted)
{
    // Both files must exist before they are watched, as addListener refuses a missing path.
    append(at("take.wav"), "a");
    append(at("sentinel.txt"), "a");
    TestSupport::RecordingMonitorListener listener;
    FNPath take = pathTo("take.wav");
    FNPath sentinel = pathTo("sentinel.txt");
    ASSERT_TRUE(monitor->addListener(&listener, &take));
    ASSERT_TRUE(monitor->addListener(&listener, &sentinel));
    EXPECT_TRUE(monitor->isThreadRunning());

    append(at("take.wav"), "b");
    ASSERT_TRUE(messaging.posted.waitFor(Kind::Modified, at("take.wav")));
    // The reference taken here keeps the entry usable for the check after the file is gone.
    IPtr<FNPathEntry> entry = monitor->findPathEntry(take);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(monitor->isWatched(entry.get()));
    messaging.posted.deliverTo(*monitor);
    ASSERT_FALSE(listener.told.empty());
    EXPECT_EQ(listener.told.front(), (MonitorNotice { Kind::Modified, at("take.wav") }));

    std::filesystem::remove(at("take.wav"));
    ASSERT_TRUE(messaging.posted.waitFor(Kind::Deleted, at("take.wav")));
    // The count is recorded and not assumed to be 1, since the system may report a single append
    // as more than one modification.
    const std::size_t toldOfTake = countOf({ Kind::Modified, at("take.wav") });
    // Nothing more comes for the deleted file, even when a new one takes its name: the sentinel's
    // change, written after, arrives behind anything that could.
    append(at("take.wav"), "new");
    append(at("sentinel.txt"), "b");
    ASSERT_TRUE(messaging.posted.waitFor(Kind::Modified, at("sentinel.txt")));
    EXPECT_EQ(countOf({ Kind::Modified, at("take.wav") }), toldOfTake);
    EXPECT_EQ(countOf({ Kind::Deleted, at("take.wav") }), 1u);
    EXPECT_TRUE(monitor->isWatched(entry.get())) << "the entry stays until it is unwatched";

    // A null path removes the listener from all its paths, so this one call ends both watches.
    EXPECT_TRUE(monitor->removeListener(&listener, nullptr));
    EXPECT_FALSE(monitor->isThreadRunning()) << "the thread ends with the last watch";
}

TEST_F(FNMonitorConcurrency, AFolderIsToldOfItemsAppearingChangingAndGoingInsideIt)
{
    std::filesystem::create_directory(at("A"));
    TestSupport::RecordingMonitorListener listener;
    FNPath folder = pathTo("A", FPath::kFolder);
    ASSERT_TRUE(monitor->addListener(&listener, &folder));

    // Each step waits for its notice before the next change is made. Without the waits, the file
    // could be gone before the thread had seen it appear.
    append(at("A/x"), "1");
    ASSERT_TRUE(messaging.posted.waitFor(Kind::Created, at("A/x")));
    append(at("A/x"), "2");
    ASSERT_TRUE(messaging.posted.waitFor(Kind::Modified, at("A/x")));
    std::filesystem::remove(at("A/x"));
    ASSERT_TRUE(messaging.posted.waitFor(Kind::Deleted, at("A/x")));
    messaging.posted.deliverTo(*monitor);
    // Only the first and last notices are fixed. How many modifications lie between them depends
    // on the system.
    EXPECT_EQ(listener.told.front(), (MonitorNotice { Kind::Created, at("A/x") }));
    EXPECT_EQ(listener.told.back(), (MonitorNotice { Kind::Deleted, at("A/x") }));
    EXPECT_TRUE(monitor->removeListener(&listener, &folder));
    EXPECT_FALSE(monitor->isThreadRunning());
}

TEST_F(FNMonitorConcurrency, FilteredChangesAreNeverPosted)
{
    std::filesystem::create_directory(at("A"));
    // The flag chooses the list: true is the first one, which exceptions cannot override, and
    // false the second, which they can. So a.tmp stays filtered despite its exception, drop.log is
    // filtered, and keep.log matches *.log but is let through by *keep*.
    ASSERT_TRUE(monitor->addIgnorePattern(u"*.tmp", true));
    ASSERT_TRUE(monitor->addExceptionPattern(u"*.tmp"));
    ASSERT_TRUE(monitor->addIgnorePattern(u"*.log", false));
    ASSERT_TRUE(monitor->addExceptionPattern(u"*keep*"));
    TestSupport::RecordingMonitorListener listener;
    FNPath folder = pathTo("A", FPath::kFolder);
    ASSERT_TRUE(monitor->addListener(&listener, &folder));

    // The sentinel must stay last: once its notice is there, notices for the earlier names would
    // have been posted too, and a count of 0 means filtered and not merely late.
    for (const char* name : { "A/a.tmp", "A/drop.log", "A/keep.log", "A/sentinel.txt" })
        append(at(name), "x");
    ASSERT_TRUE(messaging.posted.waitFor(Kind::Created, at("A/sentinel.txt")));
    EXPECT_EQ(countOf({ Kind::Created, at("A/keep.log") }), 1u);
    EXPECT_EQ(countOf({ Kind::Created, at("A/a.tmp") }), 0u);
    EXPECT_EQ(countOf({ Kind::Created, at("A/drop.log") }), 0u);
    EXPECT_TRUE(monitor->removeListener(&listener, nullptr));
}

TEST_F(FNMonitorConcurrency, UsesAreCountedAndTheLastOneEndsTheWatchAndTheThread)
{
    append(at("shared.txt"), "a");
    TestSupport::RecordingMonitorListener first;
    TestSupport::RecordingMonitorListener second;
    FNPath shared = pathTo("shared.txt");
    ASSERT_TRUE(monitor->addListener(&first, &shared));
    ASSERT_TRUE(monitor->addListener(&second, &shared));
    IPtr<FNPathEntry> entry = monitor->findPathEntry(shared);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->getUseCount(), 2);

    // The result tells whether the watch ended, not whether a use was dropped. Here the count goes
    // from 2 to 1 and the answer is false; the next call takes it from 1 to 0 and answers true. A
    // path that nothing watches also gives false.
    EXPECT_FALSE(monitor->unwatchPath(shared)) << "another use keeps the watch";
    EXPECT_TRUE(monitor->isWatched(entry.get()));
    append(at("shared.txt"), "b");
    EXPECT_TRUE(messaging.posted.waitFor(Kind::Modified, at("shared.txt")));
    EXPECT_TRUE(monitor->unwatchPath(shared));
    EXPECT_FALSE(monitor->isWatched(entry.get()));
    EXPECT_FALSE(monitor->findPathEntry(shared));
    EXPECT_FALSE(monitor->isThreadRunning());
    EXPECT_FALSE(monitor->unwatchPath(shared)) << "nothing watches it";

    ASSERT_TRUE(monitor->addListener(&first, &shared)) << "watching starts again";
    EXPECT_TRUE(monitor->isThreadRunning());
    EXPECT_TRUE(monitor->removeListener(&first, nullptr));
    // The second listener is still known and can be removed, although its watch was ended by
    // unwatchPath and not started again. Ending a watch by path does not remove the listeners.
    EXPECT_TRUE(monitor->removeListener(&second, nullptr));
    EXPECT_FALSE(monitor->isThreadRunning());
    FNPath missing = pathTo("missing");
    EXPECT_FALSE(monitor->addListener(&first, &missing));
    EXPECT_FALSE(monitor->addListener(nullptr, &shared));
    EXPECT_FALSE(monitor->isThreadRunning()) << "a watch that could not be made leaves no thread";
}

TEST_F(FNMonitorConcurrency, WatchingAndUnwatchingWhileEventsArriveIsSafe)
{
    std::filesystem::create_directory(at("A"));
    constexpr int kFiles = 4;
    for (int i = 0; i < kFiles; ++i)
        append(at("A/f" + std::to_string(i)), "0");
    std::atomic<bool> writing = true;
    // Paced and bounded: each write becomes a posted notice that waits for the next delivery, so
    // an unpaced writer on a busy machine would pile them up faster than this thread delivers.
    constexpr int kMaxWrites = 100000;
    std::thread writer([&] {
        for (int round = 0; writing && round < kMaxWrites; ++round) {
            const std::string file = at("A/f" + std::to_string(round % kFiles));
            append(file, "x");
            // Empties the file now and then, so that events from truncation are mixed in. It
            // happens in rounds 63, 127 and so on, and since 64 is a multiple of kFiles, it always
            // hits f3.
            if (round % 64 == 63)
                std::ofstream(file, std::ios::trunc) << "";
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });

    TestSupport::RecordingMonitorListener folderListener;
    TestSupport::RecordingMonitorListener fileListener;
    FNPath folder = pathTo("A", FPath::kFolder);
    // The folder listener goes in rounds 0, 3, up to 198. With the file listener already removed,
    // that ends the last watch, so the thread is stopped and started again many times while events
    // arrive. In the other rounds the folder is added again while still watched, which must
    // succeed as well.
    for (int round = 0; round < 200; ++round) {
        FNPath file = pathTo("A/f" + std::to_string(round % kFiles));
        EXPECT_TRUE(monitor->addListener(&folderListener, &folder));
        EXPECT_TRUE(monitor->addListener(&fileListener, &file));
        messaging.posted.deliverTo(*monitor);
        EXPECT_TRUE(monitor->removeListener(&fileListener, &file));
        if (round % 3 == 0) {
            EXPECT_TRUE(monitor->removeListener(&folderListener, nullptr));
        }
    }
    static_cast<void>(monitor->removeListener(&folderListener, nullptr)); // may have gone in the last round
    EXPECT_FALSE(monitor->isThreadRunning());

    // A monitor that goes while it watches and events arrive ends its thread.
    for (int round = 0; round < 20; ++round) {
        // Nothing is removed before the monitor is destroyed at the end of the round, so its
        // destructor has to end a running watch. The yield gives its thread a chance to run first.
        auto shortLived = makeObject<FNMonitor>();
        EXPECT_TRUE(shortLived->addListener(&folderListener, &folder));
        std::this_thread::yield();
    }
    writing = false;
    // The writer uses locals by reference and must be joined before they go. Up to here the test
    // uses EXPECT only: a failing ASSERT would return at once, and destroying a thread that is
    // still joinable terminates the process.
    writer.join();

    // What stayed is a working monitor.
    ASSERT_TRUE(monitor->addListener(&folderListener, &folder));
    append(at("A/sentinel"), "x");
    ASSERT_TRUE(messaging.posted.waitFor(Kind::Created, at("A/sentinel")));
    messaging.posted.deliverTo(*monitor);
    // Searches the whole list, because notices left over from the rounds above may be delivered
    // along with this one.
    EXPECT_NE(std::find(folderListener.told.begin(), folderListener.told.end(),
                  MonitorNotice { Kind::Created, at("A/sentinel") }),
        folderListener.told.end());
    EXPECT_TRUE(monitor->removeListener(&folderListener, nullptr));
    EXPECT_FALSE(monitor->isThreadRunning());
}

} // namespace

TEST_F(FNMonitorConcurrency, AnItemWhoseNameIsNotUtf8IsToldAsAChangeOfItsFolder)
{
    std::filesystem::create_directory(at("takes"));
    TestSupport::RecordingMonitorListener listener;
    FNPath folder = pathTo("takes", FPath::kFolder);
    ASSERT_TRUE(monitor->addListener(&listener, &folder));
    // The byte E9 opens a three-byte sequence in UTF-8, but a plain dot follows, so the name is
    // not valid text. The notice names the folder instead, with the kind Unspecified, and the
    // listener has to look for itself.
    append(at("takes/caf\xE9.wav"), "latin-1 name");
    ASSERT_TRUE(messaging.posted.waitFor(Kind::Unspecified, at("takes")));
    messaging.posted.deliverTo(*monitor);
    ASSERT_FALSE(listener.told.empty());
    EXPECT_EQ(listener.told.front(), (MonitorNotice { Kind::Unspecified, at("takes") }));
    EXPECT_TRUE(monitor->removeListener(&listener, nullptr));
}

TEST_F(FNMonitorConcurrency, AnOverflowedQueueTellsEveryWatchedPathToLookAgain)
{
    std::filesystem::create_directory(at("takes"));
    append(at("notes.txt"), "a");
    TestSupport::RecordingMonitorListener folderListener;
    TestSupport::RecordingMonitorListener fileListener;
    FNPath folder = pathTo("takes", FPath::kFolder);
    FNPath file = pathTo("notes.txt");
    ASSERT_TRUE(monitor->addListener(&folderListener, &folder));
    ASSERT_TRUE(monitor->addListener(&fileListener, &file));
    // What the thread hands on when the system's queue overflowed (FileWatcher's own test makes
    // the system overflow it).
    monitor->report({ -1, Platform::FileWatcher::Overflowed, std::string() });
    ASSERT_TRUE(messaging.posted.waitFor(Kind::Unspecified, at("takes")));
    ASSERT_TRUE(messaging.posted.waitFor(Kind::Unspecified, at("notes.txt")));
    messaging.posted.deliverTo(*monitor);
    // Compares the whole list: each listener hears exactly once, and only about its own path. A
    // folder listener is told of the folder itself here, which does not happen for a plain
    // modification.
    EXPECT_EQ(folderListener.told, (std::vector<MonitorNotice> { { Kind::Unspecified, at("takes") } }));
    EXPECT_EQ(fileListener.told, (std::vector<MonitorNotice> { { Kind::Unspecified, at("notes.txt") } }));
    EXPECT_TRUE(monitor->removeListener(&folderListener, nullptr));
    EXPECT_TRUE(monitor->removeListener(&fileListener, nullptr));
}
