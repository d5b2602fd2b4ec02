/*
 * Exercises an archive as a file system whose container is never rewritten: changed and created
 * members live as files in a cache folder, and reads, sizes and times then come from there. The
 * fixture writes one compressed container with three members and opens it anew for each test.
 * Tests compare what the archive answers with what lies on disk, in the cache, in an export target
 * or in the container itself. Further cases overlay members from a source file or an import
 * folder. The last test stands apart and looks at the registration of the file type and its
 * detector.
 */
#include "files/archives/FFileArchive.h"
#include "files/archives/FResourceArchive.h"
#include "files/filesystem/FFileIterator.h"
#include "files/filesystem/FNFileSystem.h"
#include "files/paths/FFileType.h"
#include "files/progress/ProgressHook.h"

#include "tests/files/CompressionTestSupport.h"
#include "tests/files/FileTimesSupport.h"
#include "tests/files/ResourceArchiveTestSupport.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace TestSupport;

namespace {

// Gives each test its own temporary folder with data.zpk in it, so caches, exports and imports of
// different tests cannot meet.
class FFileArchiveFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.path().empty());
        ASSERT_TRUE(writeArchive(container(), true,
            { { u"/a.txt", compressibleBytes(3000) }, { u"/sub/b.txt", "bee" }, { u"/sub/c.bin", "sea" } }));
        // The bytes are taken before the archive is opened, as the reference for showing later
        // that writing a member left the container alone.
        m_original = readFile(container());
        m_archive = openArchive(container());
        ASSERT_TRUE(m_archive);
    }

    [[nodiscard]] std::filesystem::path container() const { return m_folder.path() / "data.zpk"; }
    [[nodiscard]] std::filesystem::path local(const char* name) const { return m_folder.path() / name; }
    // The archive's cache goes into the test's folder.
    void useLocalCache()
    {
        auto cache = makeObject<FNPath>(nativePath(local("cache"), FPath::kFolder));
        m_archive->setCacheFolder(cache);
    }

    // Declared before m_archive, so it is destroyed after it and the folder is still there while
    // the archive is released.
    TemporaryFolder m_folder;
    std::string m_original;
    IPtr<FResourceArchive> m_archive;
};

TEST_F(FFileArchiveFilesTest, WritingCopiesTheMemberToTheCacheAndLeavesTheContainer)
{
    useLocalCache();
    {
        // Opening for writing is what brings the cached copy about; the mode keeps the old
        // content, as the result below shows.
        auto stream = openMember(*m_archive, u"/sub/b.txt", FFileSystem::kModeReadWrite);
        ASSERT_TRUE(stream);
        ASSERT_EQ(stream->writeRaw("BE", 2), 2);
        // The stream is closed through the archive before the copy is read from disk, so no
        // written bytes can still be waiting.
        ASSERT_TRUE(m_archive->closeStream(stream.take()));
    }
    // Two bytes were written over the start of "bee" and the third was left, which gives "BEe".
    EXPECT_EQ(readFile(local("cache") / "sub" / "b.txt"), "BEe");
    auto reread = openMember(*m_archive, u"/sub/b.txt");
    ASSERT_TRUE(reread);
    // A later open for reading must find the copy and not the member in the container, which still
    // says "bee".
    EXPECT_EQ(readAll(*reread), "BEe");
    EXPECT_EQ(sizeOf(*m_archive, u"/sub/b.txt"), 3);
    EXPECT_EQ(readFile(container()), m_original);

    // A compressed member is copied out decompressed.
    auto written = openMember(*m_archive, u"/a.txt", FFileSystem::kModeReadWrite);
    ASSERT_TRUE(written);
    EXPECT_EQ(readAll(*written), compressibleBytes(3000));
}

