/*
 * Checks the resource archive format byte by byte and through the archive's own reader. Files are
 * a header line, the members' bytes, a directory of records and a trailer that says how large the
 * directory is, so reading starts from the end. Some tests let the archive write and compare with
 * bytes put together by ArchiveBytes; others feed such bytes to the reader, including older
 * versions and damaged directories. Python's zlib serves as an independent partner for compressed
 * members. The rest covers progress and cancel, short writes, lifetimes of streams, cloning, the
 * write filter and entries made by name.
 */
#include "files/archives/FResourceArchive.h"
#include "core/base/ClassFactory.h"
#include "files/archives/ArchiveFormatDesc.h"
#include "files/compression/FCompressionStream.h"
#include "files/compression/ZLibEngine.h"
#include "files/environment/ApplicationEnvironment.h"

#include "files/archives/ResourceArchiveFilter.h"
#include "files/archives/ResourceTrailer.h"

#include "tests/files/CompressionTestSupport.h"
#include "tests/files/PythonZlib.h"
#include "tests/files/RecordingProgressHook.h"
#include "tests/files/ResourceArchiveTestSupport.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// Provides a temporary folder and makes sure the zlib engine is registered before an archive names
// it in its trailer.
class FResourceArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.path().empty());
        ASSERT_TRUE(ZLib::ZLibEngine::registerEngine());
    }

    [[nodiscard]] std::filesystem::path file(const char* name) const { return m_folder.path() / name; }

    // An archive over the bytes, opened through a file like every archive on disk.
    [[nodiscard]] IPtr<FResourceArchive> openBytes(const std::string& bytes) const
    {
        // Each call writes to the same in.zpk, so a test works with one such archive at a time.
        writeFile(file("in.zpk"), bytes);
        return openArchive(file("in.zpk"));
    }

    TemporaryFolder m_folder;
};

// The line has 25 bytes, which is why the first member in these tests lies at offset 25.
std::string header()
{
    return "Tressvale Resource File\r\n";
}

TEST_F(FResourceArchiveTest, EmptyArchivesHaveTheExactHeaderAndTrailer)
{
    ASSERT_TRUE(writeArchive(file("plain.zpk"), false, {}));
    EXPECT_EQ(readFile(file("plain.zpk")), ArchiveBytes().header().trailer1(0, 0).bytes());
    // 25 bytes of header and a 16-byte trailer: directory size, entry count, trailer size and type
    // code, four bytes each.
    EXPECT_EQ(readFile(file("plain.zpk")).size(), 41u);

    ASSERT_TRUE(writeArchive(file("engine.zpk"), true, {}));
    EXPECT_EQ(readFile(file("engine.zpk")), ArchiveBytes().header().trailer48(kZlibEngineIdText, 0, 0, "ZPK3").bytes());
    // The long trailer has 48 bytes, since 32 characters of engine id join the 16 of the short
    // one: 25 + 48 = 73.
    EXPECT_EQ(readFile(file("engine.zpk")).size(), 73u);
}

TEST_F(FResourceArchiveTest, FolderWithOneFileGivesThreeRecordsInPreOrder)
{
    ASSERT_TRUE(writeArchive(file("v1.zpk"), false, { { u"/a/b", "abcdefghij" } }));
    ArchiveBytes directory1;
    // A folder is opened by a record with its name and closed by one named "..", with its members
    // in between. A record takes 12 bytes of numbers plus the name and its zero: 14 + 14 + 15 =
    // 43, the directory size in the trailer.
    directory1.record(1, 9, 0, 0, "a").record(1, 10, 25, 10, "b").record(1, 9, 0, 0, "..");
    EXPECT_EQ(readFile(file("v1.zpk")),
        ArchiveBytes().header().raw("abcdefghij").raw(directory1.bytes()).trailer1(43, 3).bytes());

    // Ten bytes do not shrink through zlib, so the member stays plain under the engine too.
    ASSERT_TRUE(writeArchive(file("v3.zpk"), true, { { u"/a/b", "abcdefghij" } }));
    ArchiveBytes directory3;
    // Each version 3 record is 8 bytes longer than in version 1, so the directory has 43 + 3 * 8 =
    // 67 bytes.
    directory3.record(3, 9, 0, 0, "a").record(3, 10, 25, 10, "b").record(3, 9, 0, 0, "..");
    EXPECT_EQ(readFile(file("v3.zpk")),
        ArchiveBytes()
            .header()
            .raw("abcdefghij")
            .raw(directory3.bytes())
            .trailer48(kZlibEngineIdText, 67, 3, "ZPK3")
            .bytes());
}

