/*
 * These tests check how archives are mounted under a scheme and key, counted, looked up, listed,
 * purged and unmounted, and then how their members are served by URL. The first group gives each
 * test a manager of its own, so mounts do not carry over. The second group uses a fixture that
 * mounts an in-memory web app on the shared manager, where the native file system looks, and
 * unmounts it afterwards. A live-object counter shows when the last reference to that archive is
 * gone.
 */
#include "files/archives/FArchiveManager.h"
#include "files/filesystem/FFileIterator.h"
#include "files/filesystem/FNFileSystem.h"
#include "files/filesystem/FRemovableFileSystem.h"
#include "files/paths/FNPath.h"

#include "objects/CmArray.h"

#include "tests/files/FakeArchiveFileSystem.h"
#include "tests/files/NativeFolderFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

using TestSupport::FakeArchiveFileSystem;
using TestSupport::readAll;
using TestSupport::utf8Of;

// Each call builds a separate archive with the same four members, so tests tell two of them apart
// by address, not by content. The counter is optional.
IPtr<FakeArchiveFileSystem> makeWebApp(std::atomic<int>* alive = nullptr)
{
    return adopt(new FakeArchiveFileSystem(
        {
            { u"/index.html", "<html>start</html>" },
            { u"/css/site.css", "body { margin: 0 }" },
            { u"/css/print.css", "@media print {}" },
            { u"/js/app.js", "run();" },
        },
        alive));
}

