/*
 * Packs real folders of a temporary directory into archive files and compares what reads back with
 * an exact map of member paths to contents. The fixture's tests put files under the source folder,
 * build with chosen mode bits, and open the result from disk again, so writing and reading are
 * checked together. In the map a folder is a path that ends in a slash and has empty content.
 * Where a test needs the list of items left out, it drives the archive object itself, since the
 * build helper destroys its archive on return.
 */
#include "files/archives/FResourceArchive.h"
#include "files/archives/ResourceArchiveFilter.h"
#include "files/compression/ZLibEngine.h"

#include "tests/files/RecordingProgressHook.h"
#include "tests/files/ResourceArchiveContents.h"
#include "tests/files/ResourceArchiveTestSupport.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

using namespace TestSupport;

namespace {

using Members = std::map<std::string, std::string>;

// The source folder and the default archive file lie side by side in the temporary folder, so an
// archive built by build() is outside the folder it packs.
class ResourceArchiveBuild : public testing::Test {
protected:
    void SetUp() override
    {
        // With an empty path, source() would be the relative name "site" and the test would write
        // into the working directory.
        ASSERT_FALSE(m_folder.path().empty());
        // Compressed builds name their engine only by class id, so it is registered before a test
        // runs.
        ASSERT_TRUE(ZLib::ZLibEngine::registerEngine());
        std::filesystem::create_directory(source());
    }

    [[nodiscard]] std::filesystem::path source() const { return m_folder.path() / "site"; }
    [[nodiscard]] std::filesystem::path archivePath() const { return m_folder.path() / "site.zpk"; }
    void put(const std::string& relative, const std::string& content) const
    {
        // The parent folders come first, so a test can put "sub/b.txt" without making "sub". For a
        // name without a folder the parent is the source folder, which exists already, and the
        // call changes nothing.
        std::filesystem::create_directories((source() / relative).parent_path());
        writeFile(source() / relative, content);
    }

    // Builds the folder into the archive file, closes it and reads it back.
    bool build(std::int32_t mode, ProgressHook* hook = nullptr, ResourceArchiveFilter* filter = nullptr)
    {
        return buildInto(archivePath(), mode, hook, filter);
    }
    bool buildInto(const std::filesystem::path& file, std::int32_t mode, ProgressHook* hook = nullptr,
        ResourceArchiveFilter* filter = nullptr)
    {
        FNPath folder = nativePath(source(), FPath::kFolder);
        FResourceArchive archive(nativePath(file));
        archive.setFilter(filter);
        const FUID engine = ZLib::ZLibEngine::kClassId;
        // The engine id goes along only with the compress bit; a plain build gets null.
        const bool built = archive.buildFromFolder(
            &folder, mode, hook, (mode & FResourceArchive::kModeCompress) ? &engine : nullptr);
        // Closed even after a failed build, so that the file can be opened for reading next. The
        // result is dropped so that the return value speaks of the build alone.
        static_cast<void>(archive.close());
        return built;
    }
    [[nodiscard]] Members readBack() const { return readBack(archivePath()); }
    [[nodiscard]] static Members readBack(const std::filesystem::path& file)
    {
        IPtr<FResourceArchive> archive = openArchive(file);
        // An archive that does not open gives one marker entry, so it cannot be mistaken for an
        // archive without members, which gives an empty map.
        return archive ? membersOf(*archive) : Members { { "<archive does not open>", "" } };
    }

    TemporaryFolder m_folder;
};

// Passes over every path that ends in the text.
class RejectingFilter : public ResourceArchiveFilter {
public:
    explicit RejectingFilter(std::u16string ending)
        : m_ending(std::move(ending))
    { }
    bool accept(const char16_t* path) override
    {
        const std::u16string text(path);
        // The length test has to come first: the subtraction is unsigned and would wrap for a path
        // shorter than the ending, and compare would then throw. With the ending ".tmp",
        // "skip.tmp" has 8 characters, so the comparison starts at 4, finds equality and the path
        // is rejected.
        return text.size() < m_ending.size()
            || text.compare(text.size() - m_ending.size(), m_ending.size(), m_ending) != 0;
    }
    void willWrite(FResourceArchive&, FResourceEntry&) override { }
    void onError(FResourceArchive&, FResourceEntry&, bool*) override { }

private:
    std::u16string m_ending;
};

// Answers the last position it was given, as a hook with a progress value does.
class PositionKeepingHook : public RecordingProgressHook {
public:
    using RecordingProgressHook::RecordingProgressHook;
    // Before the first report the answer is 0.
    [[nodiscard]] double getPosition() const override { return positions.empty() ? 0 : positions.back(); }
};

} // namespace

