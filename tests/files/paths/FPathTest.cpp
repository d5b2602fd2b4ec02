/*
 * Checks how a path kept as folder text, name and kind is split, joined, walked up and down,
 * ordered and hashed, and how the same object behaves through its reference-counted interface.
 * Table tests build new objects for each case or keep the shared one const, so no case depends on
 * an earlier one. The helpers at the top turn strings and paths into std::u16string, the form
 * gtest compares. The interface tests keep a path on the stack and change it from both sides,
 * through the view and directly.
 */
#include "files/paths/FPath.h"

#include "files/paths/FileTypeRecord.h"
#include "files/paths/PathText.h"

#include "tests/objects/MemoryArchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The result is built before the temporary String dies at the end of the return statement, so
// nothing that text16() hands out has to outlive the copy.
std::u16string textOf(const String& text)
{
    return String(text).text16();
}

std::u16string fullOf(const FPath& path)
{
    String full;
    path.getFullPath(full);
    return textOf(full);
}

TEST(FPath, SetFullPathSplitsAfterTheLastSlash)
{
    struct Case {
        const char16_t* text;
        std::int16_t kind;
        std::u16string folder;
        std::u16string name;
        // Differs from kind in one row: a lone "/" passed as a file must come out as a folder.
        std::int16_t resultKind;
    };
    // A closing slash is no split point: "/a/b/" gives "/a/" and "b". Text without a slash goes
    // whole into the folder, and "/" and empty text also leave the name alone, which the surviving
    // "old" shows.
    const Case cases[] = {
        { u"/a/b/c.txt", FPath::kFile, u"/a/b/", u"c.txt", FPath::kFile },
        { u"/a/b/", FPath::kFolder, u"/a/", u"b", FPath::kFolder },
        { u"/", FPath::kFile, u"/", u"old", FPath::kFolder },
        { u"abc", FPath::kFile, u"abc", u"old", FPath::kFile },
        { u"", FPath::kLink, u"", u"old", FPath::kLink },
        { u"/top", FPath::kFile, u"/", u"top", FPath::kFile },
        { u"rel/x", FPath::kPackage, u"rel/", u"x", FPath::kPackage },
    };
    for (const Case& test : cases) {
        // Starts from a recognizable name and folder, so a part that setFullPath leaves untouched
        // can be told from one it clears.
        FPath path(u"old", u"/somewhere/", FPath::kFile);
        path.setFullPath(test.text, test.kind);
        EXPECT_EQ(textOf(path.getFolder()), test.folder) << String(test.text).text8();
        EXPECT_EQ(textOf(path.getName()), test.name) << String(test.text).text8();
        EXPECT_EQ(path.getKind(), test.resultKind);
    }
}

TEST(FPath, ExtensionsFollowTheNameAndTheFileType)
{
    // Only the third argument is set; the cases below expect it to act as the extension this type
    // knows.
    const FFileType mp3(nullptr, nullptr, u"mp3", nullptr, nullptr, nullptr);
    struct Case {
        const char16_t* name;
        const FFileType* type;
        const char16_t* extension; // null: none
        std::u16string stem;
    };
    // The last dot counts, so "a.b.tar" gives "tar". A leading dot belongs to the name, and a tail
    // with a space, as in "old version", is no extension. With a type set, "MP3" matches "mp3"
    // whatever the case and keeps the name's spelling, while "wav" is not reported at all.
    const Case cases[] = {
        { u"c.txt", nullptr, u"txt", u"c" },
        { u".profile", nullptr, nullptr, u".profile" },
        { u"noext", nullptr, nullptr, u"noext" },
        { u"my file.old version", nullptr, nullptr, u"my file.old version" },
        { u"a.b.tar", nullptr, u"tar", u"a.b" },
        { u"song.MP3", &mp3, u"MP3", u"song" },
        { u"song.wav", &mp3, nullptr, u"song" },
    };
    for (const Case& test : cases) {
        FPath path(test.name, u"/x/", FPath::kFile);
        if (test.type)
            path.setFileType(*test.type);
        String extension;
        ASSERT_EQ(path.getExtension(extension), test.extension != nullptr) << String(test.name).text8();
        // A null expectation must not reach the comparison, which would read it as a string.
        if (test.extension) {
            EXPECT_EQ(textOf(extension), test.extension);
        }
        String stem;
        // With false the cut goes by the text alone: "song.wav" loses its ending even with the mp3
        // type, for which getExtension finds nothing.
        EXPECT_TRUE(path.getNameWithoutExtension(stem, false));
        EXPECT_EQ(textOf(stem), test.stem);
    }
    // The stem by the type's rule keeps an extension the type does not know.
    FPath wave(u"song.wav", u"/x/", FPath::kFile);
    wave.setFileType(mp3);
    String stem;
    // Only the resulting text is checked here; the return value is left open.
    static_cast<void>(wave.getNameWithoutExtension(stem, true));
    EXPECT_EQ(textOf(stem), u"song.wav");
}

