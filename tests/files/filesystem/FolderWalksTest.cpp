/*
 * Builds small real folder trees on disk and checks how the iterator and the file system's folder
 * operations walk them: in what order, how deep, and what they do at a symbolic link. makeFile
 * lays down a tree inside the fixture's root folder, and walk collects the iterator's answers
 * relative to that root. ptr hands out the address of a temporary, which is valid only until the
 * calling statement ends, so its result must not be stored.
 */
#include "files/filesystem/FNFileSystem.h"
#include "files/filesystem/RecursiveFileIterator.h"

#include "core/text/String.h"
#include "objects/CmArray.h"

#include "tests/files/NativeFolderFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TestSupport::NativeFolderTest;

class FolderWalks : public NativeFolderTest {
protected:
    // A temporary path for one call.
    static FPath* ptr(FNPath&& path) { return &path; }
    void makeFile(const std::string& relative)
    {
        // An output stream creates no missing folders, so the parents have to exist before the
        // file is opened.
        fs::create_directories(fs::path(at(relative)).parent_path());
        std::ofstream(at(relative)) << relative;
    }
    // The names below the folder that a walk answers, relative to the test folder.
    std::vector<std::string> walk(const std::string& relative)
    {
        FNPath start = pathTo(relative, FPath::kFolder);
        RecursiveFileIterator iterator(&start);
        std::vector<std::string> seen;
        // Each answer is turned into text before the next step, so no pointer from next() is kept.
        // Cutting root.size() + 1 characters also drops the slash: with root /r, /r/A/x becomes
        // A/x.
        while (FPath* entry = iterator.next())
            seen.push_back(static_cast<FNPath*>(entry)->getPosixText().substr(root.size() + 1));
        return seen;
    }
};

TEST_F(FolderWalks, AFolderIsListedWholeBeforeItsSubFoldersWhichComeInReverseOrder)
{
    makeFile("A/x");
    makeFile("A/B/y");
    makeFile("A/C/z");
    const auto seen = walk("A");
    // A/B, A/C, A/x and the two files y and z make five; the start folder itself is not answered.
    // The test stops here on any other count, because the fixed positions below need five
    // elements.
    ASSERT_EQ(seen.size(), 5u);
    // The first three are A's own entries in listing order; then the last folder found.
    std::vector<std::string> first(seen.begin(), seen.begin() + 3);
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<std::string> { "A/B", "A/C", "A/x" }));
    // The order of a disk listing is not fixed, so the expectation is derived from what was seen.
    // If A/B was listed before A/C, then C was found last and is entered first, which gives A/C/z
    // and then A/B/y.
    const bool cBeforeB = std::find(seen.begin(), seen.end(), "A/B") < std::find(seen.begin(), seen.end(), "A/C");
    EXPECT_EQ(seen[3], cBeforeB ? "A/C/z" : "A/B/y");
    EXPECT_EQ(seen[4], cBeforeB ? "A/B/y" : "A/C/z");
}

TEST_F(FolderWalks, LinksAndHiddenFoldersAreAnsweredButNeverEntered)
{
    makeFile("A/.secret/inside");
    makeFile("outside/kept");
    fs::create_symlink(at("A"), at("A/loop"));
    fs::create_symlink(at("outside"), at("A/out"));
    const auto seen = walk("A");
    // The three are .secret, loop and out. Entering out would add kept, and entering loop would
    // list A again.
    EXPECT_EQ(seen.size(), 3u) << "a link cycle ends";
    for (const std::string& name : seen)
        EXPECT_EQ(name.find("inside"), std::string::npos) << name;
}

TEST_F(FolderWalks, RemoveEmptyFoldersKeepsTheRouteToAnyFile)
{
    fs::create_directories(at("top/e1/e2"));
    fs::create_directories(at("top/e3"));
    EXPECT_TRUE(fileSystem.removeEmptyFolders(ptr(pathTo("top", FPath::kFolder))));
    EXPECT_TRUE(fs::exists(at("top")));
    EXPECT_TRUE(fs::is_empty(at("top")));

    fs::create_directories(at("top/empty"));
    makeFile("top/full/deep/file");
    // The file that remains makes the answer false, yet the empty sibling folder is still removed.
    EXPECT_FALSE(fileSystem.removeEmptyFolders(ptr(pathTo("top", FPath::kFolder))));
    EXPECT_FALSE(fs::exists(at("top/empty")));
    EXPECT_TRUE(fs::exists(at("top/full/deep/file")));
}

TEST_F(FolderWalks, IsFolderEmptyCountsHiddenItemsAndLinks)
{
    fs::create_directories(at("e"));
    EXPECT_TRUE(fileSystem.isFolderEmpty(ptr(pathTo("e", FPath::kFolder))));
    // The target does not exist, so a check that followed the link would find nothing; the link
    // itself still counts as an item.
    fs::create_symlink(at("nowhere"), at("e/dangling"));
    EXPECT_FALSE(fileSystem.isFolderEmpty(ptr(pathTo("e", FPath::kFolder))));
}