TEST_F(ResourceArchiveBuild, EmptyFilesAreLeftOutOnlyWhenStoredPlain)
{
    put("empty", "");
    put("ten", "0123456789");

    ASSERT_TRUE(build(0));
    EXPECT_EQ(readBack(), (Members { { "/ten", "0123456789" } }));

    // Builds over the same archive path, so the new file must hold its own two members and nothing
    // left from the plain build.
    ASSERT_TRUE(build(FResourceArchive::kModeCompress));
    EXPECT_EQ(readBack(), (Members { { "/empty", "" }, { "/ten", "0123456789" } }));
    IPtr<FResourceArchive> archive = openArchive(archivePath());
    ASSERT_TRUE(archive);
    const auto* empty = static_cast<const FResourceEntry*>(archive->findNode(member(u"/empty")));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isCompressed());
    // The compressed form of no bytes is not itself empty, so this member takes room in the file
    // although its content has size 0.
    EXPECT_GT(empty->getStoredSize(), 0);
}

TEST_F(ResourceArchiveBuild, ModeBitsChooseSubFoldersAndEmptyFolders)
{
    put("a.txt", "alpha");
    put("sub/b.txt", "bee");
    // A plain build leaves this empty file out, so "hollow" has nothing to store although it is
    // not empty on disk. The skip bit must therefore judge a folder by what would be packed from
    // it.
    put("hollow/empty.txt", "");
    std::filesystem::create_directories(source() / "hollow" / "deeper");
    std::filesystem::create_directories(source() / "void");

    constexpr std::int32_t kRecurse = FResourceArchive::kModeRecurse;
    constexpr std::int32_t kSkip = FResourceArchive::kModeSkipEmptyFolders;
    // Without the recurse bit no folder becomes a member, so the skip bit makes no difference
    // there. With recurse alone even "/void/" is stored; adding skip drops it along with
    // "/hollow/" and the folder inside it.
    const std::map<std::int32_t, Members> cases = {
        { 0, { { "/a.txt", "alpha" } } },
        { kSkip, { { "/a.txt", "alpha" } } },
        { kRecurse,
            { { "/a.txt", "alpha" }, { "/hollow/", "" }, { "/hollow/deeper/", "" }, { "/sub/", "" },
                { "/sub/b.txt", "bee" }, { "/void/", "" } } },
        { kRecurse | kSkip, { { "/a.txt", "alpha" }, { "/sub/", "" }, { "/sub/b.txt", "bee" } } },
    };
    for (const auto& [mode, expected] : cases) {
        ASSERT_TRUE(build(mode)) << mode;
        EXPECT_EQ(readBack(), expected) << "mode " << mode;
    }
}

TEST_F(ResourceArchiveBuild, EveryMemberReadsBackEqualWithAndWithoutEngine)
{
    std::string large;
    // The numbers run 0, 7919, 15838 and wrap at index 127 to 5710, which gives long text without
    // a simple repeat. At about 7 characters a number the index stays near 44000, so the product
    // stays near 350 million and fits an int.
    for (int index = 0; large.size() < 300000; ++index)
        large += std::to_string(index * 7919 % 1000003) + ",";
    put("index.html", "<html><body>remote</body></html>");
    put("js/app.js", large);
    // The length is given because the first byte is zero; without it the string would end there
    // and be empty.
    put("img/logo.bin", std::string("\x00\xFF\x10\x80", 4));
    const Members expected = { { "/img/", "" }, { "/img/logo.bin", std::string("\x00\xFF\x10\x80", 4) },
        { "/index.html", "<html><body>remote</body></html>" }, { "/js/", "" }, { "/js/app.js", large } };
    for (const std::int32_t compress : { 0, FResourceArchive::kModeCompress }) {
        ASSERT_TRUE(build(FResourceArchive::kModeRecurse | compress));
        EXPECT_EQ(readBack(), expected) << "compress " << compress;
    }
}

