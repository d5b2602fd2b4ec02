/*
 * Mounts a compressed resource archive in the process-wide archive manager and reads its members
 * through ordinary file system calls by URL. SetUp writes the archive, opens it, sets its flags
 * and mounts it; TearDown unmounts it before letting it go. The tests cover lookup, sizes, times,
 * iteration and a stream that stays open past the unmount. The last one reads the same file
 * through a virtual file system, with paths that start at the archive's root.
 */
#include "files/archives/FArchiveManager.h"
#include "files/archives/FResourceArchive.h"
#include "files/filesystem/FFileIterator.h"
#include "files/filesystem/FNFileSystem.h"
#include "files/filesystem/FVFileSystem.h"

#include "tests/files/CompressionTestSupport.h"
#include "tests/files/FakeArchiveFileSystem.h"
#include "tests/files/FileTimesSupport.h"
#include "tests/files/NativeFolderFixture.h"
#include "tests/files/ResourceArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace TestSupport;

// A web app as the web-app host mounts it: a resource archive file under "zpk" and its name,
// served by URL through the native file system.
class ResourceArchiveMountTest : public NativeFolderTest {
protected:
    void SetUp() override
    {
        NativeFolderTest::SetUp();
        ASSERT_TRUE(writeArchive(at("app.zpk"), true,
            { { u"/index.html", page }, { u"/css/site.css", "body {}" }, { u"/css/print.css", "" } }));
        FNPath file = nativePath(at("app.zpk"));
        archive = FResourceArchive::openPath(&file);
        ASSERT_TRUE(archive);
        // Adds one flag and keeps those that opening has set. It is done before mounting, so it
        // holds for the streams opened by URL.
        archive->setFlags(archive->getFlags() | FFileArchive::kOwnHandlePerEntry);
        ASSERT_TRUE(FArchiveManager::instance()->mount(archive.get(), String(u"zpk"), String(u"WebApp")));
    }
    void TearDown() override
    {
        // The manager is shared by all tests in the process, so a mount left behind would reach
        // the next one. The pointer is null if SetUp stopped early or the test unmounted the
        // archive itself.
        if (archive)
            static_cast<void>(FArchiveManager::instance()->unmountFileSystem(archive.get()));
        archive = nullptr;
        // The base comes down last, the reverse of SetUp, after the archive has been let go.
        NativeFolderTest::TearDown();
    }

    const std::string page = compressibleBytes(60000);
    IPtr<FResourceArchive> archive;
};

TEST_F(ResourceArchiveMountTest, MembersAnswerByUrlWithTheirUncompressedSize)
{
    FNPath index(u"zpk://webapp/index.html", FPath::kFile);
    // The archive is mounted as "WebApp", so these URLs also show that the case of that name does
    // not matter.
    FNPath css(u"zpk://WEBAPP/css/site.css", FPath::kFile);
    FNPath missing(u"zpk://webapp/none.html", FPath::kFile);
    EXPECT_TRUE(fileSystem.fileExists(&index));
    EXPECT_TRUE(fileSystem.fileExists(&css));
    EXPECT_FALSE(fileSystem.fileExists(&missing));
    EXPECT_EQ(fileSystem.getFileSize(&index), 60000);

    FStream* stream = fileSystem.openStream(&index, FFileSystem::kModeRead, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(fileSystem.getStreamFileSize(stream), 60000);
    EXPECT_EQ(readAll(*stream), page);
    EXPECT_TRUE(fileSystem.closeStream(stream));
    // The same member that opened for reading gives no stream when writing is asked for too.
    EXPECT_EQ(fileSystem.openStream(&index, FFileSystem::kModeReadWrite, nullptr), nullptr);
}

TEST_F(ResourceArchiveMountTest, MembersAnswerTheTimesOfTheContainerByUrl)
{
    // The time changes after the mount, so a member that answered with a time kept from mounting
    // would not match.
    ASSERT_TRUE(setModificationTime(at("app.zpk"), 1580702706));
    FNPath container = nativePath(at("app.zpk"));
    const auto containerTimes = fileTimesOf(fileSystem, &container);
    ASSERT_TRUE(containerTimes);
    FNPath css(u"zpk://webapp/css/site.css", FPath::kFile);
    EXPECT_EQ(fileTimesOf(fileSystem, &css), containerTimes);
    FNPath missing(u"zpk://webapp/none.html", FPath::kFile);
    FNPath unmounted(u"zpk://elsewhere/index.html", FPath::kFile);
    EXPECT_FALSE(fileTimesOf(fileSystem, &missing));
    EXPECT_FALSE(fileTimesOf(fileSystem, &unmounted));
}

TEST_F(ResourceArchiveMountTest, FoldersIterateAsArchiveUrls)
{
    FPath css(u"css", u"zpk://webapp/", FPath::kFolder);
    IPtr<FFileIterator> walk = fileSystem.createIterator(&css, false);
    ASSERT_TRUE(walk);
    // A set, because the order in which the iterator returns the members is not part of the check.
    std::set<std::string> seen;
    while (FPath* item = walk->next()) {
        // What the iterator returns must itself work as a path for the file system.
        EXPECT_TRUE(fileSystem.fileExists(item)) << utf8Of(*item);
        seen.insert(utf8Of(*item));
    }
    // The URLs carry the name as it was mounted, not the lower-case spelling the folder was asked
    // by. The empty member is listed too.
    EXPECT_EQ(seen, (std::set<std::string> { "zpk://WebApp/css/print.css", "zpk://WebApp/css/site.css" }));
}

TEST_F(ResourceArchiveMountTest, AnOpenMemberOutlivesItsUnmountedArchive)
{
    FNPath index(u"zpk://webapp/index.html", FPath::kFile);
    FStream* stream = fileSystem.openStream(&index, FFileSystem::kModeRead, nullptr);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(FArchiveManager::instance()->unmountFileSystem(archive.get()));
    // Drops the fixture's reference as well, so from here the stream has to read without help from
    // the mount or the test. The failed lookup below proves that the URL is gone before the
    // content is read.
    archive = nullptr;
    EXPECT_FALSE(fileSystem.fileExists(&index));
    EXPECT_EQ(readAll(*stream), page);
    EXPECT_TRUE(fileSystem.closeStream(stream));
}

TEST_F(ResourceArchiveMountTest, AVirtualFileSystemOverTheArchiveFileReadsItsMembers)
{
    // Registered before the virtual file system is made, as that gets only a path and must find
    // out that the file is an archive.
    ASSERT_TRUE(FResourceArchive::registerFileType());
    auto vfs = makeObject<FVFileSystem>(nativePath(at("app.zpk")), true);
    ASSERT_TRUE(vfs->isValid());
    FPath css(u"/css/site.css", FPath::kFile);
    // The member is stored in a compressed archive, but its size is that of "body {}", 7 bytes.
    EXPECT_EQ(vfs->getFileSize(&css), 7);
    FStream* stream = vfs->openStream(&css, FFileSystem::kModeRead, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(readAll(*stream), "body {}");
    EXPECT_TRUE(vfs->closeStream(stream));
    EXPECT_EQ(vfs->openStream(&css, FFileSystem::kModeReadWrite, nullptr), nullptr);
}

} // namespace
