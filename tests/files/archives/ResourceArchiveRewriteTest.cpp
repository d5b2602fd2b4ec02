/*
 * Changes the member tree of an open archive, writes the archive out again and compares the object
 * in memory, the file on disk and the names in its folder. SetUp writes three plain members and
 * opens the file, so a rewrite has to read from the same file it is to replace. Tests of success
 * open the result a second time to prove that the disk agrees with the object. Tests of failure
 * compare the file's bytes and look for temporary files left behind.
 */
#include "files/archives/FResourceArchive.h"
#include "files/archives/ResourceArchiveFilter.h"
#include "files/compression/ZLibEngine.h"

#include "tests/files/RecordingProgressHook.h"
#include "tests/files/ResourceArchiveContents.h"
#include "tests/files/ResourceArchiveTestSupport.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace TestSupport;

namespace {

using Members = std::map<std::string, std::string>;

class ResourceArchiveRewrite : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.path().empty());
        ASSERT_TRUE(writeArchive(archivePath(), false,
            { { u"/index.html", "<html>start</html>" }, { u"/js/app.js", std::string(5000, 'j') },
                { u"/old.txt", "obsolete" } }));
        archive = openArchive(archivePath());
        ASSERT_TRUE(archive);
    }

    [[nodiscard]] std::filesystem::path archivePath() const { return m_folder.path() / "app.zpk"; }
    // The names in the archive's folder.
    [[nodiscard]] std::vector<std::string> folderNames() const
    {
        std::vector<std::string> names;
        for (const auto& item : std::filesystem::directory_iterator(m_folder.path()))
            names.push_back(item.path().filename().string());
        // Directory order is not fixed, so the names are sorted to compare with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    TemporaryFolder m_folder;
    IPtr<FResourceArchive> archive;
};

// Lets every member that cannot be read pass, and counts them.
class PassingFilter : public ResourceArchiveFilter {
public:
    bool accept(const char16_t*) override { return true; }
    // Counted apart from the errors, so a test can tell the members written from those passed
    // over.
    void willWrite(FResourceArchive&, FResourceEntry&) override { ++written; }
    void onError(FResourceArchive&, FResourceEntry&, bool* abort) override
    {
        ++errors;
        *abort = false;
    }
    int written = 0;
    int errors = 0;
};

// Keeps the range it is given and counts the members copied.
class CountingHook : public RecordingProgressHook {
public:
    using RecordingProgressHook::RecordingProgressHook;
    void setMaximum(double value) override { maximum = value; }
    void advance(double count) override { advanced += count; }
    void setText(const char16_t* text) override { texts.emplace_back(text); }
    // Starts at -1 so that a range that was never set differs from a range of 0.
    double maximum = -1;
    double advanced = 0;
    std::vector<std::u16string> texts;
};

} // namespace

TEST_F(ResourceArchiveRewrite, ReplacesTheFileWithWhatTheTreeNowSays)
{
    // Removing and renaming change the tree the archive holds; the rewrite below carries both into
    // the file.
    ASSERT_TRUE(removeMember(*archive, u"/old.txt"));
    ASSERT_TRUE(renameMember(*archive, u"/index.html", u"start.html"));

    ASSERT_TRUE(archive->rewrite(0, nullptr, nullptr));
    EXPECT_TRUE(archive->isOpen());
    const Members expected
        = { { "/js/", "" }, { "/js/app.js", std::string(5000, 'j') }, { "/start.html", "<html>start</html>" } };
    // Reading through the same object shows that its entries now find their content in the new
    // file, at offsets that moved when a member was dropped.
    EXPECT_EQ(membersOf(*archive), expected);
    IPtr<FResourceArchive> fromDisk = openArchive(archivePath());
    ASSERT_TRUE(fromDisk);
    EXPECT_EQ(membersOf(*fromDisk), expected);
    EXPECT_EQ(folderNames(), std::vector<std::string> { "app.zpk" }) << "no temporary file is left";
}

TEST_F(ResourceArchiveRewrite, CompressesWhenAskedAndCountsMembers)
{
    ASSERT_TRUE(ZLib::ZLibEngine::registerEngine());
    auto hook = makeObject<CountingHook>();
    ASSERT_TRUE(archive->rewrite(FResourceArchive::kModeCompress, nullptr, hook));
    // The three files count and the folder "/js/" does not.
    EXPECT_EQ(hook->maximum, 3);
    EXPECT_EQ(hook->advanced, 3);
    // The first text is empty, and the ones that follow give the member's name without its folder.
    EXPECT_EQ(hook->texts,
        (std::vector<std::u16string> {
            u"", u"Adding File: index.html...", u"Adding File: app.js...", u"Adding File: old.txt..." }));
    EXPECT_FALSE(hook->isActive());
    EXPECT_EQ(hook->getCancelFlag(), nullptr);

    IPtr<FResourceArchive> fromDisk = openArchive(archivePath());
    ASSERT_TRUE(fromDisk);
    // The engine has to be named in the file itself, since this object was opened from disk and
    // knows nothing of the rewrite call.
    ASSERT_NE(fromDisk->getCompressionEngine(), nullptr);
    const auto* script = static_cast<const FResourceEntry*>(fromDisk->findNode(member(u"/js/app.js")));
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(script->isCompressed());
    // 5000 equal bytes shrink well, so a stored size of 5000 would mean that the member was copied
    // plain.
    EXPECT_LT(script->getStoredSize(), 5000);
    EXPECT_EQ(membersOf(*fromDisk),
        (Members { { "/index.html", "<html>start</html>" }, { "/js/", "" }, { "/js/app.js", std::string(5000, 'j') },
            { "/old.txt", "obsolete" } }));
}