TEST_F(FResourceArchiveTest, CompressedMembersInflateWithPythonZlib)
{
    const std::string text = compressibleBytes(100000);
    ASSERT_TRUE(writeArchive(file("c.zpk"), true, { { u"/web/index.html", text }, { u"/empty.txt", "" } }));
    const std::string bytes = readFile(file("c.zpk"));
    auto archive = openArchive(file("c.zpk"));
    ASSERT_TRUE(archive);
    const auto* entry = static_cast<const FResourceEntry*>(archive->findNode(member(u"/web/index.html")));
    ASSERT_TRUE(entry);
    // A plain file has 10 here; compression adds 4, which gives 14.
    EXPECT_EQ(entry->getFlags() & 0xF, 14);
    EXPECT_LT(entry->getStoredSize(), 20000);
    EXPECT_EQ(entry->getUncompressedSize(), 100000);

    PythonZlib python;
    // Cut straight from the file by offset and stored size, so the archive's own reading code has
    // no part in the check.
    const auto stored = bytes.substr(std::size_t(entry->getOffset()), std::size_t(entry->getStoredSize()));
    EXPECT_EQ(python.decompress(stored), text);

    // An empty member is stored compressed (the trial of nothing counts as shrinking).
    const auto* empty = static_cast<const FResourceEntry*>(archive->findNode(member(u"/empty.txt")));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isCompressed());
    // The stored bytes of an empty member are still a complete zlib stream, which inflates to
    // nothing.
    EXPECT_EQ(python.decompress(bytes.substr(std::size_t(empty->getOffset()), std::size_t(empty->getStoredSize()))),
        std::string());
}

TEST_F(FResourceArchiveTest, MembersReadBackWhetherPlainOrCompressed)
{
    const std::string text = compressibleBytes(70000);
    const std::string noise = randomBytes(5000, 7);
    // Both forms must look the same to a reader, so the same contents and checks run with and
    // without an engine.
    for (const bool withEngine : { false, true }) {
        SCOPED_TRACE(withEngine);
        ASSERT_TRUE(writeArchive(file("r.zpk"), withEngine,
            { { u"/index.html", text }, { u"/img/noise.bin", noise }, { u"/img/deep/empty", "" } }));
        auto archive = openArchive(file("r.zpk"));
        ASSERT_TRUE(archive);
        EXPECT_EQ(archive->getCompressionEngine() != nullptr, withEngine);
        // The third path spells noise.bin in another case and must reach the same member.
        for (const auto& [path, content] : { std::pair<const char16_t*, std::string> { u"/index.html", text },
                 { u"/img/noise.bin", noise }, { u"/IMG/Noise.BIN", noise }, { u"/img/deep/empty", "" } }) {
            auto stream = openMember(*archive, path);
            ASSERT_TRUE(stream);
            EXPECT_EQ(readAll(*stream), content);
            // The size is that of the content, whether or not the stored bytes are fewer.
            EXPECT_EQ(sizeOf(*archive, path), std::int64_t(content.size()));
            EXPECT_EQ(archive->getStreamFileSize(stream), std::int64_t(content.size()));
            if (!content.empty()) { // an empty member is a stream of its own
                EXPECT_FALSE(stream->clone()) << "a copy would share the member's container handle";
            }
        }
        const auto* noiseEntry = static_cast<const FResourceEntry*>(archive->findNode(member(u"/img/noise.bin")));
        // Noise stays plain even with an engine: the writer keeps the compressed form only where
        // it is smaller.
        EXPECT_FALSE(noiseEntry->isCompressed()); // random bytes do not shrink
        // A folder is found in the tree but has no content to open.
        EXPECT_FALSE(openMember(*archive, u"/img/"));
        EXPECT_FALSE(openMember(*archive, u"/missing"));
    }
}

TEST_F(FResourceArchiveTest, NamesOutsideAsciiAreMarkedUtf8AndReadBackUnchanged)
{
    // Holds one two-byte and two three-byte characters in UTF-8, so the name cannot pass as plain
    // ASCII.
    const std::u16string name = u"/caf\u00e9 \u65e5\u672c.txt";
    ASSERT_TRUE(writeArchive(file("u.zpk"), false, { { name, "x" } }));
    const std::string bytes = readFile(file("u.zpk"));
    // Three marker bytes stand before the UTF-8 name. The literal is split after them because
    // "caf" are hex digits too and would otherwise be read as part of the last escape.
    EXPECT_NE(bytes.find("\xEF\xBB\xBF"
                         "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.txt\0"),
        std::string::npos);
    auto archive = openArchive(file("u.zpk"));
    ASSERT_TRUE(archive);
    auto stream = openMember(*archive, name.c_str());
    ASSERT_TRUE(stream);
    EXPECT_EQ(readAll(*stream), "x");
}