TEST(FArchiveManager, MountingTheSameKeyTwiceKeepsTheFirstAndCounts)
{
    auto manager = makeObject<FArchiveManager>();
    auto first = makeWebApp();
    auto second = makeWebApp();
    EXPECT_TRUE(manager->mount(first.get(), String(u"zpk"), String(u"WebApp")));
    // The second mount reports success although its archive is not taken: the key is already there
    // in another case, so only the use count rises, from 1 to 2.
    EXPECT_TRUE(manager->mount(second.get(), String(u"zpk"), String(u"webapp")));
    IPtr<ArchiveEntry> entry = manager->lookup(String(u"WEBAPP"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(&entry->getFileSystem(), first.get());
    EXPECT_EQ(entry->getUseCount(), 2);
    EXPECT_EQ(entry->getKey().compare(ConstString(u"WebApp")), 0) << "keys keep their case";

    // A null file system, an empty scheme and an empty key are each refused.
    EXPECT_FALSE(manager->mount(nullptr, String(u"zpk"), String(u"k")));
    EXPECT_FALSE(manager->mount(first.get(), String(u""), String(u"k")));
    EXPECT_FALSE(manager->mount(first.get(), String(u"zpk"), String(u"")));
}

TEST(FArchiveManager, NamesMatchWithoutCaseButVfsFilePathsExactly)
{
    auto manager = makeObject<FArchiveManager>();
    auto app = makeWebApp();
    auto upper = makeWebApp();
    auto lower = makeWebApp();
    ASSERT_TRUE(manager->mount(app.get(), String(u"zpk"), String(u"WebApp")));
    // A vfs key is the path of an archive file, so two paths that differ only in case are two
    // mounts, while "WebApp" above can be found in whatever case.
    ASSERT_TRUE(manager->mount(upper.get(), String(u"vfs"), String(u"/data/A.zip")));
    ASSERT_TRUE(manager->mount(lower.get(), String(u"vfs"), String(u"/data/a.zip")));

    EXPECT_TRUE(manager->hasKey(String(u"webapp")));
    EXPECT_TRUE(manager->hasKeyInText(String(u"zpk://webApp/index.html")));
    // Neither "/data/A.zip" nor "/data/a.zip" matches this spelling.
    EXPECT_FALSE(manager->hasKey(String(u"/DATA/A.ZIP")));
    EXPECT_EQ(&manager->lookup(String(u"/data/A.zip"))->getFileSystem(), upper.get());
    EXPECT_EQ(&manager->lookup(String(u"/data/a.zip"))->getFileSystem(), lower.get());
}

TEST(FArchiveManager, ResolveHandsOutTheMountedFileSystemAndItsInnerPath)
{
    auto manager = makeObject<FArchiveManager>();
    auto app = makeWebApp();
    ASSERT_TRUE(manager->mount(app.get(), String(u"zpk"), String(u"WebApp")));
    // The URL is split between name and folder; the key "webapp" comes from the folder part and
    // finds the mount "WebApp".
    FPath css(u"site.css", u"zpk://webapp/css/", FPath::kFile);
    EXPECT_EQ(manager->resolve(&css).get(), app.get());
    EXPECT_TRUE(manager->isMounted(&css));
    FPath other(u"site.css", u"zpk://other/css/", FPath::kFile);
    EXPECT_FALSE(manager->resolve(&other));
    // The archive named here does not exist on disk. Resolving it must give null and also leave no
    // key behind, which the last check of this test confirms.
    FPath unmountedVfs(u"x.txt", u"vfs:///no/such/file.none//", FPath::kFile);
    EXPECT_FALSE(manager->resolve(&unmountedVfs));
    EXPECT_FALSE(manager->hasKey(String(u"/no/such/file.none")));
}

TEST(FArchiveManager, UnmountByIdHonoursTheUseCount)
{
    auto manager = makeObject<FArchiveManager>();
    auto app = makeWebApp();
    // The key made from an id is its four 32-bit words written one after the other as 32
    // upper-case hex digits, as the text looked up below shows.
    const FUID id { 0x01234567, 0x89ABCDEF, 0x01234567, 0x89ABCDEF };
    ASSERT_TRUE(manager->mountWithID(app.get(), String(u"zpk"), id));
    // Mounting the same file system again under the same id brings the use count to 2, which the
    // unmounts below count down.
    ASSERT_TRUE(manager->mountWithID(app.get(), String(u"zpk"), id));
    EXPECT_TRUE(manager->hasKey(String(u"0123456789ABCDEF0123456789ABCDEF")));
    EXPECT_FALSE(manager->mountWithID(app.get(), String(u"zpk"), FUID {}));

    // The result is true only when the mount is really gone. The wrong scheme changes nothing, so
    // the count stays 2; the next call takes it to 1 and returns false; the one after takes it to
    // 0, returns true and removes the key.
    EXPECT_FALSE(manager->unmountByID(String(u"vfs"), id, true)) << "another scheme";
    EXPECT_FALSE(manager->unmountByID(String(u"zpk"), id, false)) << "one mount left";
    EXPECT_TRUE(manager->hasKey(String(u"0123456789ABCDEF0123456789ABCDEF")));
    EXPECT_TRUE(manager->unmountByID(String(u"zpk"), id, false));
    EXPECT_FALSE(manager->hasKey(String(u"0123456789ABCDEF0123456789ABCDEF")));

    // Unmounting by file system needs no key. The second call finds nothing mounted and returns
    // false.
    ASSERT_TRUE(manager->mount(app.get(), String(u"zpk"), String(u"App")));
    EXPECT_TRUE(manager->unmountFileSystem(app.get()));
    EXPECT_FALSE(manager->unmountFileSystem(app.get()));
}

// A removable file system that records its unmount.
class RemovableFake : public FRemovableFileSystem {
public:
    // Counts calls instead of setting a flag, so a second unmount of the same mount would be
    // noticed.
    void unmount() override { ++unmounts; }
    int unmounts = 0;
};

TEST(FArchiveManager, PurgeTakesDownOnlyIdleRemovableMounts)
{
    auto manager = makeObject<FArchiveManager>();
    auto idle = makeObject<RemovableFake>();
    auto busy = makeObject<RemovableFake>();
    auto twice = makeObject<RemovableFake>();
    auto plain = makeWebApp();
    ASSERT_TRUE(manager->mount(idle.get(), String(u"vfs"), String(u"/idle.x")));
    ASSERT_TRUE(manager->mount(busy.get(), String(u"vfs"), String(u"/busy.x")));
    // Mounted two times on purpose: a use count of 2 means someone besides the first user still
    // relies on it, so the purge must pass it by.
    ASSERT_TRUE(manager->mount(twice.get(), String(u"zpk"), String(u"twice")));
    ASSERT_TRUE(manager->mount(twice.get(), String(u"zpk"), String(u"twice")));
    ASSERT_TRUE(manager->mount(plain.get(), String(u"zpk"), String(u"plain")));
    // Counts as an open stream, which is what keeps this mount from being idle.
    busy->addStreamUse();

    manager->purge();
    EXPECT_EQ(idle->unmounts, 1);
    EXPECT_FALSE(manager->hasKey(String(u"/idle.x")));
    for (const char16_t* kept : { u"/busy.x", u"twice", u"plain" })
        EXPECT_TRUE(manager->hasKey(String(kept)));
    // The counters only ever go up, so a sum of zero proves that neither was unmounted.
    EXPECT_EQ(busy->unmounts + twice->unmounts, 0);
}

TEST(FArchiveManager, ListsMountedArchivesButNotVfsOnes)
{
    auto manager = makeObject<FArchiveManager>();
    auto app = makeWebApp();
    ASSERT_TRUE(manager->mount(app.get(), String(u"zpk"), String(u"WebApp")));
    // The same archive is mounted under both schemes, so the single entry expected below shows
    // that the scheme decides what is listed.
    ASSERT_TRUE(manager->mount(app.get(), String(u"vfs"), String(u"/a.zip")));
    // An array that has not been given ownership gets nothing at all. Callers have to set sharing
    // before the call, as is done for the second array.
    auto borrowing = makeObject<CmArray>(4);
    manager->listMounted(*borrowing);
    EXPECT_EQ(borrowing->count(), 0);
    auto list = makeObject<CmArray>(4);
    list->setOwnership(Ownership::Share);
    manager->listMounted(*list);
    ASSERT_EQ(list->count(), 1);
    auto* path = static_cast<FPath*>(list->at(0));
    EXPECT_EQ(utf8Of(*path), "zpk://WebApp");
    EXPECT_TRUE(path->isFolder());
    // The key may be asked for in another case, but the path comes back in the spelling used at
    // mounting. An unknown key gives null.
    IPtr<FNPath> mounted = manager->getMountedPath(String(u"webapp"));
    ASSERT_TRUE(mounted);
    EXPECT_EQ(utf8Of(*mounted), "zpk://WebApp");
    EXPECT_FALSE(manager->getMountedPath(String(u"none")));
}

// The web-app host's road: an archive mounted under "zpk" and served through the native file
// system by URL.
class ArchiveThroughNativeFileSystem : public TestSupport::NativeFolderTest {
protected:
    // The base fixture is set up first and torn down last, so the mount exists only inside its
    // lifetime.
    void SetUp() override
    {
        NativeFolderTest::SetUp();
        ASSERT_TRUE(FArchiveManager::instance()->mount(app.get(), String(u"zpk"), String(u"WebApp")));
    }
    // The result is ignored because a test may have unmounted the archive and cleared the pointer
    // itself.
    void TearDown() override
    {
        static_cast<void>(FArchiveManager::instance()->unmountFileSystem(app.get()));
        NativeFolderTest::TearDown();
    }

    // The order of these two members matters: the counter must exist before its address goes to
    // the archive, and must still exist when the archive is destroyed.
    std::atomic<int> alive = 0;
    IPtr<FakeArchiveFileSystem> app = makeWebApp(&alive);
};

TEST_F(ArchiveThroughNativeFileSystem, AnswersExistenceSizesAndStreamsForMembers)
{
    FNPath css(u"zpk://webapp/css/site.css", FPath::kFile);
    FNPath cssFolder(u"zpk://webapp/css", FPath::kFolder);
    FNPath missing(u"zpk://webapp/css/none.css", FPath::kFile);
    FNPath otherApp(u"zpk://other/index.html", FPath::kFile);
    EXPECT_TRUE(fileSystem.fileExists(&css));
    EXPECT_FALSE(fileSystem.fileExists(&cssFolder)) << "a folder is no file";
    EXPECT_TRUE(fileSystem.folderExists(&cssFolder));
    EXPECT_FALSE(fileSystem.fileExists(&missing));
    EXPECT_FALSE(fileSystem.fileExists(&otherApp));
    // "body { margin: 0 }" is 18 bytes long.
    EXPECT_EQ(fileSystem.getFileSize(&css), 18);

    FStream* stream = fileSystem.openStream(&css, FFileSystem::kModeRead, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(readAll(*stream), "body { margin: 0 }");
    EXPECT_TRUE(fileSystem.closeStream(stream));

    String volume;
    // The volume name carries the key in upper case, unlike the listed paths, which keep the case
    // used at mounting.
    EXPECT_TRUE(fileSystem.getVolumeName(&css, volume));
    EXPECT_EQ(volume.compare(ConstString(u"zpk://WEBAPP")), 0);
}

TEST_F(ArchiveThroughNativeFileSystem, NeverWritesAndNeverTouchesTheDisk)
{
    const std::filesystem::path before = std::filesystem::current_path();
    // The working folder moves to the empty test folder, so a URL mistaken for a relative disk
    // path would leave something there to be found. Only EXPECT checks follow until the old folder
    // is restored, so a failed one cannot skip the restore.
    std::filesystem::current_path(root);
    FNPath member(u"zpk://webapp/index.html", FPath::kFile);
    FNPath created(u"zpk://webapp/new/file.txt", FPath::kFile);
    // Direct mode is refused even when combined with plain reading.
    for (std::int32_t mode :
        { FFileSystem::kModeReadWrite, FFileSystem::kModeCreate, FFileSystem::kModeRead | FFileSystem::kModeDirect })
        EXPECT_EQ(fileSystem.openStream(&member, mode, nullptr), nullptr) << mode;
    EXPECT_EQ(fileSystem.createStream(&created, FFileSystem::kModeCreate, nullptr), nullptr);
    EXPECT_FALSE(fileSystem.createFolder(&created));
    EXPECT_FALSE(fileSystem.deleteFile(&member));
    EXPECT_FALSE(fileSystem.renameFile(&member, u"other.html"));
    EXPECT_FALSE(fileSystem.isWritable(&member));
    EXPECT_FALSE(fileSystem.setWritable(&member, true));
    std::filesystem::current_path(before);
    EXPECT_TRUE(std::filesystem::is_empty(root)) << "nothing made below the working folder";
    // The member is still there after the refused delete and rename.
    EXPECT_TRUE(fileSystem.fileExists(&member));
}

TEST_F(ArchiveThroughNativeFileSystem, IteratesFoldersAsArchiveUrls)
{
    FPath css(u"css", u"zpk://webapp/", FPath::kFolder);
    IPtr<FFileIterator> walk = fileSystem.createIterator(&css, false);
    ASSERT_TRUE(walk);
    std::set<std::string> seen;
    // Each path from the walk is handed straight back to the file system, so the iterator must
    // yield complete URLs that resolve by themselves.
    while (FPath* item = walk->next()) {
        EXPECT_TRUE(item->isFile());
        EXPECT_TRUE(fileSystem.fileExists(item)) << utf8Of(*item);
        seen.insert(utf8Of(*item));
    }
    // A set makes the comparison independent of the order of the walk. The URLs say "WebApp"
    // although "webapp" was asked for.
    EXPECT_EQ(seen, (std::set<std::string> { "zpk://WebApp/css/print.css", "zpk://WebApp/css/site.css" }));

    FPath rootFolder(u"", u"zpk://webapp/", FPath::kFolder);
    walk = fileSystem.createIterator(&rootFolder, false);
    ASSERT_TRUE(walk);
    std::set<std::string> top;
    // The text of a folder path has no closing slash, so one is added here to tell folders from
    // files in the expected set.
    while (FPath* item = walk->next())
        top.insert(utf8Of(*item) + (item->isFolder() ? "/" : ""));
    EXPECT_EQ(top, (std::set<std::string> { "zpk://WebApp/css/", "zpk://WebApp/index.html", "zpk://WebApp/js/" }));

    // With no archive behind the URL there is no iterator at all, not an empty one.
    FPath notMounted(u"css", u"zpk://other/", FPath::kFolder);
    EXPECT_FALSE(fileSystem.createIterator(&notMounted, false));
}

TEST_F(ArchiveThroughNativeFileSystem, CopiesMembersOutToTheDisk)
{
    FNPath member(u"zpk://webapp/js/app.js", FPath::kFile);
    FNPath target = pathTo("app.js");
    IPtr<FPath> copied = fileSystem.copyFile(&member, &target, nullptr, nullptr);
    // On success the copy returns the very target object passed in; for a missing member, below,
    // it returns null.
    ASSERT_EQ(copied.get(), &target);
    // The result is read back with a standard stream, so the check does not depend on the file
    // system under test.
    std::ifstream file(at("app.js"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "run();");
    FNPath missing(u"zpk://webapp/js/none.js", FPath::kFile);
    FNPath other = pathTo("none.js");
    EXPECT_FALSE(fileSystem.copyFile(&missing, &other, nullptr, nullptr));
}

TEST_F(ArchiveThroughNativeFileSystem, UnmountingLeavesOpenMemberStreamsReadable)
{
    FNPath page(u"zpk://webapp/index.html", FPath::kFile);
    FStream* stream = fileSystem.openStream(&page, FFileSystem::kModeRead, nullptr);
    ASSERT_NE(stream, nullptr);
    // The manager's reference goes here and the fixture's on the next line, which leaves the open
    // stream as the only holder. New lookups fail from now on, yet the stream still reads to its
    // end, and closing it frees the archive.
    ASSERT_TRUE(FArchiveManager::instance()->unmountFileSystem(app.get()));
    app = nullptr;
    EXPECT_EQ(alive.load(), 1) << "the stream holds the archive";
    EXPECT_FALSE(fileSystem.fileExists(&page));
    EXPECT_EQ(readAll(*stream), "<html>start</html>");
    EXPECT_TRUE(fileSystem.closeStream(stream));
    EXPECT_EQ(alive.load(), 0);
}

} // namespace
