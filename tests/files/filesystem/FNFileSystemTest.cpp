/*
 * Runs the native file system's everyday operations on a real test folder: streams, rename, move,
 * copy, delete, existence, hidden items, valid names and error codes. A typical test prepares
 * files with the standard library, calls fileSystem and then checks the disk independently of it.
 * It also checks the path object, which rename and move update, and the notices that messenger has
 * collected so far. Those notices add up over a test, so the expected counts depend on the order
 * of the calls. The last two tests need no folder and use nativeFileSystem() or static functions.
 */
#include "files/filesystem/FNFileSystem.h"

#include "files/progress/ProgressHook.h"
#include "files/streams/FFileStream.h"

#include "core/text/String.h"

#include "tests/files/NativeFolderFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using TestSupport::NativeFolderTest;

// The temporary stream is destroyed at the end of the statement, so the content is flushed and the
// file closed before the caller goes on. Existing content is replaced.
void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// A file that cannot be opened gives an empty string, just like an empty file. Tests that need to
// tell the two apart ask fs::exists or fs::file_size.
std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

using NativeFileSystem = NativeFolderTest;

TEST_F(NativeFileSystem, CreatingAStreamMakesMissingFoldersAndPostsTheirNotices)
{
    FNPath file = pathTo("a/b/c.txt");
    FStream* stream = fileSystem.createStream(&file, FFileSystem::kModeCreate, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(fs::is_directory(at("a/b")));
    // One notice for each folder that was missing, outer before inner, and none yet for the file
    // itself.
    ASSERT_EQ(messenger.notices.size(), 2u);
    EXPECT_EQ(messenger.notices[0].kind, FileSystemChange::Kind::Created);
    EXPECT_EQ(messenger.notices[0].path, at("a"));
    EXPECT_EQ(messenger.notices[1].path, at("a/b"));
    EXPECT_EQ(stream->writeRaw("hello", 5), 5);
    EXPECT_TRUE(fileSystem.closeStream(stream));
    // The file's own notice comes with closeStream, after its bytes are written, so whoever
    // receives it can find the finished file.
    ASSERT_EQ(messenger.notices.size(), 3u);
    EXPECT_EQ(messenger.notices[2].kind, FileSystemChange::Kind::Created);
    EXPECT_EQ(messenger.notices[2].path, at("a/b/c.txt"));
    EXPECT_EQ(readFile(at("a/b/c.txt")), "hello");
}

TEST_F(NativeFileSystem, AWriteThatOnlyFailsWhenTheStreamClosesIsReportedByTheClose)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    // Linux's /dev/full accepts being opened but fails writes for lack of space. That separates
    // the two moments: writeRaw only fills the buffer and reports 8, and the error appears when
    // the close flushes it.
    FNPath full(u"/dev/full", FPath::kFile);
    FStream* stream = fileSystem.createStream(&full, FFileSystem::kModeCreate, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->writeRaw("buffered", 8), 8) << "the bytes wait in the stream's buffer";
    EXPECT_FALSE(fileSystem.closeStream(stream)) << "writing them out at the close fails";
}

TEST_F(NativeFileSystem, StreamsOpenedForReadingPostNothingAndFoldersDoNotOpen)
{
    writeFile(at("r.txt"), "data");
    FNPath file = pathTo("r.txt");
    FStream* stream = fileSystem.openStream(&file, FFileSystem::kModeRead, nullptr);
    ASSERT_NE(stream, nullptr);
    // This stream is released directly instead of through closeStream; having only read, it leaves
    // no notice.
    stream->release();
    EXPECT_TRUE(messenger.notices.empty());

    // The text names an existing file, so it is the folder kind alone that makes opening fail.
    FNPath folder = pathTo("r.txt", FPath::kFolder);
    EXPECT_EQ(fileSystem.openStream(&folder, FFileSystem::kModeRead, nullptr), nullptr);

    FNPath missing = pathTo("missing.txt");
    // The optional third argument receives the errno value; the other calls pass null and learn of
    // a failure only from the null stream.
    std::int32_t error = 0;
    EXPECT_EQ(fileSystem.openStream(&missing, FFileSystem::kModeRead, &error), nullptr);
    EXPECT_EQ(error, ENOENT);
}