TEST(FPath, DescendMovesTheNameIntoTheFolder)
{
    // Begins with an empty name and a folder without its closing slash: the first descend has only
    // the slash to add, giving "/a/", and the second moves "x" in, giving "/a/x/".
    FPath path(u"", u"/a", FPath::kFolder);
    path.descend(u"x", FPath::kFolder);
    EXPECT_EQ(textOf(path.getFolder()), u"/a/");
    EXPECT_EQ(textOf(path.getName()), u"x");
    path.descend(u"y", FPath::kFile);
    EXPECT_EQ(textOf(path.getFolder()), u"/a/x/");
    EXPECT_EQ(textOf(path.getName()), u"y");
    // The kind is the one given to the last descend, not the folder kind from before.
    EXPECT_TRUE(path.isFile());
}

TEST(FPath, AscendWalksUpToTheRootAndStops)
{
    FPath path(u"c", u"/a/b/", FPath::kFile);
    // The name "c" is dropped and the folder's last component takes its place: "/a/b/" becomes
    // "/a/" with the name "b", now a folder.
    ASSERT_TRUE(path.ascend());
    EXPECT_EQ(fullOf(path), u"/a/b");
    EXPECT_TRUE(path.isFolder());
    ASSERT_TRUE(path.ascend());
    EXPECT_EQ(textOf(path.getFolder()), u"/");
    EXPECT_EQ(textOf(path.getName()), u"a");
    // Reaching the root still counts as a step; only the next call fails, and it must leave the
    // path at the root.
    ASSERT_TRUE(path.ascend());
    EXPECT_TRUE(path.isRoot());
    EXPECT_FALSE(path.ascend());
    EXPECT_TRUE(path.isRoot());

    // Without a slash in the folder text there is no parent to cut out, so both an empty folder
    // and a bare "folder" refuse.
    FPath relative(u"x", u"", FPath::kFile);
    EXPECT_FALSE(relative.ascend());
    FPath noSlash(u"x", u"folder", FPath::kFile);
    EXPECT_FALSE(noSlash.ascend());
}

TEST(FPath, OrderPutsSlashFirstSoContentsFollowTheirFolder)
{
    struct Case {
        const char16_t* first;
        const char16_t* second;
        std::int32_t order;
    };
    // Slash ranks below every other unit tried here, although '-' (0x2D) and '.' (0x2E) have lower
    // codes than '/' (0x2F). In "/ab/c" against "/a/zz" the third unit decides, 'b' against '/',
    // so the first path is the greater. Case counts: 'B' (0x42) comes before 'b' (0x62).
    const Case cases[] = {
        { u"/a/b", u"/a.b", -1 },
        { u"/a.b", u"/a/b", 1 },
        { u"/a", u"/a/b", -1 },
        { u"/a/b", u"/a/b", 0 },
        { u"/a/B", u"/a/b", -1 },
        { u"/a/b", u"/a-b", -1 },
        { u"/ab/c", u"/a/zz", 1 },
    };
    for (const Case& test : cases) {
        const FPath first(test.first, FPath::kFile);
        const FPath second(test.second, FPath::kFile);
        EXPECT_EQ(first.compare(&second), test.order)
            << String(test.first).text8() << " " << String(test.second).text8();
        // Equality has to agree with an order of zero, or sorted lookups and direct comparisons
        // would disagree.
        EXPECT_EQ(first.equals(second), test.order == 0);
    }
    const FPath path(u"/a", FPath::kFile);
    // A null pointer and an object of another class both give -1, and the foreign object must not
    // be taken for a path.
    const CmObject notAPath;
    EXPECT_EQ(path.compare(nullptr), -1);
    EXPECT_EQ(path.compare(&notAPath), -1);
    EXPECT_FALSE(path.isEqual(&notAPath));
}

