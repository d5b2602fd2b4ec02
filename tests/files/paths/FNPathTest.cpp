/*
 * Checks how a native path is split, cleaned, compared, made unique, stored and made relative.
 * Most cases work on text alone; the NativePathOnDisk tests create real files and folders, and the
 * last test looks up real paths. The naming algorithms ask a client which names are taken, and
 * NameSet plays that part from a fixed set. Many tests run a table of cases through one loop, so a
 * new rule usually needs just another row.
 */
#include "files/paths/FNPath.h"
#include "attributes/FAttributes.h"

#include "files/paths/UniqueFilenameAlgorithm.h"

#include "core/text/String.h"

#include "tests/files/NativeFolderFixture.h"
#include "tests/objects/MemoryArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

std::u16string textOf(const String& text)
{
    return String(text).text16();
}

// A file path with this name and folder text, taken as they are.
FNPath fileIn(const char16_t* name, const char16_t* folder)
{
    FNPath path(FPath::kFile);
    path.setName(name);
    path.setFolder(folder);
    return path;
}

TEST(FNPath, PosixTextsAreCleanedAndSplit)
{
    struct Case {
        const char* text;
        std::u16string folder;
        std::u16string name;
    };
    // The folder keeps its trailing slash and the name is what follows the last separator. A
    // leading ./ and a closing slash are dropped, backslashes become slashes and a drive letter is
    // raised, so c:\x splits into C:/ and x. In the last row e and a combining accent, the bytes
    // CC 81, become the single character é.
    const Case cases[] = {
        { "./a/b/", u"a/", u"b" },
        { "c:\\x", u"C:/", u"x" },
        { "/top", u"/", u"top" },
        { "plain", u"", u"plain" },
        { "/", u"/", u"" },
        { "/a\\b\\c.txt", u"/a/b/", u"c.txt" },
        { "/caf\x65\xCC\x81", u"/", u"caf\u00e9" },
    };
    for (const Case& test : cases) {
        FNPath path(FPath::kFile);
        path.setPosixPath(test.text);
        EXPECT_EQ(textOf(path.getFolder()), test.folder) << test.text;
        EXPECT_EQ(textOf(path.getName()), test.name) << test.text;
    }
    // Made as a file on purpose: the text / turns it into a folder.
    FNPath root(FPath::kFile);
    root.setPosixPath("/");
    EXPECT_TRUE(root.isFolder());
    EXPECT_TRUE(root.isRoot());
}

TEST(FNPath, ComparesWithoutCase)
{
    const FNPath upper(u"/A/b", FPath::kFile);
    const FNPath lower(u"/a/b", FPath::kFile);
    EXPECT_EQ(upper.compare(&lower), 0);
    EXPECT_TRUE(upper.isEqual(&lower));
    const FNPath capitalB(u"/a/B", FPath::kFile);
    const FNPath c(u"/a/c", FPath::kFile);
    EXPECT_EQ(capitalB.compare(&c), -1);
    // The text is the same but the class is not, and that alone makes the two unequal.
    const FPath portable(u"/a/b", FPath::kFile);
    EXPECT_FALSE(upper.isEqual(&portable));
}

TEST(FNPath, PosixTextOfTooLongPathsIsEmpty)
{
    const std::u16string longName(1024, u'x');
    FNPath tooLong(FPath::kFile);
    tooLong.setName(longName.c_str());
    char buffer[2048] = "untouched";
    // The buffer of 2048 bytes has room for the 1024 characters, so it is the length of the path
    // that empties the text. The old content must not stay behind.
    EXPECT_EQ(tooLong.getPosixPath(buffer, sizeof buffer), 1024);
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(tooLong.getPosixText().empty());
    FNPath fits(FPath::kFile);
    fits.setName(u"\u00e9t\u00e9");
    // The name takes 2 + 1 + 2 bytes in UTF-8 and one for the terminator, 6 in all. With only 4
    // available the result is empty, not a text cut off in the middle.
    char small[4] = "xx";
    fits.getPosixPath(small, sizeof small);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(fits.getPosixText(), "\xC3\xA9t\xC3\xA9");
}