TEST_F(ResourceArchiveRewrite, ACancelledOrFailedRewriteLeavesTheFileAsItWas)
{
    const std::string before = readFile(archivePath());
    auto cancelling = makeObject<RecordingProgressHook>(1);
    EXPECT_FALSE(archive->rewrite(0, nullptr, cancelling));
    EXPECT_EQ(readFile(archivePath()), before);
    // The cancelled archive must stay usable, as the second half of the test goes on with it.
    EXPECT_TRUE(archive->isOpen());
    EXPECT_EQ(folderNames(), std::vector<std::string> { "app.zpk" });

    // A member whose content now comes from a file that is gone cannot be read.
    FPath script = member(u"/js/app.js");
    FNPath missing = nativePath(m_folder.path() / "gone.js");
    // A source that does not exist is accepted here; the failure comes only when the rewrite tries
    // to read it.
    ASSERT_TRUE(archive->setSourceFile(&script, &missing));
    EXPECT_FALSE(archive->rewrite(0, nullptr, nullptr));
    EXPECT_EQ(readFile(archivePath()), before);
    EXPECT_EQ(folderNames(), std::vector<std::string> { "app.zpk" });
}

TEST_F(ResourceArchiveRewrite, ADamagedCompressedMemberFailsTheRewriteAndLeavesTheFile)
{
    // Text that compresses, long enough that the damage lies past the ratio estimate's sample.
    std::string text;
    // The line numbers vary, so the packed form stays long enough to have a stretch well past its
    // start, which a text of one repeated letter would not give.
    for (int line = 0; text.size() < 60000; ++line)
        text += "line " + std::to_string(line * 7919 % 10007) + " of the member\n";
    const std::filesystem::path path = m_folder.path() / "packed.zpk";
    ASSERT_TRUE(writeArchive(path, true, { { u"/big.txt", text } }));
    IPtr<FResourceArchive> packed = openArchive(path);
    ASSERT_TRUE(packed);
    const auto* entry = static_cast<const FResourceEntry*>(packed->findNode(member(u"/big.txt")));
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->isCompressed());
    // Three quarters into the stored bytes: with 8000 stored bytes the damage would start 6000
    // past the member's offset.
    const std::int64_t damageAt = entry->getOffset() + entry->getStoredSize() * 3 / 4;
    // Lets the archive go before its file is read and written from outside.
    packed = nullptr;
    std::string bytes = readFile(path);
    // XOR with a value other than zero changes each of the 16 bytes, whatever it was.
    for (std::int64_t at = damageAt; at < damageAt + 16; ++at)
        bytes[std::size_t(at)] = char(bytes[std::size_t(at)] ^ 0x5A);
    writeFile(path, bytes);

    packed = openArchive(path);
    // The damage lies inside the member's content and not in the directory, so the archive still
    // opens and the fault appears only when the content is unpacked.
    ASSERT_TRUE(packed);
    EXPECT_FALSE(packed->rewrite(FResourceArchive::kModeCompress, nullptr, nullptr));
    EXPECT_EQ(readFile(path), bytes) << "the damaged archive stays as it was, not replaced by a wrong copy";
    // The folder also holds the fixture's own archive, so two names are expected and no third.
    EXPECT_EQ(folderNames(), (std::vector<std::string> { "app.zpk", "packed.zpk" }));
}

TEST_F(ResourceArchiveRewrite, AFilterCanLetAnUnreadableMemberPass)
{
    FPath script = member(u"/js/app.js");
    FNPath missing = nativePath(m_folder.path() / "gone.js");
    ASSERT_TRUE(archive->setSourceFile(&script, &missing));
    PassingFilter filter;
    archive->setFilter(&filter);
    ASSERT_TRUE(archive->rewrite(0, nullptr, nullptr));
    EXPECT_EQ(filter.errors, 1);
    // Two of the three files are written; the one that could not be read counts as an error and
    // not as written.
    EXPECT_EQ(filter.written, 2);
    IPtr<FResourceArchive> fromDisk = openArchive(archivePath());
    ASSERT_TRUE(fromDisk) << "the member passed over is not in the new directory";
    // The folder "/js/" stays a member although its only file was passed over.
    EXPECT_EQ(membersOf(*fromDisk),
        (Members { { "/index.html", "<html>start</html>" }, { "/js/", "" }, { "/old.txt", "obsolete" } }));
}

TEST_F(ResourceArchiveRewrite, WritesIntoAGivenTargetAndKeepsTheOriginal)
{
    const std::string before = readFile(archivePath());
    FNPath target = nativePath(m_folder.path() / "copy.zpk");
    ASSERT_TRUE(archive->rewrite(0, &target, nullptr));
    EXPECT_EQ(readFile(archivePath()), before);
    EXPECT_EQ(readFile(m_folder.path() / "copy.zpk"), before) << "the same tree gives the same bytes";
    // With a target given, the object stays open and its own file is not replaced.
    EXPECT_TRUE(archive->isOpen());
    EXPECT_EQ(folderNames(), (std::vector<std::string> { "app.zpk", "copy.zpk" }));
}

TEST_F(ResourceArchiveRewrite, RefusesAnArchiveThatIsNotOpenOnAFile)
{
    // Declared before the archive that reads from it, so it is destroyed after that archive.
    FMemoryStream bytes;
    fillStream(bytes, readFile(archivePath()));
    FResourceArchive overStream(&bytes);
    ASSERT_TRUE(overStream.open());
    // The archive is open and readable, but it lies over a stream, so there is no file that a
    // rewrite could replace.
    EXPECT_FALSE(overStream.rewrite(0, nullptr, nullptr));

    ASSERT_TRUE(archive->close());
    // Here the file exists, but the archive has been closed, and that alone is enough for a
    // refusal.
    EXPECT_FALSE(archive->rewrite(0, nullptr, nullptr));
}