TEST(PathText, CompareLimitsTheCountAndCanIgnoreCase)
{
    // The first four units, "/a/b", are equal; the fifth, 'c' against 'd', decides once the count
    // includes it.
    EXPECT_EQ(PathText::compare(ConstString(u"/a/bc"), ConstString(u"/a/bd"), 4), 0);
    EXPECT_EQ(PathText::compare(ConstString(u"/a/bc"), ConstString(u"/a/bd"), 5), -1);
    // The count of 3 reaches past the two units of "/a", so the shorter text comes first.
    EXPECT_EQ(PathText::compare(ConstString(u"/a"), ConstString(u"/a/b"), 3), -1);
    // A count of -1 sets no limit.
    EXPECT_EQ(PathText::compare(ConstString(u"/A/b"), ConstString(u"/a/B"), -1, CaseMode::Insensitive), 0);
    EXPECT_EQ(PathText::compare(ConstString(u"/a/B"), ConstString(u"/a/c"), -1, CaseMode::Insensitive), -1);
}

TEST(PathText, SplitVolumePathNeedsTheExactPrefix)
{
    // Marker texts show that a refused split leaves the output alone.
    String volume(u"untouched");
    String rest(u"untouched");
    EXPECT_FALSE(PathText::splitVolumePath(ConstString(u"/volumes/Disk/x"), volume, rest));
    EXPECT_EQ(textOf(volume), u"untouched");
    ASSERT_TRUE(PathText::splitVolumePath(ConstString(u"/Volumes/Disk/a/b"), volume, rest));
    EXPECT_EQ(textOf(volume), u"Disk");
    EXPECT_EQ(textOf(rest), u"a/b");
    // With nothing after the volume name, rest must be emptied; it still holds "a/b" from the call
    // before.
    ASSERT_TRUE(PathText::splitVolumePath(ConstString(u"/Volumes/Disk"), volume, rest));
    EXPECT_EQ(textOf(volume), u"Disk");
    EXPECT_EQ(textOf(rest), u"");
}

TEST(FPath, DescendantsLieBelowAComponentBoundary)
{
    const FPath path(u"/a/b/c", FPath::kFile);
    struct Case {
        const char16_t* ancestor;
        bool descendant;
    };
    // An ancestor matches with or without its closing slash, but only where a component ends:
    // "/a/bc" does not fit "/a/b/c", nor does "/a/B", since case counts. A path is not its own
    // descendant.
    const Case cases[] = {
        { u"/a/b", true },
        { u"/a/b/", true },
        { u"/", true },
        { u"/a/bc", false },
        { u"/a/b/c", false },
        { u"/a/b/c/d", false },
        { u"/a/B", false },
    };
    for (const Case& test : cases) {
        // The whole text goes in as the folder with an empty name, so it is not split and the
        // closing slash stays as each case has it.
        const FPath ancestor(u"", test.ancestor, FPath::kFolder);
        EXPECT_EQ(path.isDescendantOf(ancestor), test.descendant) << String(test.ancestor).text8();
    }
    // An empty path is a prefix of any text, yet it must not count as an ancestor.
    EXPECT_FALSE(path.isDescendantOf(FPath()));
}