TEST_F(FFileArchiveFilesTest, CreatedMembersLiveInTheCacheAndDeletingRemovesTheCopy)
{
    useLocalCache();
    FPath path = member(u"/new/n.txt");
    // The archive returns a plain pointer, and the test gives it back through closeStream instead
    // of deleting it.
    FStream* created = m_archive->createStream(&path, FFileSystem::kModeCreate, nullptr);
    ASSERT_TRUE(created);
    ASSERT_EQ(created->writeRaw("fresh", 5), 5);
    ASSERT_TRUE(m_archive->closeStream(created));
    EXPECT_TRUE(exists(*m_archive, u"/new/n.txt"));
    EXPECT_EQ(sizeOf(*m_archive, u"/new/n.txt"), 5);
    EXPECT_TRUE(std::filesystem::exists(local("cache") / "new" / "n.txt"));

    // A created member exists only as its cached file, so removing it must delete that file too,
    // or the member would turn up again.
    EXPECT_TRUE(removeMember(*m_archive, u"/new/n.txt"));
    EXPECT_FALSE(exists(*m_archive, u"/new/n.txt"));
    EXPECT_FALSE(openMember(*m_archive, u"/new/n.txt"));
    EXPECT_FALSE(std::filesystem::exists(local("cache") / "new" / "n.txt"));

    // A path that names a folder cannot become a stream.
    FPath folder = member(u"/new/");
    EXPECT_FALSE(m_archive->createStream(&folder, FFileSystem::kModeCreate, nullptr));
    // Two steps up from /new would leave the tree, and with it the cache folder on disk.
    FPath outside = member(u"/new/../../escape");
    EXPECT_FALSE(m_archive->createStream(&outside, FFileSystem::kModeCreate, nullptr));
    // The path would lead to the existing /a.txt if ".." were resolved. It is refused instead, so
    // a path with ".." finds nothing even when it stays inside.
    EXPECT_FALSE(openMember(*m_archive, u"/sub/../a.txt"));
}

TEST_F(FFileArchiveFilesTest, AUniqueCacheGoesWithTheArchive)
{
    String cacheText;
    {
        auto archive = openArchive(container());
        ASSERT_TRUE(archive);
        // The path is copied into a string outside the block, because it is needed again once the
        // archive is gone.
        archive->getCacheFolder().getFullPath(cacheText);
        auto stream = openMember(*archive, u"/sub/c.bin", FFileSystem::kModeReadWrite);
        ASSERT_TRUE(stream);
        ASSERT_TRUE(archive->closeStream(stream.take()));
        FNPath cache(cacheText.text16(), FPath::kFolder);
        // Checked while the archive lives; without it the absence tested further down would prove
        // nothing.
        EXPECT_TRUE(nativeFileSystem().folderExists(&cache));
    }
    EXPECT_TRUE(cacheText.contains(ConstString(u"/~Cache/File Archive/data")));
    FNPath cache(cacheText.text16(), FPath::kFolder);
    EXPECT_FALSE(nativeFileSystem().folderExists(&cache));
}

TEST_F(FFileArchiveFilesTest, AStableCacheIsKeptAndFoundAgain)
{
    String cacheText;
    {
        auto archive = openArchive(container());
        ASSERT_TRUE(archive);
        // The flag is set before the cache folder is asked for, so the path read next is that of
        // the stable cache.
        archive->setFlags(archive->getFlags() | FFileArchive::kStableCache);
        archive->getCacheFolder().getFullPath(cacheText);
        FPath path = member(u"/added.txt");
        FStream* created = archive->createStream(&path, FFileSystem::kModeCreate, nullptr);
        ASSERT_TRUE(created);
        ASSERT_EQ(created->writeRaw("kept", 4), 4);
        ASSERT_TRUE(archive->closeStream(created));
    }
    FNPath cache(cacheText.text16(), FPath::kFolder);
    ASSERT_TRUE(nativeFileSystem().folderExists(&cache));
    // A stable folder ends in the full container name, while a unique one was seen above to carry
    // "data" right after "File Archive/".
    EXPECT_TRUE(cacheText.endsWith(ConstString(u"data.zpk")));
    EXPECT_TRUE(cacheText.contains(ConstString(u"/File Archive/(")));
    {
        auto again = openArchive(container());
        ASSERT_TRUE(again);
        again->setFlags(again->getFlags() | FFileArchive::kStableCache);
        // The container has no added.txt, so the second archive can find it only through the
        // folder the first one left behind.
        auto stream = openMember(*again, u"/added.txt");
        ASSERT_TRUE(stream);
        EXPECT_EQ(readAll(*stream), "kept");
    }
    // The archive does not remove a stable cache, so the test deletes the folder and what is in
    // it.
    EXPECT_TRUE(nativeFileSystem().deleteFolder(&cache, true));
}