TEST_F(ResourceArchiveBuild, AnArchiveBuiltInsideThePackedFolderIsNotItsOwnMember)
{
    std::string large;
    for (int index = 0; large.size() < 200000; ++index)
        large += std::to_string(index * 7919 % 1000003) + ",";
    put("a.txt", large);
    put("sub/z.txt", "last");
    const Members expected = { { "/a.txt", large }, { "/sub/", "" }, { "/sub/z.txt", "last" } };
    for (const std::int32_t compress : { 0, FResourceArchive::kModeCompress }) {
        // Reached by its plain name, and by a name through a link into the folder.
        std::filesystem::create_directory_symlink(source(), m_folder.path() / "alias");
        // The second name does not begin with the source folder's path although it leads into it,
        // so comparing path texts would not show that the archive lies in the packed folder. The
        // link itself sits outside the source and is not packed.
        for (const auto& file : { source() / "self.zpk", m_folder.path() / "alias" / "sub" / "self.zpk" }) {
            // An archive left by the previous pass would be an ordinary file in the folder and
            // would be packed as a member, so both possible outputs are removed first.
            std::filesystem::remove(source() / "self.zpk");
            std::filesystem::remove(source() / "sub" / "self.zpk");
            ASSERT_TRUE(buildInto(file, FResourceArchive::kModeRecurse | compress)) << file;
            const Members got = readBack(file);
            // Compared as a plain truth value, so that a failure prints sizes instead of 200000
            // bytes of text.
            EXPECT_TRUE(got == expected) << file << " compress " << compress << ": " << got.size() << " members, a.txt "
                                         << (got.count("/a.txt") ? got.at("/a.txt").size() : 0) << " bytes";
            // In a plain build the two contents take large.size() plus 4 bytes, which leaves less
            // than 996 for the rest of the file.
            EXPECT_LT(std::filesystem::file_size(file), large.size() + 1000) << file;
        }
        // Creating the link throws if it exists already, so the next pass needs it gone.
        std::filesystem::remove(m_folder.path() / "alias");
    }
}

TEST_F(ResourceArchiveBuild, LinksAndRejectedFilesAreLeftOutNamesNoMemberMayCarryFail)
{
    put("kept.txt", "kept");
    put("skip.tmp", "filtered");
    std::filesystem::create_symlink(source() / "kept.txt", source() / "link.txt");
    // This link leads to the parent of the source folder, so following it would come back to the
    // source and also meet the archive being written.
    std::filesystem::create_directory_symlink(m_folder.path(), source() / "outside");
    RejectingFilter filter(u".tmp");
    EXPECT_TRUE(build(FResourceArchive::kModeRecurse, nullptr, &filter));
    EXPECT_EQ(readBack(), (Members { { "/kept.txt", "kept" } }));

    // On a POSIX system a backslash is an ordinary character in a file name, so this makes one
    // file and no folder.
    put("back\\slash", "refused");
    EXPECT_FALSE(build(FResourceArchive::kModeRecurse, nullptr, &filter));
    EXPECT_EQ(readBack(), (Members { { "/kept.txt", "kept" } })) << "the rest is still built";
}

TEST_F(ResourceArchiveBuild, ANameThatIsNotUtf8FailsTheBuildAndIsNamedEscaped)
{
    put("kept.txt", "kept");
    // The byte E9 opens a three-byte sequence in UTF-8, but a full stop follows it, so the name is
    // not valid UTF-8.
    put("sub/caf\xE9.txt", "latin-1 name");
    FNPath folder = nativePath(source(), FPath::kFolder);
    FResourceArchive archive(nativePath(archivePath()));
    EXPECT_FALSE(archive.buildFromFolder(&folder, FResourceArchive::kModeRecurse, nullptr, nullptr));
    // The list gives the full path on disk, with the bad byte spelled out as a backslash, an x and
    // two hex digits.
    EXPECT_EQ(archive.getItemsLeftOut(), std::vector<std::string> { source().string() + "/sub/caf\\xE9.txt" });
    static_cast<void>(archive.close());
    EXPECT_EQ(readBack(), (Members { { "/kept.txt", "kept" }, { "/sub/", "" } })) << "the rest is still built";

    put("back\\slash", "refused");
    // Removed so that the second list can hold only the name with the backslash.
    std::filesystem::remove(source() / "sub" / "caf\xE9.txt");
    FResourceArchive again(nativePath(archivePath()));
    EXPECT_FALSE(again.buildFromFolder(&folder, FResourceArchive::kModeRecurse, nullptr, nullptr));
    // A backslash in a name is doubled, which keeps it apart from the backslash that starts an
    // escaped byte.
    EXPECT_EQ(again.getItemsLeftOut(), std::vector<std::string> { source().string() + "/back\\\\slash" });
    static_cast<void>(again.close());
}