TEST(FPath, RootAndAbsoluteTexts)
{
    EXPECT_TRUE(FPath(u"/", FPath::kFolder).isRoot());
    EXPECT_FALSE(FPath(u"/a", FPath::kFolder).isRoot());
    EXPECT_TRUE(FPath(u"x", u"/a/", FPath::kFile).isAbsolute());
    // An empty folder text counts as absolute, unlike "a/", which starts with something other than
    // a slash.
    EXPECT_TRUE(FPath(u"x", u"", FPath::kFile).isAbsolute());
    EXPECT_FALSE(FPath(u"x", u"a/", FPath::kFile).isAbsolute());
    const FPath path;
    // The text is judged from the argument: the path asked is itself empty.
    EXPECT_TRUE(path.isRootText(ConstString(u"/")));
    EXPECT_FALSE(path.isRootText(ConstString(u"//")));
    EXPECT_FALSE(path.isRootText(ConstString(u"")));
}

TEST(FPath, ConstructorsFromNameAndParent)
{
    // A folder parent adds its own name, giving "/a/b/c". A file parent lends only its folder, so
    // "c" lands beside "b.txt" as "/a/c".
    const FPath folder(u"b", u"/a/", FPath::kFolder);
    EXPECT_EQ(fullOf(FPath(u"c", folder, FPath::kFile)), u"/a/b/c");
    const FPath file(u"b.txt", u"/a/", FPath::kFile);
    EXPECT_EQ(fullOf(FPath(u"c", file, FPath::kFile)), u"/a/c");
    FPath set;
    set.setFolder(u"/x");
    // setFolder adds the closing slash that was not given.
    EXPECT_EQ(textOf(set.getFolder()), u"/x/");
}

TEST(FPath, FileTypeComesFromTheExtensionOrNamesAFolder)
{
    FPath file(u"Track.WAV", u"/x/", FPath::kFile);
    // The type derived from the name holds the extension in lower case, though the name says
    // "WAV".
    EXPECT_EQ(textOf(file.getFileType().getDosExtension()), u"wav");
    EXPECT_EQ(textOf(file.getFileType().getUnixExtension()), u"wav");
    FPath bare(u"README", u"/x/", FPath::kFile);
    EXPECT_EQ(textOf(bare.getFileType().getDosExtension()), u"???");
    FPath folder(u"music.old", u"/x/", FPath::kFolder);
    // For a folder the kind decides and ".old" is ignored. The answer is not stored on the path,
    // as the unset peekFileType() shows.
    EXPECT_EQ(textOf(folder.getFileType().getName()), u"Directory");
    EXPECT_FALSE(folder.peekFileType().isSet());
}

TEST(FPath, HashRunsOverFolderThenName)
{
    const FPath path(u"b", u"/a", FPath::kFile);
    // Recomputes the hash by hand: times 64, plus the unit, modulo the table size. For "/ab" and
    // 101 this runs 47, then 3105 % 101 = 75, then 4898 % 101 = 50. No slash is put between "/a"
    // and "b".
    std::uint64_t expected = 0;
    for (char16_t unit : std::u16string(u"/ab"))
        expected = (expected * 64 + unit) % 101;
    EXPECT_EQ(path.hash(101), expected);
    // A table size of zero must give 0 instead of a division by zero.
    EXPECT_EQ(path.hash(0), 0u);
    EXPECT_EQ(FPath(u"/a/b", FPath::kFile).hash(1000), FPath(u"b", u"/a/", FPath::kFile).hash(1000));
}

TEST(FPath, IsNotStoredInObjectArchives)
{
    TestSupport::MemoryArchive archive;
    FPath path(u"/a", FPath::kFile);
    EXPECT_FALSE(path.writeTo(archive));
    // The refusal must come before any byte is written, or the archive would hold a fragment no
    // reader expects.
    EXPECT_TRUE(archive.bytes().empty());
    EXPECT_FALSE(path.readFrom(archive));
}