TEST_F(FFileArchiveFilesTest, IteratorWalksTheMembersOfOneFolder)
{
    FPath sub = member(u"/sub/");
    auto iterator = m_archive->createIterator(&sub, false);
    ASSERT_TRUE(iterator);
    std::vector<std::pair<std::u16string, bool>> seen;
    // next() returns the entry it stands on and then moves forward: b.txt, c.bin, then null. The
    // first call therefore does not skip an entry.
    for (FPath* path = iterator->next(); path; path = iterator->next()) {
        String text;
        path->getFullPath(text);
        seen.emplace_back(text.text16(), path->isFolder());
    }
    // The paths are full paths from the root of the archive, not names relative to /sub/.
    EXPECT_EQ(
        seen, (std::vector<std::pair<std::u16string, bool>> { { u"/sub/b.txt", false }, { u"/sub/c.bin", false } }));
    // Past the end there is no current entry until rewind() goes back to the first.
    EXPECT_FALSE(iterator->current());
    iterator->rewind();
    ASSERT_TRUE(iterator->current());
    EXPECT_EQ(iterator->current()->getName().compare(ConstString(u"b.txt")), 0);

    FPath root = member(u"/");
    auto top = m_archive->createIterator(&root, false);
    ASSERT_TRUE(top && top->current());
    EXPECT_EQ(top->current()->getName().compare(ConstString(u"a.txt")), 0);
    FPath file = member(u"/a.txt");
    // Iterators exist for folders that are found; a file and a missing folder both give none.
    EXPECT_FALSE(m_archive->createIterator(&file, false));
    FPath missing = member(u"/none/");
    EXPECT_FALSE(m_archive->createIterator(&missing, false));
}

TEST_F(FFileArchiveFilesTest, ExtractingWritesTheMemberIntoTheTargetFolder)
{
    FNPath target = nativePath(m_folder.path(), FPath::kFolder);
    FPath entry = member(u"/a.txt");
    ASSERT_TRUE(m_archive->extractFile(&entry, &target, nullptr));
    // The member lands directly in the target under its own name, and decompressed.
    EXPECT_EQ(readFile(local("a.txt")), compressibleBytes(3000));

    FPath plainTarget(m_folder.path().u16string().c_str(), FPath::kFolder);
    EXPECT_FALSE(m_archive->extractFile(&entry, &plainTarget, nullptr)); // no native path
    // Two steps up from /sub would leave the archive, and a target built from such a path would
    // lie outside the chosen folder.
    FPath escaping(u"/sub/../../x", FPath::kFile);
    EXPECT_FALSE(m_archive->extractFile(&escaping, &target, nullptr));
    FPath missing = member(u"/none");
    EXPECT_FALSE(m_archive->extractFile(&missing, &target, nullptr));
}

// Cancels the export when the second file begins.
class CancellingHook : public ProgressHook {
public:
    void setText(const char16_t* text) override
    {
        // Null and empty texts are skipped before the counter moves, so only texts with content
        // count as the start of a file.
        if (text && *text && ++files == 2)
            cancel();
    }
    int files = 0;
};