TEST_F(FResourceArchiveTest, LongNamesAreCutTo255Units)
{
    const std::string longName(300, 'n');
    ArchiveBytes directory;
    // The member is the single byte "x" right after the header, so nothing but the length of the
    // name is unusual.
    directory.record(1, 10, 25, 1, longName);
    auto archive = openBytes(
        ArchiveBytes().header().raw("x").raw(directory.bytes()).trailer1(std::int32_t(directory.size()), 1).bytes());
    ASSERT_TRUE(archive);
    const FFileArchiveNode* entry = archive->getRoot()->firstChild();
    ASSERT_TRUE(entry);
    // A name that is too long does not fail the open; it is cut from 300 to 255 units.
    EXPECT_EQ(entry->getNameText().length(), 255);
}

TEST_F(FResourceArchiveTest, NamesReadFromTheDirectoryCarryTheHashOfTheirText)
{
    // The three rows are a name taken as it is, one that is cut, and one whose marker is removed.
    // Stored bytes and resulting text differ in the last two.
    const struct {
        std::string stored;
        std::u16string expected;
    } cases[] = {
        { "a.txt", u"a.txt" },
        { std::string(300, 'n'), std::u16string(255, u'n') },
        { "\xEF\xBB\xBF"
          "caf\xC3\xA9",
            u"caf\u00e9" },
    };
    for (const auto& name : cases) {
        SCOPED_TRACE(name.stored.substr(0, 8));
        ArchiveBytes directory;
        directory.record(1, 10, 25, 1, name.stored);
        auto archive = openBytes(ArchiveBytes()
                                     .header()
                                     .raw("x")
                                     .raw(directory.bytes())
                                     .trailer1(std::int32_t(directory.size()), 1)
                                     .bytes());
        ASSERT_TRUE(archive);
        const FFileArchiveNode* entry = archive->getRoot()->firstChild();
        ASSERT_TRUE(entry);
        String text(entry->getNameText());
        EXPECT_EQ(std::u16string(text.text16()), name.expected);
        // The hash must be that of the final text. Taken over all 300 units, or with the marker
        // included, it would not match the name the node carries.
        EXPECT_EQ(entry->getNameHash(), FFileArchive::hashName(name.expected.c_str()));
    }
}

TEST_F(FResourceArchiveTest, Version2IsReadWith32BitFieldsAndTheLongTrailer)
{
    PythonZlib python;
    // Compressed outside the archive code, so the test does not depend on the archive's own
    // writer.
    const auto compressed = python.compress(std::string(1000, 'z'), 9);
    ASSERT_TRUE(compressed);
    ArchiveBytes directory;
    // The member's record carries flags 14, the stored size and, as its last value, the 1000 bytes
    // it has once inflated.
    directory.record(2, 9, 0, 0, "f")
        .record(2, 14, 25, std::int64_t(compressed->size()), "z.txt", 1000)
        .record(2, 9, 0, 0, "..");
    auto archive = openBytes(ArchiveBytes()
                                 .header()
                                 .raw(*compressed)
                                 .raw(directory.bytes())
                                 .trailer48(kZlibEngineIdText, std::int32_t(directory.size()), 3, "ZPK2")
                                 .bytes());
    ASSERT_TRUE(archive);
    auto stream = openMember(*archive, u"/f/z.txt");
    ASSERT_TRUE(stream);
    EXPECT_EQ(readAll(*stream), std::string(1000, 'z'));
    // The answer is the inflated size from the directory, not the far smaller stored one.
    EXPECT_EQ(sizeOf(*archive, u"/f/z.txt"), 1000);
}

TEST_F(FResourceArchiveTest, Version2WithoutEngineIdOpensAndDecodesWithTheDefaultEngine)
{
    PythonZlib python;
    const auto compressed = python.compress("hello hello hello", 6);
    ASSERT_TRUE(compressed);
    ArchiveBytes directory;
    // 17 is the length of "hello hello hello" after inflating.
    directory.record(2, 14, 25, std::int64_t(compressed->size()), "h", 17);
    auto archive = openBytes(ArchiveBytes()
                                 .header()
                                 .raw(*compressed)
                                 .raw(directory.bytes())
                                 .trailer48("", std::int32_t(directory.size()), 1, "ZPK2")
                                 .bytes());
    ASSERT_TRUE(archive);
    // The archive itself has no engine, yet the compressed member must still be readable.
    EXPECT_FALSE(archive->getCompressionEngine());
    auto stream = openMember(*archive, u"/h");
    ASSERT_TRUE(stream);
    EXPECT_EQ(readAll(*stream), "hello hello hello");
}