TEST_F(FolderWalks, CopyFolderHonoursTheDepthAndLeavesLinkedFoldersOut)
{
    makeFile("src/f");
    makeFile("src/sub/g");
    makeFile("src/sub/deeper/h");
    fs::create_symlink(at("src"), at("src/loop"));
    struct Case {
        std::int32_t depth;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // Depth counts folder levels below the source: 0 copies only src's own files, 1 adds sub but
    // does not even create deeper, and -1 sets no limit.
    const Case cases[] = {
        { 0, { "f" }, { "sub" } },
        { 1, { "f", "sub/g" }, { "sub/deeper" } },
        { -1, { "f", "sub/g", "sub/deeper/h" }, { "loop" } },
    };
    for (const Case& test : cases) {
        // Each depth gets its own folder, such as dst0 or dst-1, so that one copy cannot satisfy
        // or spoil the checks of another.
        const std::string destination = "dst" + std::to_string(test.depth);
        fs::create_directories(at(destination));
        fileSystem.copyFolder(ptr(pathTo("src", FPath::kFolder)), ptr(pathTo(destination, FPath::kFolder)), test.depth);
        for (const std::string& name : test.present)
            EXPECT_TRUE(fs::exists(at(destination + "/" + name))) << test.depth << " " << name;
        for (const std::string& name : test.absent)
            EXPECT_FALSE(fs::exists(at(destination + "/" + name))) << test.depth << " " << name;
    }
}

TEST_F(FolderWalks, CopyingAFolderIntoItselfDoesNotRecurse)
{
    makeFile("S/f");
    fs::create_directories(at("S/copy"));
    fileSystem.copyFolder(ptr(pathTo("S", FPath::kFolder)), ptr(pathTo("S/copy", FPath::kFolder)), -1);
    EXPECT_TRUE(fs::exists(at("S/copy/f")));
    // The destination lies inside the source, so a copy that took it along would create
    // S/copy/copy.
    EXPECT_FALSE(fs::exists(at("S/copy/copy")));
}

TEST_F(FolderWalks, CopyFolderStructureMakesFoldersOnlyAndNotInsideTheDestination)
{
    makeFile("S/a/b/file");
    makeFile("S/c/other");
    fs::create_directories(at("S/copy"));
    EXPECT_TRUE(
        fileSystem.copyFolderStructure(ptr(pathTo("S", FPath::kFolder)), ptr(pathTo("S/copy", FPath::kFolder))));
    EXPECT_TRUE(fs::is_directory(at("S/copy/a/b")));
    EXPECT_TRUE(fs::is_directory(at("S/copy/c")));
    EXPECT_FALSE(fs::exists(at("S/copy/a/b/file")));
    EXPECT_FALSE(fs::exists(at("S/copy/copy")));
}

TEST_F(FolderWalks, FindFilesSearchesEveryLevelByExactNameButNotThroughLinks)
{
    makeFile("t/want");
    makeFile("t/x/want");
    makeFile("t/x/Want");
    makeFile("elsewhere/want");
    fs::create_symlink(at("elsewhere"), at("t/link"));
    CmArray found;
    found.setOwnership(Ownership::Adopt);
    EXPECT_TRUE(fileSystem.findFiles(u"want", ptr(pathTo("t", FPath::kFolder)), found));
    // Only t/want and t/x/want count: Want differs in case, and elsewhere/want is reachable only
    // through the link.
    EXPECT_EQ(found.count(), 2);
    CmArray none;
    none.setOwnership(Ownership::Adopt);
    EXPECT_FALSE(fileSystem.findFiles(u"absent", ptr(pathTo("t", FPath::kFolder)), none));
}

TEST_F(FolderWalks, DeletingATreeRemovesALinkButNeverItsTarget)
{
    makeFile("outside/precious");
    makeFile("tree/inner/file");
    fs::create_symlink(at("outside"), at("tree/inner/link"));
    fs::create_symlink(at("tree"), at("tree/inner/cycle"));
    FNPath tree = pathTo("tree", FPath::kFolder);
    EXPECT_TRUE(fileSystem.deleteFolder(&tree, true));
    // The tree can only be gone if both links inside it were removed as items of their own.
    EXPECT_FALSE(fs::exists(at("tree")));
    EXPECT_TRUE(fs::exists(at("outside/precious")));
}

TEST_F(FolderWalks, CountingFollowsNoLinkedFolder)
{
    makeFile("c/one");
    makeFile("c/sub/two");
    fs::create_symlink(at("c"), at("c/sub/cycle"));
    FNPath folder = pathTo("c", FPath::kFolder);
    // A walk through cycle would meet one and two again and push the total past 2.
    EXPECT_EQ(fileSystem.countItems(&folder, false, true, nullptr), 2);
}

} // namespace