TEST(FPath, InterfaceCopiesTextsAndKeepsKindsInRange)
{
    FPath path(u"song.wav", u"/music/", FPath::kFile);
    IPtr<IPath2> view = queryAs<IPath2>(path.asPath2());
    ASSERT_TRUE(view);
    IPtr<IPath2> older = queryAs<IPath2>(static_cast<FObject*>(&path));
    ASSERT_TRUE(older);
    void* oldInterface = nullptr;
    // The older interface id is answered too; the reference taken by a successful query is given
    // back at once.
    ASSERT_EQ(path.queryInterface(IPath2::pathIid, &oldInterface), kResultOk);
    static_cast<IPath2*>(oldInterface)->release();

    char16_t buffer[IPath2::kTextCapacity];
    ASSERT_EQ(view->getFullPath(buffer), kResultOk);
    EXPECT_EQ(std::u16string(buffer), u"/music/song.wav");
    ASSERT_EQ(view->getExtension(buffer), kResultOk);
    EXPECT_EQ(std::u16string(buffer), u"wav");
    ASSERT_EQ(view->getNameWithoutExtension(buffer), kResultOk);
    EXPECT_EQ(std::u16string(buffer), u"song");

    // 7 is no valid kind and neither is -3 below; in both cases the path is expected to be a file.
    ASSERT_EQ(view->setFullPath(u"/x/y", 7), kResultOk);
    // A value no path kind uses here, so a call that reports success without writing is noticed.
    std::int32_t kind = -5;
    ASSERT_EQ(view->getPathType(&kind), kResultOk);
    EXPECT_EQ(kind, FPath::kFile);
    ASSERT_EQ(view->descend(u"z", -3), kResultOk);
    EXPECT_EQ(path.getKind(), FPath::kFile);
    EXPECT_EQ(fullOf(path), u"/x/y/z");
    ASSERT_EQ(view->ascend(), kResultOk);
    ASSERT_EQ(view->getFolder(buffer), kResultOk);
    EXPECT_EQ(std::u16string(buffer), u"/x/");

    // An extension of 32 units is refused and one of 31 passes, which marks the limit from both
    // sides.
    path.setName((u"n." + std::u16string(32, u'e')).c_str());
    // An empty type takes the file type out of play, so the extension comes from the name alone.
    path.setFileType(FFileType());
    EXPECT_EQ(view->getExtension(buffer), kResultFalse);
    path.setName((u"n." + std::u16string(31, u'e')).c_str());
    EXPECT_EQ(view->getExtension(buffer), kResultOk);
}

TEST(FPath, InterfaceCutsLongTextsToTheBuffer)
{
    const std::u16string longName(3000, u'x');
    FPath path(longName.c_str(), u"/", FPath::kFile);
    // Sixteen extra units filled with '#' lie behind the promised capacity, so a write past it
    // shows up without leaving the allocation.
    std::u16string buffer(IPath2::kTextCapacity + 16, u'#');
    ASSERT_EQ(path.asPath2()->getName(buffer.data()), kResultOk);
    // One unit of the capacity goes to the terminating zero.
    EXPECT_EQ(std::u16string(buffer.c_str()).size(), std::size_t(IPath2::kTextCapacity - 1));
    EXPECT_EQ(buffer[IPath2::kTextCapacity], u'#');
}

TEST(FPath, InterfaceFileTypeAndCloneAndConstructionFromTheInterface)
{
    FPath path(u"a.wav", u"/m/", FPath::kFolder);
    FileTypeRecord record;
    record.macType = 0x57415645;
    // The counts of 4 and 5 include the terminating zeros of "WAV" and "Wave".
    std::memcpy(record.dosExtension, "WAV", 4);
    std::memcpy(record.name, "Wave", 5);
    ASSERT_EQ(path.asPath2()->setFileType(&record), kResultOk);
    EXPECT_EQ(textOf(path.peekFileType().getDosExtension()), u"wav");

    IPath2* copy = nullptr;
    ASSERT_EQ(path.asPath2()->clone(&copy), kResultOk);
    ASSERT_NE(copy, nullptr);
    // Built from the interface alone. The clone is released before the checks, so the rebuilt path
    // must have everything it needs by then, file type and kind included.
    const FPath rebuilt(copy);
    copy->release();
    EXPECT_TRUE(rebuilt.equals(path));
    EXPECT_EQ(rebuilt.getKind(), FPath::kFolder);
    EXPECT_EQ(rebuilt.peekFileType().getMacType(), 0x57415645u);
    EXPECT_EQ(textOf(rebuilt.peekFileType().getName()), u"Wave");
}

} // namespace