// Takes the place of the alert dialog and keeps the messages, so a test can count them and no
// window has to be answered.
class RecordingAlerts : public FObject, public Alert::IDialog {
public:
    DECLARE_FOBJECT_REFCOUNT(FObject)
    std::int32_t show(const Alert::Record& alert) override
    {
        messages.push_back(String(alert.message));
        return 1;
    }
    std::vector<String> messages;
};

TEST_F(FResourceArchiveTest, AnEngineNobodyRegisteredFailsTheOpenWithAnAlert)
{
    RecordingAlerts alerts;
    // The environment is shared by the whole process and now points to an object on this stack, so
    // the dialog is taken out again at the end of the test.
    ApplicationEnvironment::instance().setAlertDialog(&alerts);
    const std::string bytes
        = ArchiveBytes().header().trailer48("00112233445566778899AABBCCDDEEFF", 0, 0, "ZPK3").bytes();
    // Header, sizes and type code are all in order; only the engine id is unknown, so that alone
    // fails the open.
    EXPECT_FALSE(openBytes(bytes));
    ASSERT_EQ(alerts.messages.size(), 1u);
    EXPECT_EQ(alerts.messages[0].compare(ConstString(FResourceArchive::kEngineAlert)), 0);

    // The switch is static and applies to all archives. It is set back right after the one open
    // that should stay silent.
    FFileArchive::setShowErrors(false);
    EXPECT_FALSE(openBytes(bytes));
    FFileArchive::setShowErrors(true);
    // Still one message: the second open failed as well, but without an alert.
    EXPECT_EQ(alerts.messages.size(), 1u);
    ApplicationEnvironment::instance().setAlertDialog(nullptr);
}

TEST_F(FResourceArchiveTest, HeaderAndTypeCodeMustBeExact)
{
    EXPECT_TRUE(openBytes(ArchiveBytes().header().trailer1(0, 0).bytes()));
    // The first of these lacks the carriage return, the second has one wrong letter, and the third
    // has a good header but an unknown type code.
    EXPECT_FALSE(openBytes(ArchiveBytes().raw("Tressvale Resource File\n").trailer1(0, 0).bytes()));
    EXPECT_FALSE(openBytes(ArchiveBytes().raw("Tressvale Resource Filf\r\n").trailer1(0, 0).bytes()));
    EXPECT_FALSE(openBytes(ArchiveBytes().header().int32(0).int32(0).int32(16).raw("ZPKX").bytes()));

    // A registered code stands for its version.
    ArchiveFormatDesc::registerFormat(resourceTypeCode("ZPQ9"), 1, false);
    // The same 16-byte trailer with the code registered as version 1 now opens, so the code alone
    // decided the refusal above.
    EXPECT_TRUE(openBytes(ArchiveBytes().header().int32(0).int32(0).int32(16).raw("ZPQ9").bytes()));
    EXPECT_EQ(ResourceTrailer::versionOf(resourceTypeCode("ZPQ9")), 1);
    EXPECT_EQ(ResourceTrailer::typeForVersion(1), ResourceTrailer::kTypeVersion1); // not a default
}

TEST_F(FResourceArchiveTest, OnlyTheHeaderFollowedByZeroIsDetected)
{
    const std::string line = header();
    const auto detect = [](const std::string& bytes) {
        return FResourceArchive::isResourceHeader(
            reinterpret_cast<const std::uint8_t*>(bytes.data()), std::int32_t(bytes.size()));
    };
    // One zero after the 25 bytes is enough, so 26 bytes is the shortest input that matches.
    EXPECT_TRUE(detect(line + std::string(1, '\0')));
    EXPECT_TRUE(detect(line + std::string(5, '\0')));
    EXPECT_FALSE(detect(line + "x"));
    // The header alone is too short, because the byte after it has to be seen.
    EXPECT_FALSE(detect(line));
    EXPECT_FALSE(detect("Tressvale Resource File\n" + std::string(2, '\0')));
    // A null pointer answers false even with a length that would be enough.
    EXPECT_FALSE(FResourceArchive::isResourceHeader(nullptr, 30));
}