// Names that exist, for the algorithms.
class NameSet : public IUniqueFilenameClient {
public:
    explicit NameSet(std::set<std::u16string> names)
        : m_names(std::move(names))
    { }
    // Only the stem is looked up; the extension is ignored, and these tests pass an empty one.
    bool exists(const String& stem, const String&) override { return m_names.contains(textOf(stem)); }
    // Stems of 20 characters or more are refused, which gives the tests a way to make an algorithm
    // fail.
    bool isNameValid(const String& stem, const String&) override { return stem.length() < 20; }

private:
    std::set<std::u16string> m_names;
};

TEST(UniqueFilenameAlgorithm, FindsTheFirstFreeNumberOfAnUnbrokenRun)
{
    struct Case {
        std::set<std::u16string> taken;
        const char16_t* stem;
        std::u16string out;
    };
    // A number at the end of the stem is taken off and the bare stem is tried first, so a-07
    // becomes a when nothing is taken. Otherwise the first free number is used: with a to a-03
    // taken the answer is a-04.
    const Case cases[] = {
        { { u"a", u"a-01", u"a-02", u"a-03" }, u"a", u"a-04" },
        { { u"a" }, u"a", u"a-01" },
        { {}, u"a-07", u"a" },
        { { u"a", u"a-01", u"a-02", u"a-03", u"a-04", u"a-05", u"a-06", u"a-07", u"a-08" }, u"a", u"a-09" },
    };
    for (const Case& test : cases) {
        NameSet names(test.taken);
        String out;
        EXPECT_TRUE(UniqueFilenameAlgorithm().makeUnique(names, String(test.stem), String(u""), out));
        EXPECT_EQ(textOf(out), test.out);
    }
    NameSet none({});
    String out;
    // The stem has 23 characters, so the client refuses it. The algorithm then answers false and
    // leaves a question mark as the name.
    EXPECT_FALSE(UniqueFilenameAlgorithm().makeUnique(none, String(u"a-very-long-stem-name-x"), String(u""), out));
    EXPECT_EQ(textOf(out), u"?");
}

TEST(IncrementFilenameAlgorithm, ContinuesTheNumber)
{
    struct Case {
        std::set<std::u16string> taken;
        const char16_t* stem;
        std::u16string out;
    };
    // Counting goes on from the stem's own number even if the stem is free, so a gives a-01 and
    // a-09 gives a-10. Taken numbers are passed over: from song-03, with 04 and 05 in use, the
    // answer is song-06. Two digits are the least, not the most, as a-123 shows.
    const Case cases[] = {
        { {}, u"a", u"a-01" },
        { {}, u"a-09", u"a-10" },
        { { u"song-04", u"song-05" }, u"song-03", u"song-06" },
        { {}, u"a-123", u"a-124" },
    };
    for (const Case& test : cases) {
        NameSet names(test.taken);
        String out;
        EXPECT_TRUE(IncrementFilenameAlgorithm().makeUnique(names, String(test.stem), String(u""), out));
        EXPECT_EQ(textOf(out), test.out);
    }
}

using NativePathOnDisk = TestSupport::NativeFolderTest;

TEST_F(NativePathOnDisk, MakeUniqueNamesAfterWhatTheFolderHolds)
{
    std::ofstream(at("take.wav")) << "x";
    std::ofstream(at("take-01.wav")) << "x";
    FNPath path = pathTo("take.wav");
    EXPECT_TRUE(path.makeUnique(nullptr));
    // The number goes before the extension, and both take.wav and take-01.wav are in use.
    EXPECT_EQ(textOf(path.getName()), u"take-02.wav");

    FNPath untitled = pathTo("");
    // With no name to number, the path falls back on Untitled.
    untitled.setName(u"");
    EXPECT_TRUE(untitled.makeUnique(nullptr));
    EXPECT_EQ(textOf(untitled.getName()), u"Untitled");
}

