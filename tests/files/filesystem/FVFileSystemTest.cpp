/*
 * Tests FVFileSystem, which shows an inner file system under virtual paths that begin at its own
 * root. The root is a native folder, a file system passed in, or an archive file opened by a
 * handler registered for its type. Calls on the virtual side are compared with the native files or
 * with the fake archive's members, so a wrong translation shows up as wrong content. Other tests
 * cover paths that climb out of the root, the read-only state, copying between two file systems,
 * and walks.
 */
#include "files/filesystem/FVFileSystem.h"
#include "files/filesystem/FFileIterator.h"
#include "files/filesystem/FVfsHandler.h"
#include "files/paths/FFileType.h"
#include "files/progress/ProgressHook.h"

#include "tests/files/FakeArchiveFileSystem.h"
#include "tests/files/FileTimesSupport.h"
#include "tests/files/NativeFolderFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

using TestSupport::FakeArchiveFileSystem;
using TestSupport::readAll;
using TestSupport::utf8Of;

// Reads the native file directly, so that a check does not depend on the file system being tested.
// A missing file gives an empty string.
std::string contentOf(const std::string& file)
{
    std::ifstream stream(file);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

// The folder data becomes the virtual root. The file secret.txt lies beside it, where no virtual
// path may reach, and the differing contents show which file was read.
class FVFileSystemFolderTest : public TestSupport::NativeFolderTest {
protected:
    void SetUp() override
    {
        NativeFolderTest::SetUp();
        std::filesystem::create_directories(at("data/a"));
        std::ofstream(at("data/a/b.txt")) << "inside";
        std::ofstream(at("secret.txt")) << "outside";
    }
    FVFileSystem makeVfs(bool readOnly) { return FVFileSystem(pathTo("data", FPath::kFolder), readOnly); }
};

TEST_F(FVFileSystemFolderTest, VirtualPathsStartAtTheRootFolder)
{
    FVFileSystem vfs = makeVfs(true);
    ASSERT_TRUE(vfs.isValid());
    FPath file(u"/a/b.txt", FPath::kFile);
    IPtr<FPath> inner = vfs.toInnerPath(&file);
    ASSERT_TRUE(inner);
    EXPECT_EQ(utf8Of(*inner), at("data/a/b.txt"));
    EXPECT_TRUE(vfs.fileExists(&file));
    EXPECT_EQ(vfs.getFileSize(&file), 6);
    FStream* stream = vfs.openStream(&file, FFileSystem::kModeRead, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(readAll(*stream), "inside");
    // The stream comes as a plain pointer and is handed back to the file system that opened it,
    // not deleted by the caller.
    EXPECT_TRUE(vfs.closeStream(stream));

    FNPath nativeItem = pathTo("data/a/b.txt");
    // Sets a fixed time in the past, so the comparison does not rest on the moment at which the
    // file was created.
    ASSERT_TRUE(TestSupport::setModificationTime(at("data/a/b.txt"), 1580702706));
    const auto innerTimes = TestSupport::fileTimesOf(fileSystem, &nativeItem);
    // Checked first, because two failed reads could otherwise compare as equal.
    ASSERT_TRUE(innerTimes);
    EXPECT_EQ(TestSupport::fileTimesOf(vfs, &file), innerTimes);

    IPtr<FPath> back = vfs.toVirtualPath(&nativeItem);
    ASSERT_TRUE(back);
    EXPECT_EQ(utf8Of(*back), "/a/b.txt");
    EXPECT_EQ(back->getFolder().compare(ConstString(u"/a/")), 0);
}

TEST_F(FVFileSystemFolderTest, NeverLeavesItsRoot)
{
    // Writing is allowed, so that deleteFile is refused because of the path and not because of the
    // read-only state.
    FVFileSystem vfs = makeVfs(false);
    // Each path climbs one level above the root by the end. In /a/../../secret.txt, a goes one
    // level down, the first pair of dots returns to the root and the second leaves it. Looking
    // only at the start of the path would miss this.
    for (const char16_t* text :
        { u"/../secret.txt", u"/a/../../secret.txt", u"../secret.txt", u"/a/../b/../../secret.txt" }) {
        FPath escape(text, FPath::kFile);
        SCOPED_TRACE(utf8Of(escape));
        EXPECT_FALSE(vfs.toInnerPath(&escape));
        EXPECT_FALSE(vfs.fileExists(&escape));
        EXPECT_EQ(vfs.openStream(&escape, FFileSystem::kModeRead, nullptr), nullptr);
        EXPECT_FALSE(vfs.deleteFile(&escape));
        EXPECT_FALSE(TestSupport::fileTimesOf(vfs, &escape));
    }
    EXPECT_EQ(contentOf(at("secret.txt")), "outside");
}

TEST_F(FVFileSystemFolderTest, ReadOnlyRefusesEveryWrite)
{
    FVFileSystem vfs = makeVfs(true);
    FPath file(u"/a/b.txt", FPath::kFile);
    FPath other(u"/a/c.txt", FPath::kFile);
    FPath folder(u"/new", FPath::kFolder);
    FPath existing(u"/a", FPath::kFolder);
    EXPECT_EQ(vfs.createStream(&other, FFileSystem::kModeCreate, nullptr), nullptr);
    EXPECT_EQ(vfs.openStream(&file, FFileSystem::kModeReadWrite, nullptr), nullptr);
    EXPECT_FALSE(vfs.deleteFile(&file));
    EXPECT_FALSE(vfs.renameFile(&file, u"d.txt"));
    EXPECT_FALSE(vfs.moveFile(&file, &other, false));
    EXPECT_FALSE(vfs.copyFile(&file, &other, nullptr, nullptr));
    EXPECT_FALSE(vfs.createFolder(&folder));
    EXPECT_FALSE(vfs.deleteFolder(&existing, true));
    EXPECT_FALSE(vfs.isWritable(&file));
    EXPECT_FALSE(vfs.setWritable(&file, false));
    // Refused calls must also leave no trace, so the disk itself is checked: the old content is
    // intact, and neither the new file nor the new folder exists.
    EXPECT_EQ(contentOf(at("data/a/b.txt")), "inside");
    EXPECT_FALSE(std::filesystem::exists(at("data/a/c.txt")));
    EXPECT_FALSE(std::filesystem::exists(at("data/new")));

    // The same object is switched over, which shows that the state is looked at on each call and
    // not fixed when the object is made. The create call refused above now succeeds.
    vfs.allowWriting(true);
    FStream* stream = vfs.createStream(&other, FFileSystem::kModeCreate, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->writeRaw("new", 3), 3);
    EXPECT_TRUE(vfs.closeStream(stream));
    EXPECT_EQ(contentOf(at("data/a/c.txt")), "new");
    EXPECT_TRUE(vfs.renameFile(&other, u"d.txt"));
    EXPECT_TRUE(std::filesystem::exists(at("data/a/d.txt")));
}

TEST_F(FVFileSystemFolderTest, CopiesAFolderOfOneFileSystemIntoAnother)
{
    auto archive = adopt(new FakeArchiveFileSystem({ { u"/css/site.css", "site" }, { u"/css/print.css", "print" } }));
    FVFileSystem destination = makeVfs(false);
    FPath folder(u"/css", FPath::kFolder);
    auto hook = makeObject<ProgressHook>();
    EXPECT_FALSE(FVFileSystem::copyFolderBetween(*archive, folder, destination, nullptr)) << "a hook is required";
    // The folder keeps its own name at the destination, so /css/site.css of the archive arrives as
    // data/css/site.css.
    EXPECT_TRUE(FVFileSystem::copyFolderBetween(*archive, folder, destination, hook.get()));
    EXPECT_EQ(contentOf(at("data/css/site.css")), "site");
    EXPECT_EQ(contentOf(at("data/css/print.css")), "print");

    FVFileSystem readOnly = makeVfs(true);
    auto more = adopt(new FakeArchiveFileSystem({ { u"/more/x.txt", "x" } }));
    FPath moreFolder(u"/more", FPath::kFolder);
    EXPECT_FALSE(FVFileSystem::copyFolderBetween(*more, moreFolder, readOnly, hook.get()));
    // Not even an empty folder may be left behind when the destination refuses the copy.
    EXPECT_FALSE(std::filesystem::exists(at("data/more")));
}

TEST(FVFileSystem, WalksGiveVirtualPathsOfTheInnerFileSystem)
{
    auto inner = adopt(new FakeArchiveFileSystem({ { u"/a/one.txt", "1" }, { u"/a/two.txt", "2" } }));
    auto vfs = makeObject<FVFileSystem>(inner, true);
    FPath folder(u"/a", FPath::kFolder);
    IPtr<FFileIterator> walk = vfs->createIterator(&folder, false);
    ASSERT_TRUE(walk);
    // A set is used because the order of a walk is not part of what is tested. After the last
    // item, next() gives null, and so does current().
    std::set<std::string> seen;
    while (FPath* item = walk->next())
        seen.insert(utf8Of(*item));
    EXPECT_EQ(seen, (std::set<std::string> { "/a/one.txt", "/a/two.txt" }));
    EXPECT_EQ(walk->current(), nullptr);
    FPath missing(u"/none", FPath::kFolder);
    // A missing folder gives no iterator at all, not one that is empty, so callers have to check
    // for null before they walk.
    EXPECT_FALSE(vfs->createIterator(&missing, false));
}

// Handlers for the made-up archive types of these tests.
const FFileType kFirstType(u"First", nullptr, u"vfsfirst", nullptr, nullptr, nullptr);
const FFileType kRefusedType(u"Refused", nullptr, u"vfsrefused", nullptr, nullptr, nullptr);
// Counts the calls of the handler registered second for both types. It has to stay 0 throughout.
int laterHandlerCalls = 0;

// The path is ignored, so the archive files named in the test need not exist on disk.
IPtr<FFileSystem> openFirst(FNPath&)
{
    return adopt(new FakeArchiveFileSystem({ { u"/member.txt", "from the archive" } }));
}
// An empty result is how a handler says that it could not open the archive.
IPtr<FFileSystem> openNothing(FNPath&)
{
    return {};
}
IPtr<FFileSystem> openLater(FNPath&)
{
    ++laterHandlerCalls;
    return adopt(new FakeArchiveFileSystem({}));
}

TEST(FVFileSystem, TheFirstHandlerOfTheTypeServesArchiveFiles)
{
    // Registration is static and is not undone here, so the handlers stay for the rest of the
    // process. The made-up extensions keep them away from other files. The order of the calls
    // matters, as the first handler of a type is the one that is asked.
    ASSERT_TRUE(FVfsHandler::registerHandler(kFirstType, &openFirst));
    ASSERT_TRUE(FVfsHandler::registerHandler(kFirstType, &openLater));
    ASSERT_TRUE(FVfsHandler::registerHandler(kRefusedType, &openNothing));
    ASSERT_TRUE(FVfsHandler::registerHandler(kRefusedType, &openLater));
    EXPECT_FALSE(FVfsHandler::registerHandler(kFirstType, nullptr));

    FVFileSystem archive(FNPath(u"/nowhere/box.vfsfirst", FPath::kFile), true);
    ASSERT_TRUE(archive.isValid());
    FPath member(u"/member.txt", FPath::kFile);
    FStream* stream = archive.openStream(&member, FFileSystem::kModeRead, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(readAll(*stream), "from the archive");
    EXPECT_TRUE(archive.closeStream(stream));

    FVFileSystem refused(FNPath(u"/nowhere/box.vfsrefused", FPath::kFile), true);
    EXPECT_FALSE(refused.isValid()) << "the first match decides even when it fails";
    // No handler knows this extension. The object is still made, but it is invalid, and its calls
    // answer with false or 0 instead of failing hard, so callers have to ask isValid() to tell
    // this from an empty archive.
    FVFileSystem unknown(FNPath(u"/nowhere/box.vfsunknown", FPath::kFile), true);
    EXPECT_FALSE(unknown.isValid());
    EXPECT_FALSE(unknown.fileExists(&member));
    EXPECT_EQ(unknown.getFileSize(&member), 0);
    EXPECT_EQ(laterHandlerCalls, 0);
}

} // namespace
