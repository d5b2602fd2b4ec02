/*
 * Stress tests that read archive members by URL through the native file system while one more
 * thread keeps mounting and unmounting archives on the same shared manager. The first test uses
 * in-memory fakes that report how many are still alive, the second a real archive file with
 * compressed members. Worker threads only add to an atomic failure count, and the main thread
 * checks it after all of them are joined. Readers are joined before the stop flag is set, so the
 * mounting goes on for as long as anything reads.
 */
#include "files/archives/FArchiveManager.h"
#include "files/filesystem/FFileIterator.h"
#include "files/filesystem/FNFileSystem.h"
#include "files/paths/FNPath.h"

#include "files/archives/FResourceArchive.h"

#include "tests/files/CompressionTestSupport.h"
#include "tests/files/FakeArchiveFileSystem.h"
#include "tests/files/ResourceArchiveTestSupport.h"
#include "tests/support/TemporaryFolder.h"

#include <filesystem>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using TestSupport::FakeArchiveFileSystem;
using TestSupport::readAll;
using TestSupport::writeArchive;

// The page text tells the archives apart, so a read that lands in the wrong one shows up as wrong
// content. The counter is passed by address and has to outlive the archive.
IPtr<FakeArchiveFileSystem> makeArchive(const std::string& text, std::atomic<int>& alive)
{
    return adopt(new FakeArchiveFileSystem({ { u"/a/page.html", text }, { u"/a/b.css", "css" } }, &alive));
}