TEST_F(FFileArchiveFilesTest, ExportCopiesTheTreeAndStopsCleanlyOnCancel)
{
    FNPath whole = nativePath(local("whole"), FPath::kFolder);
    ASSERT_TRUE(nativeFileSystem().createFolder(&whole));
    ASSERT_TRUE(m_archive->exportAll(&whole, nullptr));
    EXPECT_EQ(readFile(local("whole") / "a.txt"), compressibleBytes(3000));
    // Folders of the archive are created below the target as needed.
    EXPECT_EQ(readFile(local("whole") / "sub" / "c.bin"), "sea");

    FNPath partial = nativePath(local("partial"), FPath::kFolder);
    ASSERT_TRUE(nativeFileSystem().createFolder(&partial));
    auto hook = makeObject<CancellingHook>();
    FPath sub = member(u"/sub/");
    // The first text is for b.txt, the second for c.bin, which cancels. A cancelled export still
    // answers true, so a caller who must know whether all files arrived has to ask the hook.
    EXPECT_TRUE(m_archive->exportFolder(&sub, &partial, hook));
    EXPECT_EQ(readFile(local("partial") / "sub" / "b.txt"), "bee");
    // The cancel takes effect before the second file is created, so no empty or partial c.bin
    // stays behind.
    EXPECT_FALSE(std::filesystem::exists(local("partial") / "sub" / "c.bin"));
    EXPECT_FALSE(hook->isActive());

    // A target below a plain file cannot take folders.
    writeFile(local("plain"), "x");
    FNPath blocked = nativePath(local("plain") / "below", FPath::kFolder);
    EXPECT_FALSE(m_archive->exportFolder(&sub, &blocked, nullptr));
}

TEST_F(FFileArchiveFilesTest, ASourceFileReplacesTheContentAndStaysOnDelete)
{
    writeFile(local("replacement.txt"), "replaced!");
    auto source = makeObject<FNPath>(nativePath(local("replacement.txt")));
    FPath entry = member(u"/sub/b.txt");
    // From here the member's content and size come from the outside file: "replaced!" has 9 bytes
    // where "bee" had 3.
    ASSERT_TRUE(m_archive->setSourceFile(&entry, source));
    auto stream = openMember(*m_archive, u"/sub/b.txt");
    ASSERT_TRUE(stream);
    EXPECT_EQ(readAll(*stream), "replaced!");
    EXPECT_EQ(sizeOf(*m_archive, u"/sub/b.txt"), 9);
    EXPECT_TRUE(removeMember(*m_archive, u"/sub/b.txt"));
    // The source belongs to the caller. Unlike a cached copy it must survive the removal of the
    // member.
    EXPECT_TRUE(std::filesystem::exists(local("replacement.txt")));
    FPath folder = member(u"/sub/");
    // Only files can have their content replaced.
    EXPECT_FALSE(m_archive->setSourceFile(&folder, source));
}

TEST_F(FFileArchiveFilesTest, TimesAreTheContainersUntilTheMemberHasALocalCopy)
{
    useLocalCache();
    // 2020-02-03 and 2021-03-04: told apart from each other and from the moment of the test.
    ASSERT_TRUE(setModificationTime(container(), 1580702706));
    FNPath containerPath = nativePath(container());
    const auto containerTimes = fileTimesOf(nativeFileSystem(), &containerPath);
    ASSERT_TRUE(containerTimes);
    FPath file = member(u"/sub/b.txt");
    FPath folder = member(u"/sub/");
    // A member without a local copy has no times of its own, so files and folders alike answer
    // with those of the container.
    EXPECT_EQ(fileTimesOf(*m_archive, &file), containerTimes);
    EXPECT_EQ(fileTimesOf(*m_archive, &folder), containerTimes);

    // Opening for writing and closing again is enough to create the copy; no byte has to be
    // written.
    auto written = openMember(*m_archive, u"/sub/b.txt", FFileSystem::kModeReadWrite);
    ASSERT_TRUE(written);
    ASSERT_TRUE(m_archive->closeStream(written.take()));
    // Set after the stream is closed, because making the copy gives the file the present time.
    ASSERT_TRUE(setModificationTime(local("cache") / "sub" / "b.txt", 1614830706));
    FNPath copyPath = nativePath(local("cache") / "sub" / "b.txt");
    const auto copyTimes = fileTimesOf(nativeFileSystem(), &copyPath);
    ASSERT_TRUE(copyTimes);
    // The two times must differ, or the next check would pass even if the archive still answered
    // for the container.
    EXPECT_NE(copyTimes->modified, containerTimes->modified);
    EXPECT_EQ(fileTimesOf(*m_archive, &file), copyTimes);

    // No member, no times: the out-values stay as they were.
    CmTime modified(1, 2, 3);
    CmTime created(4, 5, 6);
    // Joined to the cache folder, the second path would name the real container, so it must fail
    // because of its "..", not because no file is there.
    for (const char16_t* text : { u"/none.txt", u"/../data.zpk" }) {
        FPath missing = member(text);
        EXPECT_FALSE(m_archive->getFileTimes(&missing, modified, created));
    }
    // The container still holds the bytes of a.txt, yet a removed member has no times either.
    ASSERT_TRUE(removeMember(*m_archive, u"/a.txt"));
    FPath removed = member(u"/a.txt");
    EXPECT_FALSE(m_archive->getFileTimes(&removed, modified, created));
    EXPECT_EQ(modified.getSeconds(), CmTime(1, 2, 3).getSeconds());
    EXPECT_EQ(created.getSeconds(), CmTime(4, 5, 6).getSeconds());
}