// Each of these directories is refused: the open answers false and leaves the archive closed.
TEST_F(FResourceArchiveTest, HostileDirectoriesAreRefused)
{
    // With its default values this builds a valid archive: one byte "x" at offset 25 and one
    // record for it. Each case changes a single thing, so the refusal can be traced to it.
    const auto plainFile = [](std::string_view name, std::int64_t offset = 25, std::int64_t size = 1) {
        ArchiveBytes directory;
        directory.record(1, 10, offset, size, name);
        return ArchiveBytes().header().raw("x").raw(directory.bytes()).trailer1(std::int32_t(directory.size()), 1);
    };
    // Seventy folders are opened and none is closed, which goes beyond the depth the reader
    // accepts.
    ArchiveBytes nested;
    for (int level = 0; level < 70; ++level)
        nested.record(1, 9, 0, 0, "d");
    // Some numbers: the member of size 2 at offset 25 ends at 27, but the directory starts at 26.
    // Offset 0x80000000 in a signed 32-bit field is -2147483648. The folder end takes 12 + 3 = 15
    // bytes. The name running past the directory has 12 bytes of numbers and "ab" with no zero, 14
    // in all. The compressed record has 4 more bytes for its inflated size, 14 + 4 = 18.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "huge entry count",
            ArchiveBytes().header().raw("x").record(1, 10, 25, 1, "a").trailer1(14, 0x7FFFFFFF).bytes() },
        { "negative entry count", ArchiveBytes().header().trailer1(0, -1).bytes() },
        { "directory larger than the file", ArchiveBytes().header().trailer1(0x7FFFFFF0, 1).bytes() },
        { "negative directory size", ArchiveBytes().header().trailer1(-20, 0).bytes() },
        { "zero trailer", ArchiveBytes().header().int32(0).int32(0).int32(0).int32(0).bytes() },
        { "trailer size not its version's", ArchiveBytes().header().int32(0).int32(0).int32(48).raw("ZPKF").bytes() },
        { "file shorter than the trailer", ArchiveBytes().header().raw("ZPKF").bytes() },
        { "nothing but the header", ArchiveBytes().header().bytes() },
        { "member past the directory", plainFile("a", 25, 2).bytes() },
        { "member inside the header", plainFile("a", 3, 1).bytes() },
        { "negative offset", plainFile("a", -5, 1).bytes() },
        { "offset 0x80000000 reads negative", plainFile("a", 0x80000000LL, 1).bytes() },
        { "negative size", plainFile("a", 25, -1).bytes() },
        { "name ..", plainFile("..").bytes() },
        { "name .", plainFile(".").bytes() },
        { "empty name", plainFile("").bytes() },
        { "absolute name", plainFile("/etc/passwd").bytes() },
        { "name with slash", plainFile("a/../../b").bytes() },
        { "name with backslash", plainFile("a\\b").bytes() },
        { "folder end at the root", ArchiveBytes().header().record(1, 9, 0, 0, "..").trailer1(15, 1).bytes() },
        { "name longer than a stored text may be", plainFile(std::string(FStreamer::kMaxStringBytes, 'a')).bytes() },
        { "name running past the directory",
            ArchiveBytes().header().int32(10).int32(25).int32(0).raw("ab").trailer1(14, 1).bytes() },
        { "deep nesting",
            ArchiveBytes().header().raw(nested.bytes()).trailer1(std::int32_t(nested.size()), 70).bytes() },
        { "compressed member with negative size",
            ArchiveBytes().header().raw("x").record(1, 14, 25, 1, "c", -1).trailer1(18, 1).bytes() },
    };
    for (const auto& hostile : cases) {
        SCOPED_TRACE(hostile.what);
        writeFile(file("h.zpk"), hostile.bytes);
        // Built directly, not through openArchive, so that the object is still there to be
        // examined after the failed open.
        FResourceArchive archive(nativePath(file("h.zpk")));
        EXPECT_FALSE(archive.open());
        EXPECT_FALSE(archive.isOpen());
        // Entries read before the bad one must not stay behind as half a tree.
        EXPECT_FALSE(archive.getRoot());
    }
}

TEST_F(FResourceArchiveTest, NestingUpToTheLimitIsRead)
{
    ArchiveBytes nested;
    // Exactly as many folders as the limit allows, one inside the other.
    for (int level = 0; level < FResourceArchive::kMaxDepth; ++level)
        nested.record(1, 9, 0, 0, "d");
    nested.record(1, 10, 25, 1, "f");
    // Every folder is closed again, so the count in the trailer is one opening and one closing
    // record per level plus the file: 2 * kMaxDepth + 1.
    for (int level = 0; level < FResourceArchive::kMaxDepth; ++level)
        nested.record(1, 9, 0, 0, "..");
    auto archive = openBytes(ArchiveBytes()
                                 .header()
                                 .raw("y")
                                 .raw(nested.bytes())
                                 .trailer1(std::int32_t(nested.size()), 2 * FResourceArchive::kMaxDepth + 1)
                                 .bytes());
    ASSERT_TRUE(archive);
    std::u16string path;
    for (int level = 0; level < FResourceArchive::kMaxDepth; ++level)
        path += u"/d";
    // The member is read through its full path, which shows that the deepest level is not just
    // accepted but can be reached.
    auto stream = openMember(*archive, (path + u"/f").c_str());
    ASSERT_TRUE(stream);
    EXPECT_EQ(readAll(*stream), "y");
}

