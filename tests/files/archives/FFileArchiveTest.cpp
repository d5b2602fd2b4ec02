/*
 * Checks the tree of nodes behind an archive: hashing of names, lookup, creation, counting,
 * comparison, renaming and removal. Most tests build the tree in memory with makeNode and need
 * neither a file nor a stream. Lookups are lenient about case and surrounding blanks, while node
 * creation and renaming are strict about names that could lead out of the tree. The last test
 * covers an archive whose file cannot be opened.
 */
#include "files/archives/FFileArchive.h"
#include "files/archives/FResourceArchive.h"
#include "files/archives/FResourceEntry.h"

#include "tests/files/ResourceArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace TestSupport;

namespace {

TEST(FFileArchiveTest, NameHashMultipliesAndXorsEveryUtf16Byte)
{
    EXPECT_EQ(FFileArchive::hashName(u""), 0);
    // The bytes are 0x41 and 0x00. The first step gives (0 * p) ^ 0x41 = 0x41, the second 0x41 * p
    // ^ 0, which is 0x41 * p.
    EXPECT_EQ(FFileArchive::hashName(u"A"), static_cast<std::int64_t>(0x41ull * 0x811C9DC5ull));
    // Two units: four steps, low byte of each unit first.
    std::uint64_t hash = 0;
    for (const std::uint8_t byte : { 0x62, 0x00, 0xE9, 0x00 })
        hash = (hash * 0x811C9DC5ull) ^ byte;
    EXPECT_EQ(FFileArchive::hashName(u"b\u00e9"), static_cast<std::int64_t>(hash));
    // The high byte counts: U+0141 differs from U+0041.
    EXPECT_NE(FFileArchive::hashName(u"\u0141"), FFileArchive::hashName(u"A"));
}

// Holds a tree of four files and three folders with two names that differ only in case, so the
// order in which lookups try their rules can be seen.
class FFileArchiveTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: file.txt is made before File.TXT, and tests rely on it being the
        // first match. The slash at the end of /empty/ makes that node a folder.
        for (const char16_t* path : { u"/sub/file.txt", u"/sub/File.TXT", u"/sub/deeper/x", u"/top", u"/empty/" })
            ASSERT_TRUE(m_archive.makeNode(member(path)));
    }

    FResourceArchive m_archive;
};

TEST_F(FFileArchiveTreeTest, LookupsTryExactThenAnyCaseThenTrimmed)
{
    FFileArchiveNode* exact = m_archive.findNode(member(u"/sub/File.TXT"));
    ASSERT_TRUE(exact);
    EXPECT_EQ(pathText(*exact).compare(ConstString(u"/sub/File.TXT")), 0);
    // The first child equal without regard to case is the lower-case one, made first.
    FFileArchiveNode* anyCase = m_archive.findNode(member(u"/SUB/FILE.txt"));
    ASSERT_TRUE(anyCase);
    EXPECT_EQ(anyCase->getNameText().compare(ConstString(u"file.txt")), 0);
    // A space before and a tab after the name are dropped only when the first two rules find
    // nothing; the result is again the first match in any case.
    FFileArchiveNode* trimmed = m_archive.findNode(member(u"/sub/ file.txt\t"));
    EXPECT_EQ(trimmed, anyCase);

    // Both the bare slash and the empty path stand for the root.
    EXPECT_EQ(m_archive.findNode(member(u"/")), m_archive.getRoot());
    EXPECT_EQ(m_archive.findNode(member(u"")), m_archive.getRoot());
    EXPECT_FALSE(m_archive.findNode(member(u"/nothing/x")));
    // A component without a match ends the search, even when a deeper one would match elsewhere.
    EXPECT_FALSE(m_archive.findNode(member(u"/deeper/x")));
    // /top exists, but ".." is not resolved, so the search fails.
    EXPECT_FALSE(m_archive.findNode(member(u"/sub/../top")));
}

TEST_F(FFileArchiveTreeTest, MadeNodesShareTheirFoldersAndKnowTheirPaths)
{
    // makeNode finds the existing folder in any case instead of adding a second one beside it.
    EXPECT_EQ(m_archive.makeNode(member(u"/SUB/")), m_archive.findNode(member(u"/sub/")));
    FFileArchiveNode* deeper = m_archive.findNode(member(u"/sub/deeper/"));
    ASSERT_TRUE(deeper && deeper->isFolder());
    // The text of a folder's path has no slash at the end, except for the root, which is the slash
    // itself.
    EXPECT_EQ(pathText(*deeper).compare(ConstString(u"/sub/deeper")), 0);
    EXPECT_EQ(pathText(*m_archive.getRoot()).compare(ConstString(u"/")), 0);

    std::int64_t total = 0;
    // Files only, at all depths: file.txt, File.TXT, x and top. With folders it is 4 + 3 = 7, and
    // without descending sub, top and empty make 3.
    EXPECT_EQ(FFileArchive::countNodes(*m_archive.getRoot(), false, true, &total), 4);
    EXPECT_EQ(FFileArchive::countNodes(*m_archive.getRoot(), true, true, nullptr), 7);
    EXPECT_EQ(FFileArchive::countNodes(*m_archive.getRoot(), true, false, nullptr), 3);
    // The nodes were made without any size, so the sum stays 0.
    EXPECT_EQ(total, 0);
}