TEST_F(FFileArchiveFilesTest, ImportOverlaysMembersWithTheFolderBesideTheContainer)
{
    // The folder is found by the container's name without its extension: data.zpk looks for "data"
    // beside it.
    EXPECT_FALSE(m_archive->importFolder(true)); // no folder "data" yet
    std::filesystem::create_directories(local("data") / "sub");
    std::filesystem::create_directories(local("data") / "extra");
    writeFile(local("data") / "sub" / "b.txt", "imported");
    writeFile(local("data") / "extra" / "new.txt", "new");
    // On POSIX systems a backslash is an ordinary character in a file name, but the archive does
    // not take it in a member name.
    writeFile(local("data") / "back\\slash", "refused");
    writeFile(local("secret"), "outside");
    // The link lies inside the import folder and points out of it; following it would bring an
    // outside file into the archive.
    std::filesystem::create_symlink(local("secret"), local("data") / "link.txt");

    // With false only members that already exist are replaced, so b.txt changes and new.txt is
    // left out.
    ASSERT_TRUE(m_archive->importFolder(false));
    auto replaced = openMember(*m_archive, u"/sub/b.txt");
    ASSERT_TRUE(replaced);
    EXPECT_EQ(readAll(*replaced), "imported");
    EXPECT_FALSE(exists(*m_archive, u"/extra/new.txt"));

    ASSERT_TRUE(m_archive->importFolder(true));
    auto added = openMember(*m_archive, u"/extra/new.txt");
    ASSERT_TRUE(added);
    EXPECT_EQ(readAll(*added), "new");
    EXPECT_FALSE(exists(*m_archive, u"/link.txt"));
    // The four files are a.txt, sub/b.txt, sub/c.bin and extra/new.txt; neither the link nor the
    // name with the backslash was added.
    EXPECT_EQ(FFileArchive::countNodes(*m_archive->getRoot(), false, true, nullptr), 4);
}

TEST(FResourceArchiveRegistrationTest, TheFileTypeAndItsDetectorAreRegistered)
{
    EXPECT_TRUE(FResourceArchive::registerFileType());
    // The extension is found without regard to case.
    EXPECT_EQ(FFileType::findByExtension(u"ZPK"), &FResourceArchive::fileType());
    EXPECT_EQ(FResourceArchive::fileType().getName().compare(ConstString(u"Tressvale Resource File")), 0);
    EXPECT_EQ(FResourceArchive::fileType().getMacType(), 0x5A504B46u); // "ZPKF"
    FMemoryStream bare;
    // The detector wants a zero byte after the header line, so one is added.
    fillStream(bare, std::string("Tressvale Resource File\r\n") + std::string(1, '\0'));
    EXPECT_EQ(FFileType::detect(bare), &FResourceArchive::fileType());
}

} // namespace