TEST_F(ResourceArchiveBuild, ReportsTheBytesOfTheWholeBuild)
{
    put("one", std::string(100000, 'a'));
    put("two", std::string(70000, 'b'));
    auto hook = makeObject<PositionKeepingHook>();
    ASSERT_TRUE(build(0, hook));
    ASSERT_FALSE(hook->positions.empty());
    EXPECT_EQ(hook->positions.front(), 0);
    // 100000 and 70000 bytes add up to 170000, so the position runs on from one file to the next
    // and does not start again at 0.
    EXPECT_EQ(hook->positions.back(), 170000);
    for (std::size_t index = 1; index < hook->positions.size(); ++index)
        EXPECT_LE(hook->positions[index - 1], hook->positions[index]);
    EXPECT_FALSE(hook->isActive());
    EXPECT_EQ(hook->getCancelFlag(), nullptr);
}

TEST_F(ResourceArchiveBuild, ACancelledBuildStillLeavesAReadableArchive)
{
    for (const char* name : { "a", "b", "c", "d" })
        put(name, std::string(200000, name[0]));
    // The first position is the start; the third lies inside the first member written.
    auto hook = makeObject<RecordingProgressHook>(3);
    EXPECT_TRUE(build(0, hook)) << "a cancel is no failure";
    EXPECT_FALSE(hook->isActive());
    // The marker entry for an archive that does not open would make this map non-empty, so the
    // check below also proves that the file is readable.
    const Members members = readBack();
    EXPECT_TRUE(members.empty()) << "the member being written is not added";

    auto later = makeObject<RecordingProgressHook>(7);
    EXPECT_TRUE(build(0, later));
    const Members some = readBack();
    EXPECT_GE(some.size(), 1u);
    // Only a range is checked: the cancel comes after at least one whole member and before the
    // fourth.
    EXPECT_LT(some.size(), 4u);
    // The path is a slash and the letter the file was filled with, so "/b" must hold 200000 times
    // 'b'. This shows that no member was cut short, and it also catches the marker entry, whose
    // content is empty.
    for (const auto& [path, content] : some)
        EXPECT_EQ(content, std::string(200000, path[1])) << path;
}

TEST_F(ResourceArchiveBuild, AnArchiveThatCannotBeCreatedFails)
{
    put("a.txt", "alpha");
    writeFile(m_folder.path() / "plain", "a file, not a folder");
    FNPath folder = nativePath(source(), FPath::kFolder);
    // The parent of this path is a file, so creation fails whatever rights the user running the
    // test has.
    FResourceArchive archive(nativePath(m_folder.path() / "plain" / "site.zpk"));
    EXPECT_FALSE(archive.buildFromFolder(&folder, 0, nullptr, nullptr));
}

TEST(ResourceArchiveProgressScale, BringsTheTotalIntoThePositiveInt32Range)
{
    // Held in 64 bits, so that adding 1 or multiplying below does not overflow.
    constexpr std::uint64_t kLargest = std::numeric_limits<std::int32_t>::max();
    // The pairs sit on the borders where the scale changes. 2147483647 still fits with scale 1,
    // and one more needs 10; ten times the largest divides by 10 back to 2147483647, while 10 more
    // would give 2147483648 and needs 100. A total of 0 gives 1, so the scale can be divided by.
    // The last scale, 1000000000, is the largest power of ten an int32 holds.
    const std::pair<std::uint64_t, std::int32_t> cases[] = {
        { 0, 1 },
        { kLargest, 1 },
        { kLargest + 1, 10 },
        { kLargest * 10, 10 },
        { kLargest * 10 + 10, 100 },
        { kLargest * 1000000000, 1000000000 },
        { std::numeric_limits<std::uint64_t>::max(), 1000000000 },
    };
    for (const auto& [total, scale] : cases)
        EXPECT_EQ(FResourceArchive::progressScaleFor(total), scale) << total;
}