TEST_F(NativePathOnDisk, TemporaryItemsFolderIsPrivate)
{
    FNPath path(u"x.tmp", FNPath::WellKnownFolder::TemporaryItems, FPath::kFile, u"sub", true);
    std::string folder = path.getPosixText();
    // Stops here on an empty text, because rfind would then find no slash and erase would throw.
    ASSERT_FALSE(folder.empty());
    // Cuts off the file name, leaving the sub folder, which must exist although x.tmp was not
    // created.
    folder.erase(folder.rfind('/'));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    const auto parent = std::filesystem::path(folder).parent_path();
    const auto permissions = std::filesystem::status(parent).permissions();
    // The folder above sub must give its group and other users no rights at all.
    EXPECT_EQ(permissions & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
        std::filesystem::perms::none);
    // Removes only the sub folder, which is empty, and leaves the folder above it in place.
    std::filesystem::remove(folder);
}

TEST(FNPath, AddTypeExtension)
{
    const FFileType wave(nullptr, nullptr, u"wav", nullptr, nullptr, nullptr);
    struct Case {
        const char16_t* name;
        bool replace;
        std::u16string result;
    };
    // Without replacing, a different extension is kept and the new one added, so track.aif becomes
    // track.aif.wav. An extension that already fits is left as it is, whatever its case.
    const Case cases[] = {
        { u"track", false, u"track.wav" },
        { u"track.aif", true, u"track.wav" },
        { u"track.aif", false, u"track.aif.wav" },
        { u"track.wav", false, u"track.wav" },
        { u"track.WAV", true, u"track.WAV" },
    };
    for (const Case& test : cases) {
        FNPath path = fileIn(test.name, u"/m/");
        path.setFileType(wave);
        path.addTypeExtension(test.replace);
        EXPECT_EQ(textOf(path.getName()), test.result) << String(test.name).text8();
    }
}

TEST(FNPath, BinaryFormRoundTripsAndReadsOlderFolderSeparators)
{
    FNPath written(u"/music/Song.wav", FPath::kFile);
    written.setFileType(FFileType(u"Wave", u"WAVE", u"wav", nullptr, nullptr, nullptr));
    TestSupport::MemoryArchive archive;
    ASSERT_TRUE(written.writeTo(archive));
    archive.rewind();
    // Starts as a folder, so the check of the kind below shows that it came from the archive.
    FNPath read(FPath::kFolder);
    ASSERT_TRUE(read.readFrom(archive));
    EXPECT_TRUE(read.equals(written));
    EXPECT_EQ(read.getKind(), FPath::kFile);
    EXPECT_EQ(read.peekFileType().getMacType(), written.peekFileType().getMacType());

    // Format 1: "\" separators; the folder text gets its trailing "/".
    std::vector<std::uint8_t> bytes;
    // Appends a length that includes the terminator, then the text and a zero byte: x.txt gives 6,
    // five characters and 0.
    auto appendRecord = [&bytes](const std::string& text) {
        TestSupport::appendInt32(bytes, std::int32_t(text.size() + 1));
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
    };
    appendRecord("x.txt");
    TestSupport::appendInt32(bytes, 0);
    // Three texts of length zero, with no bytes following them.
    for (int text = 0; text < 3; ++text)
        TestSupport::appendInt32(bytes, 0);
    TestSupport::appendInt32(bytes, 1);
    TestSupport::appendInt16(bytes, 0);
    appendRecord("\\Users\\x");
    TestSupport::MemoryArchive old(bytes, {});
    FNPath oldPath(FPath::kFile);
    ASSERT_TRUE(oldPath.readFrom(old));
    EXPECT_EQ(textOf(oldPath.getFolder()), u"/Users/x/");
    EXPECT_EQ(textOf(oldPath.getName()), u"x.txt");
}