// Readers resolve and read through the native file system while another thread mounts and
// unmounts other keys, and the key one of the readers uses comes and goes.
TEST(FArchiveManagerConcurrency, ReadersAndMountersRunTogether)
{
    constexpr int kReaders = 8;
    constexpr int kRounds = 300;
    // Declared ahead of the archive pointers, so it is destroyed after them.
    std::atomic<int> alive = 0;
    // This has to be the shared instance, since the native file system finds its mounts there.
    // Mounts left behind would be visible to later tests in the process.
    IPtr<FArchiveManager> manager = FArchiveManager::instance();
    auto stable = makeArchive("stable page", alive);
    // ASSERT leaves the test function at once, which is fine before any thread runs. Later it
    // would destroy a joinable std::thread and end the process, so the threads count failures
    // instead.
    ASSERT_TRUE(manager->mount(stable.get(), String(u"zpk"), String(u"Stable")));

    std::atomic<bool> stop = false;
    std::atomic<int> failures = 0;
    std::thread mounter([&] {
        for (int round = 0; !stop.load(); ++round) {
            auto churn = makeArchive("churn page", alive);
            // Even rounds mount "Other" and odd rounds "Churn", so the readers' churn URL can
            // resolve only during part of the odd rounds.
            const String key(round % 2 ? u"Churn" : u"Other");
            if (!manager->mount(churn.get(), String(u"zpk"), key))
                ++failures;
            std::this_thread::yield();
            // Each round takes down its own mount, so the key is free when its turn comes again. A
            // key still in use would keep its first archive and only raise the count.
            if (!manager->unmountFileSystem(churn.get()))
                ++failures;
        }
    });
    std::vector<std::thread> readers;
    for (int reader = 0; reader < kReaders; ++reader) {
        readers.emplace_back([&] {
            FNFileSystem& native = nativeFileSystem();
            // The paths are built inside the thread, so no path object is shared between readers.
            // The lower-case "stable" finds the key "Stable" because such names match without
            // case.
            FNPath stablePage(u"zpk://stable/a/page.html", FPath::kFile);
            FNPath churnPage(u"zpk://churn/a/page.html", FPath::kFile);
            FPath churnFolder(u"a", u"zpk://churn/", FPath::kFolder);
            for (int round = 0; round < kRounds; ++round) {
                FStream* stream = native.openStream(&stablePage, FFileSystem::kModeRead, nullptr);
                // "stable page" is 11 bytes long. The null test comes first, so a failed open is
                // counted without touching the stream.
                if (!stream || readAll(*stream) != "stable page" || native.getFileSize(&stablePage) != 11)
                    ++failures;
                // The stream is closed even after a mismatch, because an open stream keeps its
                // archive alive and the final count would not reach zero.
                if (stream)
                    static_cast<void>(native.closeStream(stream)); // only read
                // The churning archive may be there or not; when it is, it reads whole.
                if (FStream* churn = native.openStream(&churnPage, FFileSystem::kModeRead, nullptr)) {
                    if (readAll(*churn) != "churn page")
                        ++failures;
                    static_cast<void>(native.closeStream(churn)); // only read
                }
                // What the walk yields is not checked, as the archive may go at any moment; it
                // only has to reach its end.
                if (IPtr<FFileIterator> walk = native.createIterator(&churnFolder, false)) {
                    while (walk->next()) { }
                }
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    // The mounter loops until it sees this flag, so joining it first would hang.
    stop = true;
    mounter.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(manager->unmountFileSystem(stable.get()));
    // Unmounting drops the manager's reference and this line the test's own; only then can the
    // count fall to zero.
    stable = nullptr;
    EXPECT_EQ(alive.load(), 0) << "every archive is freed once unmounted and unused";
}

// The web-app road with a real resource archive: compressed members read by eight threads, each
// member stream on a file handle of its own, while other apps are mounted and unmounted.
TEST(FArchiveManagerConcurrency, ResourceArchiveMembersReadWhileOtherAppsComeAndGo)
{
    // Created first and so destroyed last, after the archives that read from the file inside it.
    const TestSupport::TemporaryFolder temporary;
    ASSERT_FALSE(temporary.path().empty());
    const std::filesystem::path& folder = temporary.path();
    const std::string page = TestSupport::compressibleBytes(20000);
    ASSERT_TRUE(writeArchive(folder / "app.zpk", true, { { u"/index.html", page }, { u"/css/site.css", "css" } }));
    // Each call opens a separate archive object on the same file. The flag is added to those
    // already set, before the archive is mounted and other threads can reach it. A failed open
    // returns null, which the callers check.
    auto open = [&] {
        FNPath file = TestSupport::nativePath(folder / "app.zpk");
        IPtr<FResourceArchive> archive = FResourceArchive::openPath(&file);
        if (archive)
            archive->setFlags(archive->getFlags() | FFileArchive::kOwnHandlePerEntry);
        return archive;
    };
    IPtr<FArchiveManager> manager = FArchiveManager::instance();
    IPtr<FResourceArchive> app = open();
    ASSERT_TRUE(app);
    ASSERT_TRUE(manager->mount(app.get(), String(u"zpk"), String(u"RealApp")));

    std::atomic<bool> stop = false;
    std::atomic<int> failures = 0;
    std::thread mounter([&] {
        while (!stop.load()) {
            IPtr<FResourceArchive> other = open();
            // The chain stops at the first failure: a null archive is never mounted, and a failed
            // mount is not followed by an unmount. Either way the round counts one failure.
            if (!other || !manager->mount(other.get(), String(u"zpk"), String(u"OtherApp"))
                || !manager->unmountFileSystem(other.get()))
                ++failures;
        }
    });
    std::vector<std::thread> readers;
    for (int reader = 0; reader < 8; ++reader) {
        readers.emplace_back([&] {
            FNFileSystem& native = nativeFileSystem();
            FNPath index(u"zpk://realapp/index.html", FPath::kFile);
            FNPath other(u"zpk://otherapp/css/site.css", FPath::kFile);
            for (int round = 0; round < 40; ++round) {
                FStream* stream = native.openStream(&index, FFileSystem::kModeRead, nullptr);
                // The size must be the unpacked 20000 bytes, not the compressed size in the
                // archive.
                if (!stream || readAll(*stream) != page || native.getFileSize(&index) != 20000)
                    ++failures;
                if (stream)
                    static_cast<void>(native.closeStream(stream)); // only read
                // Finding no stream is fine here, but one that opens must deliver its content even
                // if the archive is unmounted meanwhile.
                if (FStream* css = native.openStream(&other, FFileSystem::kModeRead, nullptr)) {
                    if (readAll(*css) != "css")
                        ++failures;
                    static_cast<void>(native.closeStream(css)); // only read
                }
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    stop = true;
    mounter.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(manager->unmountFileSystem(app.get()));
}

} // namespace
