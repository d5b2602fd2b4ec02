/*
 * Swaps the content of one member inside an existing archive file and checks what happens to the
 * bytes around it. The replacement goes through a static call that takes three paths: the archive,
 * the member and the file with the new content. The tests then open the archive file again and
 * compare offsets, file size and members with the state before. Refused calls must leave the file
 * byte for byte as it was.
 */
#include "files/archives/FResourceArchive.h"
#include "files/compression/ZLibEngine.h"

#include "tests/files/ResourceArchiveContents.h"
#include "tests/files/ResourceArchiveTestSupport.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

using namespace TestSupport;

namespace {

using Members = std::map<std::string, std::string>;

// Bytes with no pattern, so that no engine can shrink them; the same for the same seed.
std::string varied(std::size_t size, char seed)
{
    // A plain char may be signed, so the cast gives the same seed on any platform. The generator's
    // sequence is fixed by the standard, which lets a test call this again for the expected
    // content instead of keeping a copy.
    std::mt19937 generator(static_cast<unsigned char>(seed));
    std::string bytes;
    for (std::size_t index = 0; index < size; ++index)
        bytes.push_back(char(generator() & 0xFF));
    return bytes;
}

class ResourceArchiveReplace : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.path().empty());
        ASSERT_TRUE(ZLib::ZLibEngine::registerEngine());
    }

    [[nodiscard]] std::filesystem::path at(const char* name) const { return m_folder.path() / name; }
    [[nodiscard]] std::int64_t offsetOf(const char16_t* path) const
    {
        // Opened anew for each question, so the answer comes from the directory on disk and not
        // from an object that was read before a replacement.
        IPtr<FResourceArchive> archive = openArchive(at("app.zpk"));
        const FFileArchiveNode* node = archive ? archive->findNode(member(path)) : nullptr;
        // -1 stands for an archive that does not open or a path without a member.
        return node ? node->getOffset() : -1;
    }
    bool replace(const char16_t* memberPath, const std::string& content)
    {
        // The new content passes through a file because replaceMember takes its source as a path.
        writeFile(at("source.bin"), content);
        FNPath archive = nativePath(at("app.zpk"));
        FPath inside = member(memberPath);
        FNPath source = nativePath(at("source.bin"));
        return FResourceArchive::replaceMember(&archive, &inside, &source);
    }

    TemporaryFolder m_folder;
};

} // namespace

TEST_F(ResourceArchiveReplace, LaterMembersMoveByTheDifferenceAndTheFileFollows)
{
    // One size is smaller than the member's 100 bytes and one is larger, so later members move by
    // -60 in the first pass and by +100 in the second.
    for (const std::size_t newSize : { std::size_t(40), std::size_t(200) }) {
        // Written again in each pass, so that the second one also starts from a middle member of
        // 100 bytes.
        ASSERT_TRUE(writeArchive(at("app.zpk"), false,
            { { u"/first", varied(50, 'f') }, { u"/middle", varied(100, 'm') }, { u"/sub/last", varied(30, 'l') } }));
        const std::int64_t firstOffset = offsetOf(u"/first");
        const std::int64_t middleOffset = offsetOf(u"/middle");
        const std::int64_t lastOffset = offsetOf(u"/sub/last");
        const std::int64_t sizeBefore = std::int64_t(std::filesystem::file_size(at("app.zpk")));
        // Converted to a signed type before the subtraction; 40 - 100 in std::size_t would wrap to
        // a huge number.
        const std::int64_t growth = std::int64_t(newSize) - 100;

        ASSERT_TRUE(replace(u"/middle", varied(newSize, 'n'))) << newSize;
        // The file changes by exactly the difference in content, so nothing is left over at its
        // end after a shorter member and the directory keeps its length.
        EXPECT_EQ(std::int64_t(std::filesystem::file_size(at("app.zpk"))), sizeBefore + growth);
        EXPECT_EQ(offsetOf(u"/first"), firstOffset);
        EXPECT_EQ(offsetOf(u"/middle"), middleOffset);
        EXPECT_EQ(offsetOf(u"/sub/last"), lastOffset + growth);
        IPtr<FResourceArchive> archive = openArchive(at("app.zpk"));
        ASSERT_TRUE(archive);
        EXPECT_EQ(membersOf(*archive),
            (Members { { "/first", varied(50, 'f') }, { "/middle", varied(newSize, 'n') }, { "/sub/", "" },
                { "/sub/last", varied(30, 'l') } }));
    }
}