TEST_F(FFileArchiveTreeTest, DeclaredSizesAddUpToTheLimitAndNoFurther)
{
    // Sizes are what the archive's directory declares: two members may each claim the largest.
    constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
    for (const char16_t* path : { u"/sub/file.txt", u"/top" })
        static_cast<FResourceEntry*>(m_archive.findNode(member(path)))->setPlacement(0, kLargest, kLargest);
    // Adding the largest value to itself would overflow a signed 64-bit integer, which is
    // undefined in C++; the sum stops at the limit while the count goes on.
    std::int64_t total = 0;
    EXPECT_EQ(FFileArchive::countNodes(*m_archive.getRoot(), false, true, &total), 4);
    EXPECT_EQ(total, kLargest);
}

TEST_F(FFileArchiveTreeTest, NodesCompareByKindThenNameIgnoringCase)
{
    FFileArchiveNode* lower = m_archive.findNode(member(u"/sub/file.txt"));
    FFileArchiveNode* upper = m_archive.findNode(member(u"/sub/File.TXT"));
    FFileArchiveNode* folder = m_archive.findNode(member(u"/sub/deeper/"));
    EXPECT_TRUE(lower->isEqual(upper));
    EXPECT_EQ(lower->compare(upper), 0);
    EXPECT_FALSE(lower->isEqual(folder));
    // Folders sort before files whatever their names are.
    EXPECT_LT(folder->compare(lower), 0);
    EXPECT_GT(lower->compare(folder), 0);

    FFileArchiveNode* sub = m_archive.findNode(member(u"/sub/"));
    // Children are matched by isEqual and not by address, so passing File.TXT removes file.txt.
    EXPECT_TRUE(sub->removeChild(*upper)); // the first equal one goes: file.txt
    EXPECT_EQ(m_archive.findNode(member(u"/sub/FILE.TXT"))->getNameText().compare(ConstString(u"File.TXT")), 0);
}

TEST_F(FFileArchiveTreeTest, ExistenceDeletionAndRenaming)
{
    EXPECT_TRUE(exists(m_archive, u"/empty/"));
    EXPECT_TRUE(exists(m_archive, u"/top"));
    EXPECT_TRUE(renameMember(m_archive, u"/top", u"bottom"));
    EXPECT_FALSE(exists(m_archive, u"/top"));
    EXPECT_TRUE(exists(m_archive, u"/bottom"));
    // A new name must be a single component: not empty, not a dot name, and without either kind of
    // slash.
    for (const char16_t* bad : { u"..", u".", u"", u"a/b", u"a\\b" })
        EXPECT_FALSE(renameMember(m_archive, u"/bottom", bad));
    EXPECT_FALSE(renameMember(m_archive, u"/", u"root"));
    EXPECT_TRUE(removeMember(m_archive, u"/bottom"));
    EXPECT_FALSE(exists(m_archive, u"/bottom"));
    // Removal is final for renaming too: the old path no longer leads to a node.
    EXPECT_FALSE(renameMember(m_archive, u"/bottom", u"again"));
}

TEST(FFileArchiveTest, MakingNodesRefusesComponentsThatLeaveTheTree)
{
    FResourceArchive archive;
    for (const char16_t* bad : { u"/a/../b", u"/./a", u"/a\\b", u"..", u"/x/../" })
        EXPECT_FALSE(archive.makeNode(member(bad))) << static_cast<int>(bad[1]);
    // "/a/../b" was refused as a whole; its good first part must not have left a folder "a"
    // behind.
    EXPECT_FALSE(archive.findNode(member(u"/a")));
}

TEST(FFileArchiveTest, ClosedArchivesOpenNothing)
{
    FResourceArchive archive(nativePath("/nonexistent/folder/archive.zpk"));
    // The folder does not exist, so the open fails, and the calls below must cope with an archive
    // that has no tree.
    EXPECT_FALSE(archive.open());
    EXPECT_FALSE(openMember(archive, u"/a"));
    EXPECT_EQ(sizeOf(archive, u"/a"), 0);
    String name;
    archive.getArchiveName(name);
    // The name comes from the path and needs no open archive.
    EXPECT_EQ(name.compare(ConstString(u"archive.zpk")), 0);
}

} // namespace