TEST_F(NativeFileSystem, DirectModeWritesExactlyWhatIsGivenAndKeepsExistingContent)
{
    FNPath file = pathTo("direct.bin");
    FStream* stream = fileSystem.createStream(&file, FFileSystem::kModeCreate | FFileSystem::kModeDirect, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->writeRaw("0123456789", 10), 10);
    EXPECT_TRUE(fileSystem.closeStream(stream));
    EXPECT_EQ(fs::file_size(at("direct.bin")), 10u);

    // Creating again in direct mode does not cut the file. Writing "ab" at the start replaces
    // bytes 0 and 1 of "0123456789" and leaves the other eight, giving "ab23456789".
    stream = fileSystem.createStream(&file, FFileSystem::kModeCreate | FFileSystem::kModeDirect, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->writeRaw("ab", 2), 2);
    EXPECT_TRUE(fileSystem.closeStream(stream));
    EXPECT_EQ(readFile(at("direct.bin")), "ab23456789");

    // Without kModeDirect the same call empties the existing file, even though nothing is written
    // to it.
    stream = fileSystem.createStream(&file, FFileSystem::kModeCreate, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(fileSystem.closeStream(stream));
    EXPECT_EQ(fs::file_size(at("direct.bin")), 0u);
}

// Reads and writes share one position. "XY" covers bytes 0 and 1, the read takes "cde" from 2 to
// 4, and "Z" lands on byte 5 in place of "f". The position is then 6 and the size still 8. A
// buffer not synchronised when switching between reading and writing would return or overwrite the
// wrong bytes.
TEST_F(NativeFileSystem, BufferedReadAfterWriteOnOneHandleReturnsTheFollowingBytes)
{
    writeFile(at("rw.txt"), "abcdefgh");
    FNPath file = pathTo("rw.txt");
    FStream* stream = fileSystem.openStream(&file, FFileSystem::kModeReadWrite, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->writeRaw("XY", 2), 2);
    char bytes[4] = {};
    EXPECT_EQ(stream->readRaw(bytes, 3), 3);
    EXPECT_EQ(std::string(bytes, 3), "cde");
    EXPECT_EQ(stream->writeRaw("Z", 1), 1);
    std::int64_t size = 0;
    // The size calls are made through FFileStream. The static cast is unchecked and relies on the
    // file system handing out streams of that type.
    auto* sizeable = static_cast<FFileStream*>(stream);
    EXPECT_EQ(sizeable->getStreamSize(&size), kResultOk);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(stream->tell(), 6);
    EXPECT_TRUE(fileSystem.closeStream(stream));
    EXPECT_EQ(readFile(at("rw.txt")), "XYcdeZgh");
}

TEST_F(NativeFileSystem, SettingTheSizeOfABufferedStreamKeepsItsPendingBytes)
{
    FNPath file = pathTo("size.txt");
    FStream* stream = fileSystem.createStream(&file, FFileSystem::kModeReadWrite, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->writeRaw("123456", 6), 6);
    auto* sizeable = static_cast<FFileStream*>(stream);
    // Six bytes may still be in the buffer. They have to reach the file before it is cut to 4, or
    // a later flush would bring "56" back.
    EXPECT_EQ(sizeable->setStreamSize(4), kResultOk);
    EXPECT_EQ(fs::file_size(at("size.txt")), 4u);
    EXPECT_EQ(sizeable->setStreamSize(9), kResultOk);
    EXPECT_TRUE(fileSystem.closeStream(stream));
    // Growing from 4 to 9 adds five zero bytes. The explicit length is needed because a string
    // built from the literal alone would end at the first zero.
    EXPECT_EQ(readFile(at("size.txt")), std::string("1234\0\0\0\0\0", 9));
}

TEST_F(NativeFileSystem, RenamePostsOneNoticeAndRefusesNamesThatLeaveTheFolder)
{
    writeFile(at("a.txt"), "a");
    writeFile(at("taken.txt"), "t");
    FNPath file = pathTo("a.txt");
    // A parent step, a subfolder, the two dot names, an empty name and a name in use are refused.
    // After each refusal the path object must still say a.txt, since the next round uses it again.
    for (const char16_t* refused : { u"../b.txt", u"x/y", u"..", u".", u"", u"taken.txt" }) {
        EXPECT_FALSE(fileSystem.renameFile(&file, refused)) << String(refused).text8();
        EXPECT_EQ(String(file.getName()).text8(), std::string("a.txt"));
    }
    EXPECT_EQ(readFile(at("taken.txt")), "t");
    EXPECT_TRUE(messenger.notices.empty());

    ASSERT_TRUE(fileSystem.renameFile(&file, u"b.txt"));
    // Success moves the path object along to the new name. The notice carries the new path in path
    // and the old one in otherPath.
    EXPECT_EQ(file.getPosixText(), at("b.txt"));
    EXPECT_FALSE(fs::exists(at("a.txt")));
    ASSERT_EQ(messenger.notices.size(), 1u);
    EXPECT_EQ(messenger.notices[0].kind, FileSystemChange::Kind::Renamed);
    EXPECT_EQ(messenger.notices[0].path, at("b.txt"));
    EXPECT_EQ(messenger.notices[0].otherPath, at("a.txt"));
}

TEST_F(NativeFileSystem, RenameTakesNamesThatMerelyContainTwoDots)
{
    writeFile(at("a.txt"), "a");
    FNPath file = pathTo("a.txt");
    // The same path object goes through three renames in a row, which works only because it
    // follows the file each time. Two dots are refused only as the whole name, not as part of one.
    for (const char16_t* name : { u"release..2.txt", u"..hidden", u"end.." }) {
        ASSERT_TRUE(fileSystem.renameFile(&file, name)) << String(name).text8();
        EXPECT_EQ(readFile(at(String(name).text8())), "a");
    }
}

TEST_F(NativeFileSystem, MoveNeverReplacesAndPostsDeletedThenCreated)
{
    writeFile(at("from.txt"), "from");
    writeFile(at("to.txt"), "to");
    FNPath source = pathTo("from.txt");
    FNPath destination = pathTo("to.txt");
    // The destination exists, so the move fails and both files keep their content.
    EXPECT_FALSE(fileSystem.moveFile(&source, &destination, true));
    EXPECT_EQ(readFile(at("from.txt")), "from");
    EXPECT_EQ(readFile(at("to.txt")), "to");

    FNPath free = pathTo("moved.txt");
    ASSERT_TRUE(fileSystem.moveFile(&source, &free, true));
    EXPECT_EQ(source.getPosixText(), at("moved.txt"));
    EXPECT_EQ(readFile(at("moved.txt")), "from");
    // A move is reported as two notices, the deletion first, where a rename posts a single
    // Renamed.
    ASSERT_EQ(messenger.notices.size(), 2u);
    EXPECT_EQ(messenger.notices[0].kind, FileSystemChange::Kind::Deleted);
    EXPECT_EQ(messenger.notices[1].kind, FileSystemChange::Kind::Created);
}

TEST_F(NativeFileSystem, CopyRefusesItselfAndExistingFilesAndCopiesIntoFolders)
{
    writeFile(at("song.wav"), std::string(200000, 's'));
    writeFile(at("other.wav"), "keep");
    FNPath source = pathTo("song.wav");
    // Another spelling of the source itself. If the copy went ahead and emptied its destination
    // first, the source would be lost, which is why its size is checked afterwards.
    FNPath same = pathTo("./song.wav");
    EXPECT_FALSE(fileSystem.copyFile(&source, &same, nullptr, nullptr));
    FNPath existing = pathTo("other.wav");
    EXPECT_FALSE(fileSystem.copyFile(&source, &existing, nullptr, nullptr));
    EXPECT_EQ(readFile(at("other.wav")), "keep");
    EXPECT_EQ(fs::file_size(at("song.wav")), 200000u);

    fs::create_directory(at("box"));
    FNPath folder = pathTo("box", FPath::kFolder);
    // A folder as destination means "into it, under the source's name". The path of the new file
    // comes back as a separate object, so the caller's folder path is not the result.
    IPtr<FPath> copied = fileSystem.copyFile(&source, &folder, nullptr, nullptr);
    ASSERT_TRUE(copied);
    EXPECT_NE(copied.get(), &folder);
    EXPECT_EQ(static_cast<FNPath*>(copied.get())->getPosixText(), at("box/song.wav"));
    EXPECT_EQ(readFile(at("box/song.wav")), std::string(200000, 's'));
}

TEST_F(NativeFileSystem, CancelledCopyLeavesNoDestinationAndKeepsTheCallersFlag)
{
    writeFile(at("big.bin"), std::string(300000, 'b'));
    FNPath source = pathTo("big.bin");
    FNPath destination = pathTo("copy.bin");
    auto* hook = new ProgressHook;
    // The flag is already set when the copy starts, so the copy has to end as cancelled and leave
    // no partial file. Afterwards the hook must be inactive and still point to this very flag, not
    // to one used during the copy.
    ProgressHook::CancelFlag flag { 1 };
    hook->setCancelFlag(&flag);
    EXPECT_FALSE(fileSystem.copyFile(&source, &destination, hook, nullptr));
    EXPECT_FALSE(fs::exists(at("copy.bin")));
    EXPECT_EQ(hook->getCancelFlag(), &flag);
    EXPECT_FALSE(hook->isActive());
    // The hook was created with new and copyFile does not take it over, so the test gives up its
    // own reference here.
    hook->release();
}

TEST_F(NativeFileSystem, ExistenceOfFilesAndFolders)
{
    writeFile(at("f"), "");
    fs::create_directory(at("d"));
    FNPath file = pathTo("f");
    FNPath folder = pathTo("d");
    // The path still has the file kind and names a folder, yet fileExists is true: it asks whether
    // the item is there, not what it is.
    EXPECT_TRUE(fileSystem.fileExists(&folder));
    EXPECT_FALSE(fileSystem.folderExists(&file));
    EXPECT_TRUE(fileSystem.folderExists(&folder));
    // folderExists has corrected the kind of the path it was given, from file to folder.
    EXPECT_EQ(folder.getKind(), FPath::kFolder);
    FNPath unknown = pathTo("d");
    // With the kind set to -1, updatePathKind has to find it out from the disk.
    unknown.setKind(-1);
    EXPECT_TRUE(fileSystem.updatePathKind(unknown));
    EXPECT_EQ(unknown.getKind(), FPath::kFolder);
}

TEST_F(NativeFileSystem, RecursiveDeleteRemovesLinksWithoutFollowingThem)
{
    fs::create_directories(at("tree/sub"));
    fs::create_directories(at("outside"));
    writeFile(at("tree/sub/x"), "x");
    writeFile(at("outside/keep"), "k");
    fs::create_directory_symlink(at("outside"), at("tree/link"));
    FNPath tree = pathTo("tree", FPath::kFolder);
    // The folder is not empty, so deleting without recursion is refused and the tree remains for
    // the recursive call. That call removes tree/link as an entry and leaves outside/keep, which
    // lies behind it, in place.
    EXPECT_FALSE(fileSystem.deleteFolder(&tree, false));
    ASSERT_TRUE(fileSystem.deleteFolder(&tree, true));
    EXPECT_FALSE(fs::exists(at("tree")));
    EXPECT_EQ(readFile(at("outside/keep")), "k");
}

TEST_F(NativeFileSystem, HiddenItemsAreNamedWithADotFlaggedOrAbsent)
{
    writeFile(at(".secret"), "s");
    writeFile(at("plain"), "p");
    FNPath flagged = pathTo("plain");
    flagged.setFlags(FPath::kHiddenFlag);
    // Portable paths are judged without the disk: no dot rule and no absence rule applies to these
    // three, only the hidden flag.
    FPath foreign(u"/elsewhere/plain", FPath::kFile);
    FPath inArchive(u"zpk://app/.dotted", FPath::kFile);
    FPath flaggedInArchive(u"zpk://app/shown", FPath::kFile);
    flaggedInArchive.setFlags(FPath::kHiddenFlag);
    struct Row {
        const char* what;
        FPath* path;
        bool hidden;
    };
    FNPath dotted = pathTo(".secret");
    FNPath plain = pathTo("plain");
    FNPath missing = pathTo("missing");
    // Null and absent items count as hidden, so a caller that skips hidden items skips them too.
    const Row rows[] = {
        { "null", nullptr, true },
        { "a dot name", &dotted, true },
        { "a plain name", &plain, false },
        { "the hidden flag", &flagged, true },
        { "an absent item", &missing, true },
        { "a path of no file system", &foreign, false },
        { "an archive member with a dot", &inArchive, false },
        { "an archive member flagged", &flaggedInArchive, true },
    };
    for (const Row& row : rows)
        EXPECT_EQ(fileSystem.isHidden(row.path), row.hidden) << row.what;
}

TEST_F(NativeFileSystem, CreateFolderFailsForAnEmptyFolderText)
{
    // Only a name is given and no folder text, so there is no place in which to create it.
    FNPath bare(u"name", FPath::kFolder);
    EXPECT_FALSE(fileSystem.createFolder(&bare));
}

TEST(NativeFileNames, MakeValidNameAndFolderText)
{
    struct Case {
        const char16_t* name;
        char16_t replacement;
        bool trim;
        const char16_t* result;
        bool changed;
    };
    // A replacement of 0 stands for the default underscore, so "a/b*c?" becomes "a_b_c_". The last
    // column is the return value, which tells whether the name was altered; trimming counts as
    // well.
    const Case cases[] = {
        { u"a/b*c?", 0, false, u"a_b_c_", true },
        { u"clean", 0, false, u"clean", false },
        { u"  padded  ", 0, true, u"padded", true },
        { u"x/y", u'-', false, u"x-y", true },
    };
    for (const Case& test : cases) {
        String name(test.name);
        EXPECT_EQ(nativeFileSystem().makeValidName(name, test.replacement, test.trim), test.changed);
        EXPECT_EQ(std::u16string(name.text16()), test.result);
    }
    // 1500 characters are cut to 1024, and the cut alone is reported as a change.
    String longName(std::u16string(1500, u'n').c_str());
    EXPECT_TRUE(nativeFileSystem().makeValidName(longName, 0, false));
    EXPECT_EQ(longName.length(), 1024);

    // In folder texts the slashes stay. With replacement 0 the substitute depends on the
    // character: "*" becomes "x" and "?" becomes "S". A given replacement is used for both.
    String folder(u"/x*/y?/");
    EXPECT_TRUE(FNFileSystem::makeValidFolderText(folder, 0));
    EXPECT_EQ(std::u16string(folder.text16()), u"/xx/yS/");
    String replaced(u"/x*/y?/");
    EXPECT_TRUE(FNFileSystem::makeValidFolderText(replaced, u'_'));
    EXPECT_EQ(std::u16string(replaced.text16()), u"/x_/y_/");
}

TEST(NativeFileErrors, ResultCodesAndTexts)
{
    EXPECT_EQ(FNFileSystem::errorToResult(0), 0);
    EXPECT_EQ(FNFileSystem::errorToResult(EACCES), -2006);
    EXPECT_EQ(FNFileSystem::errorToResult(ENOENT), -2002);
    EXPECT_EQ(FNFileSystem::errorToResult(ENAMETOOLONG), -2003);
    EXPECT_EQ(FNFileSystem::errorToResult(EBUSY), -2000);
    String text;
    EXPECT_EQ(std::u16string(FNFileSystem::getErrorText(ENOENT, text).text16()),
        u"The file/folder could not be found at this location.");
    // The negative code -43 gives the same text as ENOENT, so getErrorText takes more than errno
    // values.
    EXPECT_EQ(std::u16string(FNFileSystem::getErrorText(-43, text).text16()),
        u"The file/folder could not be found at this location.");
    const std::string busy = FNFileSystem::getErrorText(EBUSY, text).text8();
    // rfind from position 0 tests for a prefix. What follows EBUSY is left open, as the system's
    // wording can differ.
    EXPECT_EQ(busy.rfind("An unexpected error occurred. The system's description is: EBUSY", 0), 0u) << busy;
}

} // namespace