TEST_F(ResourceArchiveReplace, AnEmptyMemberKeepsItsOwnOffset)
{
    ASSERT_TRUE(writeArchive(at("app.zpk"), false, { { u"/empty", "" }, { u"/next", "after" } }));
    const std::int64_t emptyOffset = offsetOf(u"/empty");
    const std::int64_t nextOffset = offsetOf(u"/next");
    // With equal offsets, position alone cannot tell the replaced member from the one after it.
    // Moving whatever lies at or past this offset would shift the replaced member too, and moving
    // only what lies past it would leave the next one behind.
    ASSERT_EQ(emptyOffset, nextOffset) << "an empty member takes no room";

    ASSERT_TRUE(replace(u"/empty", "now twenty bytes ok!"));
    EXPECT_EQ(offsetOf(u"/empty"), emptyOffset);
    // The new content is 20 bytes long and the old one had none, so the next member moves by the
    // full 20.
    EXPECT_EQ(offsetOf(u"/next"), nextOffset + 20);
    IPtr<FResourceArchive> archive = openArchive(at("app.zpk"));
    ASSERT_TRUE(archive);
    EXPECT_EQ(membersOf(*archive), (Members { { "/empty", "now twenty bytes ok!" }, { "/next", "after" } }));
}

TEST_F(ResourceArchiveReplace, CompressedArchivesStayReadable)
{
    const std::string text(3000, 't');
    ASSERT_TRUE(writeArchive(at("app.zpk"), true, { { u"/a.txt", text }, { u"/b.txt", varied(500, 'b') } }));
    ASSERT_TRUE(replace(u"/a.txt", std::string(9000, 'u')));
    IPtr<FResourceArchive> archive = openArchive(at("app.zpk"));
    ASSERT_TRUE(archive);
    EXPECT_EQ(membersOf(*archive), (Members { { "/a.txt", std::string(9000, 'u') }, { "/b.txt", varied(500, 'b') } }));
    // The cast reaches the entry's compression state, which the test needs beside its content.
    const auto* replaced = static_cast<const FResourceEntry*>(archive->findNode(member(u"/a.txt")));
    ASSERT_NE(replaced, nullptr);
    EXPECT_TRUE(replaced->isCompressed());

    // Bytes no engine can shrink are stored plain, and the member no longer says it is compressed.
    ASSERT_TRUE(replace(u"/a.txt", varied(4000, 'r')));
    archive = openArchive(at("app.zpk"));
    ASSERT_TRUE(archive);
    EXPECT_EQ(membersOf(*archive), (Members { { "/a.txt", varied(4000, 'r') }, { "/b.txt", varied(500, 'b') } }));
    // Looked up again because the entry found earlier came from the archive object that has just
    // been let go.
    const auto* plain = static_cast<const FResourceEntry*>(archive->findNode(member(u"/a.txt")));
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->isCompressed());
    // The stored size equals the content's 4000 bytes, so no engine framing surrounds them.
    EXPECT_EQ(plain->getStoredSize(), 4000);
}

TEST_F(ResourceArchiveReplace, RefusalsLeaveTheArchiveFileAlone)
{
    ASSERT_TRUE(writeArchive(at("app.zpk"), false, { { u"/a.txt", "alpha" }, { u"/sub/b.txt", "bee" } }));
    // The whole file is kept, so a change in the directory would show as well as one in the
    // contents.
    const std::string before = readFile(at("app.zpk"));
    writeFile(at("source.bin"), "replacement");
    FNPath archive = nativePath(at("app.zpk"));
    FNPath source = nativePath(at("source.bin"));
    FNPath missingSource = nativePath(at("missing.bin"));
    FNPath missingArchive = nativePath(at("missing.zpk"));
    FPath file = member(u"/a.txt");
    FPath folder = member(u"/sub/");
    FPath absent = member(u"/nothing.txt");
    // The text names an existing file, so only the kind of the path can be the cause of the
    // refusal.
    FPath asFolder(u"/a.txt", FPath::kFolder);

    struct Case {
        const char* what;
        FNPath* archive;
        FPath* member;
        FPath* source;
    };
    // Each row spoils one argument and leaves the other two usable, so a refusal can be traced to
    // that argument.
    const Case cases[] = {
        { "no archive", nullptr, &file, &source },
        { "no member", &archive, nullptr, &source },
        { "no source", &archive, &file, nullptr },
        { "missing member", &archive, &absent, &source },
        { "folder member", &archive, &folder, &source },
        { "member path of kind folder", &archive, &asFolder, &source },
        { "missing source", &archive, &file, &missingSource },
        { "missing archive", &missingArchive, &file, &source },
    };
    for (const Case& test : cases) {
        EXPECT_FALSE(FResourceArchive::replaceMember(test.archive, test.member, test.source)) << test.what;
        // Checked after each case, since they share one archive file and a later case must not
        // start from a changed one.
        EXPECT_EQ(readFile(at("app.zpk")), before) << test.what;
    }
    // A refused call must not create the archive it failed to find.
    EXPECT_FALSE(std::filesystem::exists(at("missing.zpk")));
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(m_folder.path()))
        names.push_back(item.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "app.zpk", "source.bin" })) << "no temporary file is left";
}