TEST_F(FResourceArchiveTest, ACountEndingInsideAFolderEndsIt)
{
    // Two records of 14 bytes make 28, and no ".." follows. The end of the count closes the open
    // folder, so g still belongs to f.
    auto archive = openBytes(
        ArchiveBytes().header().raw("z").record(1, 9, 0, 0, "f").record(1, 10, 25, 1, "g").trailer1(28, 2).bytes());
    ASSERT_TRUE(archive);
    EXPECT_TRUE(exists(*archive, u"/f/g"));
}

TEST_F(FResourceArchiveTest, StoringPlainClearsTheCompressedFlag)
{
    FResourceArchive archive(nativePath(file("p.zpk")));
    // Mode 0 and no engine: whatever is added gets stored plain.
    ASSERT_TRUE(archive.create(0, nullptr));
    FMemoryStream source;
    fillStream(source, compressibleBytes(5000));
    // The flag is set on purpose although the archive will not compress. If it stayed, a reader
    // would try to inflate plain bytes.
    FResourceEntry entry(FResourceEntry::kFile | FResourceEntry::kCompressed);
    ASSERT_TRUE(archive.addStream(&source, &entry, nullptr));
    EXPECT_FALSE(entry.isCompressed());
    // For a plain member both sizes are the same.
    EXPECT_EQ(entry.getStoredSize(), 5000);
    EXPECT_EQ(entry.getUncompressedSize(), 5000);
}

TEST_F(FResourceArchiveTest, WritingAMemberReportsProgressAndStopsOnCancel)
{
    ASSERT_TRUE(ZLib::ZLibEngine::registerEngine());
    const FUID engineId = ZLib::ZLibEngine::kClassId;
    for (const bool compressed : { true, false }) {
        FResourceArchive archive(nativePath(file("h.zpk")));
        // The engine id is passed in both rounds, so the mode alone decides whether the member is
        // compressed.
        ASSERT_TRUE(archive.create(compressed ? FResourceArchive::kModeCompress : 0, &engineId));
        FMemoryStream source;
        fillStream(source, compressibleBytes(200000));
        FResourceEntry entry;
        auto hook = makeObject<RecordingProgressHook>();
        ASSERT_TRUE(archive.addStream(&source, &entry, hook)) << compressed;
        EXPECT_EQ(entry.isCompressed(), compressed);
        ASSERT_FALSE(hook->positions.empty());
        // Progress counts bytes read from the source, not bytes stored, so it ends at 200000 for
        // the compressed member too.
        EXPECT_EQ(hook->positions.back(), 200000.0) << compressed;

        // The first addStream read the source to its end, so it is set back before the second.
        source.rewind();
        FResourceEntry cancelled;
        // The argument makes the hook cancel at its first report.
        auto cancelling = makeObject<RecordingProgressHook>(1);
        EXPECT_FALSE(archive.addStream(&source, &cancelled, cancelling)) << compressed;
        // One report and no more: writing stops at the cancel instead of running through the rest
        // of the source.
        EXPECT_EQ(cancelling->positions.size(), 1u);
    }
}

TEST_F(FResourceArchiveTest, AShortWriteIsAFailure)
{
    FResourceArchive archive(nativePath(file("s.zpk")));
    ASSERT_TRUE(archive.create(0, nullptr));
    FMemoryStream source;
    fillStream(source, std::string(3000, 'q'));
    LimitedStream destination;
    // Takes 1000 of the 3000 bytes, so the write runs short in the middle of the member.
    destination.limitSizeTo(1000);
    FResourceEntry entry;
    EXPECT_FALSE(archive.writeMember(&source, &destination, &entry, nullptr));
    // The entry holds what really arrived, even though the call failed. The size alone is
    // therefore no sign of success.
    EXPECT_EQ(entry.getStoredSize(), 1000);
    EXPECT_FALSE(archive.writeMember(nullptr, &destination, &entry, nullptr));
}

TEST_F(FResourceArchiveTest, WritingRefusesNamesThatLeaveTheTree)
{
    FResourceArchive archive(nativePath(file("n.zpk")));
    ASSERT_TRUE(archive.create(0, nullptr));
    EXPECT_FALSE(archive.makeNode(member(u"/a/../b")));
    EXPECT_FALSE(archive.makeNode(member(u"/a\\b")));
    auto* entry = archive.makeNode(member(u"/ok"));
    ASSERT_TRUE(entry);
    // Set directly on the node, the name goes past the checks of makeNode, so writeDirectory has
    // to look at names once more before they reach the file.
    entry->setName(u"..");
    EXPECT_FALSE(archive.writeDirectory());
}