TEST(FNPath, AttributeFormRoundTrips)
{
    FNPath written(u"/a/b.wav", FPath::kFile);
    written.setFileType(FFileType(nullptr, nullptr, u"wav", nullptr, nullptr, nullptr));
    const auto attributes = makeObject<FAttributes>();
    ASSERT_TRUE(written.storeAttributes(*attributes));
    // The kind is stored as a number under PathType, and the file type is a nested set of its own.
    EXPECT_FALSE(attributes->contains("Type"));
    EXPECT_EQ(attributes->getList().find("PathType")->getKind(), FAttributeValue::kInt);
    ASSERT_NE(attributes->getAttributes("FileType"), nullptr);
    FNPath read(FPath::kFolder);
    ASSERT_TRUE(read.restoreAttributes(*attributes));
    EXPECT_TRUE(read.equals(written));
    EXPECT_EQ(read.getKind(), FPath::kFile);
    EXPECT_EQ(textOf(read.peekFileType().getDosExtension()), u"wav");
}

TEST(FNPath, RelativePathsBothWays)
{
    struct Case {
        const char16_t* base;
        const char16_t* target;
        std::u16string folder;
        std::u16string name;
    };
    // From /x/a to /x/b/f the path climbs one step and goes down into b. From /x/a/b to /x/f it
    // climbs three steps to the root and comes down through x, which resolves to the same file. A
    // target equal to the base gives a single dot and no folder.
    const Case cases[] = {
        { u"/x/a", u"/x/b/f", u"../b/", u"f" },
        { u"/x", u"/x/f", u"", u"f" },
        { u"/x/a/b", u"/x/f", u"../../../x/", u"f" },
        { u"/x", u"/x/c/d/f", u"c/d/", u"f" },
        { u"/x", u"/x", u"", u"." },
    };
    for (const Case& test : cases) {
        const FNPath base(test.base, FPath::kFolder);
        const FNPath target(test.target, FPath::kFile);
        const FNPath relative(base, target);
        EXPECT_EQ(textOf(relative.getFolder()), test.folder) << String(test.target).text8();
        EXPECT_EQ(textOf(relative.getName()), test.name) << String(test.target).text8();
        IPtr<FNPath> back = relative.resolveRelative(base);
        ASSERT_TRUE(back);
        // For the dot only the existence of a resolved path is checked, not its equality with the
        // target.
        if (test.name != u".") {
            EXPECT_TRUE(back->equals(target)) << String(test.target).text8();
        }
    }
    const FNPath absolute(u"/y", FPath::kFile);
    // An absolute path has nothing to resolve against a base, so the answer is null.
    EXPECT_FALSE(absolute.resolveRelative(FNPath(u"/x", FPath::kFolder)));
    EXPECT_EQ(FNPath(u"../../a/b", FPath::kFile).countParentSteps(), 2);
}

TEST(FNPath, MakeValidCleansNameAndFolder)
{
    FNPath path = fileIn(u"  a?b ", u"/x*/");
    path.makeValid(0);
    // Outer spaces are trimmed. The replacement differs by part: ? becomes _ in the name, while *
    // becomes x in the folder.
    EXPECT_EQ(textOf(path.getName()), u"a_b");
    EXPECT_EQ(textOf(path.getFolder()), u"/xx/");
}

TEST(FNPath, InterfaceFindsANegativeKindOnDisk)
{
    FNPath path(FPath::kFile);
    ASSERT_EQ(path.asPath2()->setFullPath(u"/", -1), kResultOk);
    EXPECT_TRUE(path.isFolder());
    ASSERT_EQ(path.asPath2()->setFullPath(u"/no/such/item/here", -1), kResultOk);
    // The path was a folder after the first call, so this shows that a missing item is set to the
    // file kind and does not keep the old one.
    EXPECT_EQ(path.getKind(), FPath::kFile);
}

} // namespace
