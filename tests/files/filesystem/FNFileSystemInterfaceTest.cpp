/*
 * Exercises the native file system through its component interface, where success, "no" and bad
 * arguments are separate result codes and answers come back through out pointers. Most tests act
 * on real files in the fixture's folder and check the effect with the standard library or with the
 * native object behind the interface. Out values are often set to something wrong beforehand, so a
 * call that forgets to write them is noticed. The selection tests put a recording browser into the
 * process's environment for their duration and compare what it was asked with what the caller gets
 * back.
 */
#include "files/filesystem/FNFileSystem.h"

#include "files/environment/ApplicationEnvironment.h"
#include "files/paths/FNPath.h"
#include "tests/files/NativeFolderFixture.h"
#include "tests/files/filesystem/CreatePathCases.h"

#include "core/base/ClassFactory.h"
#include "core/base/Reference.h"
#include "core/text/String.h"
#include "objects/CmString.h"
#include "objects/CmTime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

// Calls go through the interface reference, while nativeFileSystem() reaches the same object
// directly for comparison.
class FileSystemInterface : public TestSupport::NativeFolderTest {
protected:
    IFileSystem3& files = *nativeFileSystem().asFileSystem3();

    // The path object behind an interface pointer, as components hand it over.
    static FUnknown* viewOf(FNPath& path) { return path.asPath2(); }
};