TEST_F(FResourceArchiveTest, DeletedAndRenamedMembers)
{
    ASSERT_TRUE(writeArchive(file("d.zpk"), true, { { u"/a.txt", compressibleBytes(3000) }, { u"/b.txt", "bbb" } }));
    auto archive = openArchive(file("d.zpk"));
    ASSERT_TRUE(archive);
    // Removal works on the tree of the open archive; afterwards the path neither exists nor opens.
    EXPECT_TRUE(removeMember(*archive, u"/a.txt"));
    EXPECT_FALSE(exists(*archive, u"/a.txt"));
    EXPECT_FALSE(openMember(*archive, u"/a.txt"));
    EXPECT_FALSE(removeMember(*archive, u"/none"));
    EXPECT_TRUE(renameMember(*archive, u"/b.txt", u"c.txt"));
    // A refused rename must leave the member as it was, which the open under c.txt confirms.
    EXPECT_FALSE(renameMember(*archive, u"/c.txt", u"../c.txt"));
    auto renamed = openMember(*archive, u"/c.txt");
    ASSERT_TRUE(renamed);
    // Only the name changed; the entry still leads to the same bytes.
    EXPECT_EQ(readAll(*renamed), "bbb");
}

TEST_F(FResourceArchiveTest, MemberStreamsOutliveTheArchive)
{
    ASSERT_TRUE(writeArchive(file("o.zpk"), true, { { u"/a", compressibleBytes(4000) }, { u"/b", "plain" } }));
    // Both streams are declared outside the block, so they are still held when the archive has
    // been closed and released.
    IPtr<FStream> compressed;
    IPtr<FStream> plain;
    {
        auto archive = openArchive(file("o.zpk"));
        ASSERT_TRUE(archive);
        compressed = openMember(*archive, u"/a");
        plain = openMember(*archive, u"/b");
        EXPECT_TRUE(archive->close());
    }
    ASSERT_TRUE(compressed && plain);
    // One compressed and one plain member, since the two kinds get their bytes in different ways
    // and neither may lean on the archive any longer.
    EXPECT_EQ(readAll(*compressed), compressibleBytes(4000));
    EXPECT_EQ(readAll(*plain), "plain");
}

TEST_F(FResourceArchiveTest, ArchiveOverACallersStream)
{
    ASSERT_TRUE(writeArchive(file("m.zpk"), false, { { u"/dir/m", "memory" } }));
    // Declared before the archive, so the stream is still alive when the archive over it is
    // destroyed.
    FMemoryStream memory;
    fillStream(memory, readFile(file("m.zpk")));
    FResourceArchive archive(&memory);
    ASSERT_TRUE(archive.open());
    auto stream = openMember(archive, u"/dir/m");
    ASSERT_TRUE(stream);
    EXPECT_EQ(readAll(*stream), "memory");
    String name;
    archive.getArchiveName(name);
    // There is no path behind a caller's stream, so there is no name to give.
    EXPECT_TRUE(name.isEmpty());
    // The result is dropped on purpose; what counts is the state afterwards.
    static_cast<void>(archive.close());
    EXPECT_TRUE(archive.isOpen()); // the caller's stream stays
}

// The directory lies at the end: an archive file cut anywhere never opens with members missing
// or short; what opens reads back whole.
TEST_F(FResourceArchiveTest, NoCutOfAnArchiveFileOpensWithLessData)
{
    // Kept small because the loop below opens the archive once for each byte of the file.
    const std::string text = compressibleBytes(3000);
    for (const bool withEngine : { false, true }) {
        SCOPED_TRACE(withEngine);
        ASSERT_TRUE(writeArchive(file("c.zpk"), withEngine, { { u"/index.html", text }, { u"/js/app.js", "app" } }));
        const std::string whole = readFile(file("c.zpk"));
        // Runs from the empty file up to one byte short of the whole, so the complete archive is
        // never among the cases.
        for (std::size_t length = 0; length < whole.size(); ++length) {
            // A new stream for each length, so no position or content is carried over from the cut
            // before.
            FMemoryStream memory;
            fillStream(memory, whole.substr(0, length));
            FResourceArchive archive(&memory);
            if (!archive.open())
                continue;
            // Only an archive whose directory lies whole in the cut opens: then every member reads.
            auto page = openMember(archive, u"/index.html");
            auto script = openMember(archive, u"/js/app.js");
            // A cut that opens but lacks a member would be silent loss of data, so the message
            // names the length at which it happened.
            EXPECT_TRUE(page && script) << "cut at byte " << length << " of " << whole.size();
            if (page && script) {
                EXPECT_EQ(readAll(*page), text) << length;
                EXPECT_EQ(readAll(*script), "app") << length;
            }
        }
    }
}

TEST_F(FResourceArchiveTest, CloneSharesTreeAndEngine)
{
    ASSERT_TRUE(writeArchive(file("k.zpk"), true, { { u"/k", compressibleBytes(2000) } }));
    auto archive = openArchive(file("k.zpk"));
    ASSERT_TRUE(archive);
    auto copy = archive->clone();
    auto* twin = static_cast<FResourceArchive*>(copy.get());
    // The same pointer, not an equal copy: a node renamed or removed through one archive is
    // changed for the other as well.
    EXPECT_EQ(twin->getRoot(), archive->getRoot());
    EXPECT_EQ(twin->getCompressionEngine(), archive->getCompressionEngine());
    // The twin must be able to read members too, not just show the tree.
    auto stream = openMember(*twin, u"/k");
    ASSERT_TRUE(stream);
    EXPECT_EQ(readAll(*stream), compressibleBytes(2000));
}

} // namespace

namespace {

// Records the name of each entry announced by willWrite. The other two calls have neutral answers,
// because these tests do not depend on them.
class RecordingFilter : public ResourceArchiveFilter {
public:
    bool accept(const char16_t* /*path*/) override { return true; }
    void willWrite(FResourceArchive& /*archive*/, FResourceEntry& entry) override
    {
        written.push_back(String(entry.getNameText()));
    }
    void onError(FResourceArchive& /*archive*/, FResourceEntry& /*entry*/, bool* /*abort*/) override { }

    std::vector<String> written;
};

TEST_F(FResourceArchiveTest, TheFilterHearsOfMembersWrittenIntoTheArchiveOnly)
{
    FResourceArchive archive(nativePath(file("f.zpk")));
    RecordingFilter filter;
    // Set before anything is written, so that no member can go by unheard.
    archive.setFilter(&filter);
    ASSERT_TRUE(archive.create(0, nullptr));
    FMemoryStream source;
    fillStream(source, "data");
    auto* entry = static_cast<FResourceEntry*>(archive.makeNode(member(u"/one")));
    ASSERT_TRUE(archive.addStream(&source, entry, nullptr));
    FMemoryStream elsewhere;
    // The same entry is written to a stream that is not the archive's. The filter must stay silent
    // here, which is why one name is expected after two writes.
    ASSERT_TRUE(archive.writeMember(&source, &elsewhere, entry, nullptr));
    ASSERT_EQ(filter.written.size(), 1u);
    EXPECT_EQ(filter.written[0].compare(ConstString(u"one")), 0);
}

TEST(FResourceEntryTest, RegistryMakesFileEntriesAndClonesCopyEverything)
{
    // Made by class name alone, which works only if the class is registered with the factory.
    auto made = ClassFactory::instance(true)->createByName("FResourceEntry");
    auto* entry = castObject<FResourceEntry>(made);
    ASSERT_TRUE(entry);
    // An entry made this way starts as a file and not with empty flags.
    EXPECT_EQ(entry->getFlags(), FResourceEntry::kFile);
    // The type check answers for names further up the class hierarchy too, not just for the class
    // itself.
    EXPECT_TRUE(entry->isTypeOf("FFileArchiveNode"));
    EXPECT_TRUE(entry->isTypeOf("CmILink"));
    EXPECT_TRUE(castObject<FResourceArchive>(ClassFactory::instance(true)->createByName("FResourceArchive")));

    entry->setName(u"n\u00e4me");
    entry->setFlags(FResourceEntry::kFile | FResourceEntry::kCompressed);
    // Offset, stored size and inflated size are three different numbers, so a clone that mixed
    // them up would be noticed.
    entry->setPlacement(100, 20, 300);
    auto copy = entry->clone();
    const auto* twin = castObject<FResourceEntry>(copy);
    ASSERT_TRUE(twin);
    EXPECT_EQ(twin->getFlags(), entry->getFlags());
    EXPECT_EQ(twin->getOffset(), 100);
    EXPECT_EQ(twin->getStoredSize(), 20);
    EXPECT_EQ(twin->getUncompressedSize(), 300);
    // The hash has to match the copied name, non-ASCII letter included, since it is derived from
    // the name.
    EXPECT_EQ(twin->getNameHash(), FFileArchive::hashName(u"n\u00e4me"));
    // Equality looks at kind and name only, so the sizes and the offset are compared one by one
    // above.
    EXPECT_TRUE(twin->isEqual(entry));
}

} // namespace