// Reads the file without the code under test, so a write is checked independently. A file that
// cannot be opened gives an empty string.
std::string contentOf(const std::string& file)
{
    std::ifstream stream(file);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

// Answers with the start path and two fixed files, and keeps the last request.
class RecordingBrowser final : public Core::Reference<PathBrowser::IDialog> {
public:
    PathBrowser::Selection select(const PathBrowser::Request& request) override
    {
        last = request;
        PathBrowser::Selection chosen;
        // b is added before a on purpose: the tests expect a first, which shows that callers do
        // not get the paths in the order they were added.
        chosen.add(makeObject<FNPath>(u"/chosen/b.wav", FPath::kFile));
        chosen.add(makeObject<FNPath>(u"/chosen/a.wav", FPath::kFile));
        return chosen;
    }
    PathBrowser::Request last;
};

// Installs the browser in the process's environment while it lives.
class BrowserScope {
public:
    explicit BrowserScope(PathBrowser::IDialog* browser) { ApplicationEnvironment::instance().setPathBrowser(browser); }
    ~BrowserScope() { ApplicationEnvironment::instance().setPathBrowser(nullptr); }
    BrowserScope(const BrowserScope&) = delete;
    BrowserScope& operator=(const BrowserScope&) = delete;
};

// Null gets a text of its own, so that a missing path shows up in a failed comparison and is not
// mistaken for an empty one.
std::string fullTextOf(IPath2* path)
{
    return path ? FNPath(path).getPosixText() : std::string("(null)");
}

TEST_F(FileSystemInterface, EveryIdOfTheFamilyGivesTheSameViewFromTheObjectAndTheRegistry)
{
    for (const FUID* iid : { &IFileSystem::iid, &IFileSystem2::iid, &IFileSystem3::iid }) {
        void* answered = nullptr;
        ASSERT_EQ(nativeFileSystem().queryInterface(*iid, &answered), kResultOk);
        EXPECT_EQ(answered, static_cast<void*>(&files));
        IPtr<FUnknown> made = ClassFactory::instance(true)->createByClassId(*iid);
        // One object can have several base addresses, so both sides are brought to FUnknown before
        // they are compared as plain addresses.
        EXPECT_EQ(static_cast<void*>(made.get()), static_cast<void*>(static_cast<FUnknown*>(&files)));
    }
    EXPECT_EQ(castObject<FNFileSystem>(&files), &nativeFileSystem());
}

TEST_F(FileSystemInterface, ExistsAnswersThroughItsResultAndItsOutValue)
{
    std::ofstream(at("there.txt")) << "x";
    FNPath there = pathTo("there.txt");
    FNPath missing = pathTo("missing.txt");
    // Names the same existing file as "there", but as a portable path. The refusal therefore comes
    // from the kind of path and not from a missing file.
    FPath portable(u"there.txt", String(there.getFolder()).text16(), FPath::kFile);
    const struct {
        FUnknown* path;
        ResultCode result;
        bool exists;
    } cases[] = {
        { viewOf(there), kResultOk, true },
        { viewOf(missing), kResultFalse, false },
    };
    for (const auto& entry : cases) {
        // Starts as the opposite of the expected answer, so the check fails if the call leaves it
        // alone.
        bool exists = !entry.exists;
        EXPECT_EQ(files.exists(entry.path, &exists), entry.result);
        EXPECT_EQ(exists, entry.exists);
        // The out pointer is optional; the result code alone carries the answer.
        EXPECT_EQ(files.exists(entry.path, nullptr), entry.result);
    }
    EXPECT_EQ(files.exists(portable.asPath2(), nullptr), kInvalidArgument) << "not a native path";
    EXPECT_EQ(files.exists(nullptr, nullptr), kInvalidArgument);
}

TEST_F(FileSystemInterface, StreamsFoldersRenamesMovesAndRemovals)
{
    FNPath file = pathTo("made/file.txt");
    IBStream* stream = nullptr;
    ASSERT_EQ(
        files.createStream(viewOf(file), FFileSystem::kModeCreate | FFileSystem::kModeDirect, &stream), kResultOk);
    ASSERT_TRUE(stream);
    std::int32_t written = 0;
    ASSERT_EQ(stream->write("hello", 5, &written), kResultOk);
    EXPECT_EQ(files.closeStream(stream), kResultOk);
    EXPECT_EQ(contentOf(at("made/file.txt")), "hello");
    ASSERT_EQ(files.openStream(viewOf(file), FFileSystem::kModeRead, &stream), kResultOk);
    char read[8] = {};
    std::int32_t count = 0;
    // Eight bytes are asked for and five are there: a short read still succeeds, and count tells
    // how many bytes of the buffer are valid.
    EXPECT_EQ(stream->read(read, 8, &count), kResultOk);
    EXPECT_EQ(std::string(read, std::size_t(count)), "hello");
    EXPECT_EQ(files.closeStream(stream), kResultOk);
    FNPath missing = pathTo("missing.txt");
    // A non-null value that is never used as a stream. It proves that a failed open sets the out
    // pointer to null, so callers can't go on with a stale one.
    stream = reinterpret_cast<IBStream*>(&file);
    EXPECT_EQ(files.openStream(viewOf(missing), FFileSystem::kModeRead, &stream), kResultFalse);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(files.closeStream(viewOf(file)), kInvalidArgument) << "a path is no stream";

    FNPath folder = pathTo("made", FPath::kFolder);
    EXPECT_EQ(files.folderExists(viewOf(folder)), kResultOk);
    // The file exists, but folderExists answers for folders only.
    EXPECT_EQ(files.folderExists(viewOf(file)), kResultFalse);
    FNPath deep = pathTo("a/b/c", FPath::kFolder);
    EXPECT_EQ(files.createFolder(viewOf(deep)), kResultOk);
    EXPECT_TRUE(std::filesystem::is_directory(at("a/b/c")));

    EXPECT_EQ(files.rename(viewOf(file), u"renamed.txt"), kResultOk);
    EXPECT_TRUE(std::filesystem::exists(at("made/renamed.txt")));
    // A new name that would lead out of the folder is refused, and the file stays where it is for
    // the move below.
    EXPECT_EQ(files.rename(viewOf(file), u"../escape.txt"), kResultFalse);
    FNPath moved = pathTo("a/moved.txt");
    // The same path object is used after the rename, so rename must have updated it to
    // renamed.txt; otherwise there would be nothing to move.
    EXPECT_EQ(files.move(viewOf(file), viewOf(moved), true), kResultOk);
    EXPECT_EQ(file.getPosixText(), at("a/moved.txt")) << "the source follows the move";
    FPath portable(u"x", u"/", FPath::kFile);
    EXPECT_EQ(files.move(viewOf(file), portable.asPath2(), false), kInvalidArgument);

    FNPath top = pathTo("a", FPath::kFolder);
    EXPECT_EQ(files.remove(viewOf(top)), kResultOk) << "a folder goes with what it holds";
    EXPECT_FALSE(std::filesystem::exists(at("a")));
    EXPECT_EQ(files.remove(viewOf(missing)), kResultFalse);
}

TEST_F(FileSystemInterface, NamesAndNewPaths)
{
    // Each character that is not allowed becomes one underscore, so "a/b*c?d" turns into
    // "a_b_c_d". Outer blanks are dropped, and an empty name stays empty and is no error.
    const struct {
        const char16_t* name;
        const char* cleaned;
    } cases[] = {
        { u"a/b*c?d", "a_b_c_d" },
        { u"  padded  ", "padded" },
        { u"plain.txt", "plain.txt" },
        { u"", "" },
    };
    for (const auto& entry : cases) {
        std::u16string buffer(entry.name);
        ASSERT_EQ(files.makeValidName(buffer.data()), kResultOk);
        // The name is changed in place and may get shorter, while the buffer keeps its old size: "
        // padded  " goes from 10 characters to 6. Reading through c_str() stops at the new end.
        String result(buffer.c_str());
        static_cast<void>(result.convertTo8Bit(CodePage::UTF8));
        EXPECT_STREQ(result.text8(), entry.cleaned);
    }
    EXPECT_EQ(files.makeValidName(nullptr), kInvalidArgument);

    IPath2* made = nullptr;
    ASSERT_EQ(files.createPath(u"/tmp/some folder/a b.txt", &made), kResultOk);
    EXPECT_EQ(fullTextOf(made), "/tmp/some folder/a b.txt");
    std::int32_t kind = -1;
    EXPECT_EQ(made->getPathType(&kind), kResultOk);
    EXPECT_EQ(kind, FPath::kFile);
    // The path handed out belongs to the caller, who has to release it.
    made->release();
    EXPECT_EQ(files.createPath(nullptr, &made), kInvalidArgument);
}

// A "file" URL gives its unescaped path, any other text stays as written: one reading, the file
// layer's own, whatever else is loaded (net_tests runs the same table with URLs loaded).
TEST_F(FileSystemInterface, CreatePathReadsFileUrlsItself)
{
    TestSupport::expectCreatePathReadsTexts(files);
}

TEST_F(FileSystemInterface, FileTimesAttributesAndTypes)
{
    std::ofstream(at("song.wav")) << "x";
    std::ofstream(at(".hidden")) << "x";
    std::ofstream(at("locked.txt")) << "x";
    ::chmod(at("locked.txt").c_str(), 0444);
    FNPath song = pathTo("song.wav");
    FNPath hidden = pathTo(".hidden");
    FNPath locked = pathTo("locked.txt");
    FNPath missing = pathTo("missing");

    // The odd starting value shows whether a refused call wrote to the time. Selector 0 asks for
    // the created time and 1 for the modified time; 2 is out of range.
    auto time = makeObject<CmTime>();
    time->setSeconds(12345);
    EXPECT_EQ(files.getFileTime(viewOf(song), 2, static_cast<FObject*>(time.get())), kInvalidArgument);
    EXPECT_EQ(time->getSeconds(), 12345u) << "untouched";
    CmTime modified;
    CmTime created;
    ASSERT_TRUE(nativeFileSystem().getFileTimes(&song, modified, created));
    EXPECT_EQ(files.getFileTime(viewOf(song), 1, static_cast<FObject*>(time.get())), kResultOk);
    EXPECT_EQ(time->getSeconds(), modified.getSeconds());
    EXPECT_EQ(files.getFileTime(viewOf(song), 0, static_cast<FObject*>(time.get())), kResultOk);
    EXPECT_EQ(time->getSeconds(), created.getSeconds());
    EXPECT_EQ(files.getFileTime(viewOf(missing), 1, static_cast<FObject*>(time.get())), kResultFalse);
    EXPECT_EQ(files.getFileTime(viewOf(song), 1, viewOf(song)), kInvalidArgument) << "a path is no time";

    // Zero means that neither flag applies. For the missing file the -1 set before the call must
    // still be there, since no attributes are written on a "no" answer.
    const struct {
        FNPath* path;
        ResultCode result;
        std::int32_t attributes;
    } cases[] = {
        { &song, kResultOk, 0 },
        { &hidden, kResultOk, IFileSystem3::kHidden },
        { &locked, kResultOk, IFileSystem3::kReadOnly },
        { &missing, kResultFalse, -1 },
    };
    for (const auto& entry : cases) {
        std::int32_t attributes = -1;
        EXPECT_EQ(files.getAttributes(viewOf(*entry.path), &attributes), entry.result) << entry.path->getPosixText();
        EXPECT_EQ(attributes, entry.attributes) << entry.path->getPosixText();
    }
    EXPECT_EQ(files.getAttributes(viewOf(song), nullptr), kInvalidArgument);

    FFileType typed;
    typed.setMimeType(u"audio/wav");
    typed.setTypeIdentifier(u"com.example.wave");
    // The types are set on the path object and not in the file, which holds just "x", so the
    // answers below can only come from the path.
    song.setFileType(typed);
    IString* text = nullptr;
    ASSERT_EQ(files.getMimeType(viewOf(song), &text), kResultOk);
    EXPECT_STREQ(text->text8(), "audio/wav");
    text->release();
    ASSERT_EQ(files.getTypeIdentifier(viewOf(song), &text), kResultOk);
    EXPECT_STREQ(text->text8(), "com.example.wave");
    text->release();
    FFileType untyped;
    // This extension has no MIME type, so the answer is "no" with a null text, and there is
    // nothing to release.
    untyped.setDosExtension(u"zzq");
    locked.setFileType(untyped);
    EXPECT_EQ(files.getMimeType(viewOf(locked), &text), kResultFalse);
    EXPECT_EQ(text, nullptr);

    std::int32_t id = 0;
    // The kernel provides this file system itself, so its ID does not depend on the disk that
    // holds the test's folder.
    FNPath proc(u"/proc", FPath::kFolder);
    EXPECT_EQ(files.getVolumeFileSystemID(viewOf(proc), &id), kResultOk);
    EXPECT_EQ(id, 0x9FA0);
}

TEST_F(FileSystemInterface, SelectionsAnswerFalseWhileNoBrowserIsInstalled)
{
    FileTypeRecord record;
    // Any non-null address will do; it is never used as a path and must be null after the call.
    IPath2* chosen = reinterpret_cast<IPath2*>(this);
    EXPECT_EQ(files.selectFile(false, u"Open", &record, &chosen), kResultFalse);
    EXPECT_EQ(chosen, nullptr);
    EXPECT_EQ(files.selectWithStart(0, u"Folder", nullptr, &chosen), kResultFalse);
    IList* list = nullptr;
    EXPECT_EQ(files.browse(u"Open", &record, 1, nullptr, nullptr, 0, &list), kResultFalse);
    EXPECT_EQ(list, nullptr);
    // An empty type list or a missing out pointer is an invalid argument even without a browser,
    // so arguments are checked before the browser is looked for.
    EXPECT_EQ(files.browse(u"Open", nullptr, 0, nullptr, nullptr, 0, &list), kInvalidArgument);
    EXPECT_EQ(files.browse(u"Open", &record, 1, nullptr, nullptr, 0, nullptr), kInvalidArgument);
}

TEST_F(FileSystemInterface, SelectionsAskTheInstalledBrowserInTheirModes)
{
    // Declared before the scope, so it is destroyed after the scope has uninstalled it.
    auto browser = makeObject<RecordingBrowser>();
    const BrowserScope installed(browser.get());
    FileTypeRecord records[2] = {};
    std::strcpy(records[0].dosExtension, "wav");
    std::strcpy(records[1].dosExtension, "aif");
    FNPath start(u"/start/here", FPath::kFolder);

    IList* list = nullptr;
    // Flags of 0 open files and allow several, so both of the browser's paths come back in the
    // list.
    ASSERT_EQ(files.browse(u"Several", records, 2, nullptr, viewOf(start), 0, &list), kResultOk);
    EXPECT_TRUE(browser->last.allowSeveral);
    EXPECT_EQ(browser->last.fileTypes.size(), 2u);
    ASSERT_TRUE(browser->last.start);
    EXPECT_EQ(browser->last.start->getPosixText(), "/start/here");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(fullTextOf(queryAs<IPath2>(list->at(0)).get()), "/chosen/a.wav") << "in the answer's order";
    EXPECT_EQ(fullTextOf(queryAs<IPath2>(list->at(1)).get()), "/chosen/b.wav");
    list->release();

    // The browser still answers with two paths here, yet the list must hold one: the file system
    // itself cuts the answer down. 6 is 2 and 4 together, and it saves just as 4 does alone.
    const struct {
        std::int32_t flags;
        bool saving;
    } singleModes[] = { { 2, false }, { 4, true }, { 6, true } };
    for (const auto& mode : singleModes) {
        ASSERT_EQ(files.browse(u"One", records, 1, nullptr, nullptr, mode.flags, &list), kResultOk);
        EXPECT_FALSE(browser->last.allowSeveral) << mode.flags;
        EXPECT_EQ(browser->last.forSaving, mode.saving) << mode.flags;
        EXPECT_EQ(list->count(), 1) << mode.flags;
        list->release();
    }

    IPath2* chosen = nullptr;
    // records has two entries, but selectFile takes a pointer to a single type, so only the first
    // may reach the browser.
    ASSERT_EQ(files.selectFile(true, u"Save", records, &chosen), kResultOk);
    EXPECT_TRUE(browser->last.forSaving);
    EXPECT_EQ(browser->last.fileTypes.size(), 1u);
    EXPECT_EQ(fullTextOf(chosen), "/chosen/a.wav");
    chosen->release();
    // Choosing a folder passes no file types on, and the single path that comes back is again the
    // caller's to release.
    ASSERT_EQ(files.selectWithStart(7, u"Folder", viewOf(start), &chosen), kResultOk);
    EXPECT_TRUE(browser->last.chooseFolders);
    EXPECT_TRUE(browser->last.fileTypes.empty());
    EXPECT_EQ(String(browser->last.title).text8(), std::string("Folder"));
    chosen->release();
}

} // namespace
