#include "files/filesystem/FFileSystemAdapter.h"
#include "files/archives/FArchiveManager.h"
#include "files/filesystem/FFileIterator.h"
#include "files/filesystem/FNFileSystem.h"
#include "files/paths/FNPath.h"
#include "files/streams/FMemoryStream.h"

#include "services/components/FComponentRegistry.h"

#include "tests/files/FakeArchiveFileSystem.h"
#include "tests/files/FakeVfsComponent.h"
#include "tests/files/NativeFolderFixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using TestSupport::FakeVfsArchive;
using TestSupport::FakeVfsComponent;
using TestSupport::readAll;
using TestSupport::utf8Of;
using TestSupport::VfsComponentScript;

class FFileSystemAdapterTest : public ::testing::Test {
protected:
    // Builds a new adapter over the shared script on every call, so a changed script applies to
    // the next adapter made.
    IPtr<FFileSystemAdapter> makeAdapter(bool writable)
    {
        auto component = makeObject<FakeVfsComponent>(script);
        auto archive = makeObject<FakeVfsArchive>(script);
        // The local pointers let go of the component and archive on return, so the adapter lives
        // on references of its own.
        return makeObject<FFileSystemAdapter>(
            *archive, *static_cast<IVfsPlugin*>(component.get()), *archiveFile, writable);
    }

    // Declared first and so destroyed last of the members; the fakes keep using it while they
    // exist.
    VfsComponentScript script;
    IPtr<FMemoryStream> archiveFile = makeObject<FMemoryStream>();
    FPath member { u"/docs/a.txt", FPath::kFile };
};

TEST_F(FFileSystemAdapterTest, CapabilitiesComeFromTheComponentAndTheWritePermission)
{
    struct Case {
        std::set<std::string> offered;
        bool writable;
        std::int32_t expected;
    };
    // Bit 1 is reading, 2 writing and 4 iterating. Without write permission 7 becomes 5, whatever
    // the component offers.
    const Case cases[] = {
        { { "CanRead", "CanWrite", "CanIterate" }, true, 0x07 },
        { { "CanRead", "CanWrite", "CanIterate" }, false, 0x05 },
        { { "CanRead" }, true, 0x01 },
        { { "CanWrite" }, true, 0x02 },
        { {}, true, 0x00 },
    };
    for (const Case& c : cases) {
        script.capabilities = c.offered;
        EXPECT_EQ(makeAdapter(c.writable)->getCapabilities(), c.expected);
    }
}

TEST_F(FFileSystemAdapterTest, AnAdapterOpenedReadOnlyRefusesEveryChange)
{
    IPtr<FFileSystemAdapter> adapter = makeAdapter(false);
    FPath other(u"/docs/b.txt", FPath::kFile);
    EXPECT_EQ(adapter->createStream(&member, FFileSystem::kModeCreate, nullptr), nullptr);
    EXPECT_EQ(adapter->openStream(&member, FFileSystem::kModeReadWrite, nullptr), nullptr);
    EXPECT_FALSE(adapter->deleteFile(&member));
    EXPECT_FALSE(adapter->renameFile(&member, u"c.txt"));
    EXPECT_FALSE(adapter->moveFile(&member, &other, false));
    EXPECT_FALSE(adapter->createFolder(&other));
    EXPECT_EQ(script.archiveCalls, 0) << "refused without asking the component";

    // The same kinds of change succeed on a writable adapter, so the refusals above come from the
    // permission and not from the script.
    IPtr<FFileSystemAdapter> writable = makeAdapter(true);
    EXPECT_TRUE(writable->deleteFile(&member));
    EXPECT_TRUE(writable->createFolder(&other));
    FStream* created = writable->createStream(&member, FFileSystem::kModeCreate, nullptr);
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(writable->closeStream(created));
}

TEST_F(FFileSystemAdapterTest, SizesAndExistence)
{
    script.members[u"/docs/a.txt"] = "twelve bytes";
    EXPECT_EQ(makeAdapter(false)->getFileSize(&member), 12);
    EXPECT_TRUE(makeAdapter(false)->fileExists(&member));
    FPath missing(u"/none", FPath::kFile);
    // A failing component gives 0, while a missing read capability gives -1 below. Callers that
    // need to know whether a file is there should ask fileExists, which is false in both cases.
    EXPECT_EQ(makeAdapter(false)->getFileSize(&missing), 0) << "the component fails";
    EXPECT_FALSE(makeAdapter(false)->fileExists(&missing));
    script.capabilities = { "CanIterate" };
    EXPECT_EQ(makeAdapter(false)->getFileSize(&member), -1) << "not readable";
    EXPECT_FALSE(makeAdapter(false)->fileExists(&member));
}

TEST_F(FFileSystemAdapterTest, StreamsCountOnTheAdapterAndHoldIt)
{
    script.members[u"/docs/a.txt"] = "member bytes";
    IPtr<FFileSystemAdapter> adapter = makeAdapter(false);
    FStream* first = adapter->openStream(&member, FFileSystem::kModeReadBit | FFileSystem::kModeDirect, nullptr);
    FStream* second = adapter->openStream(&member, FFileSystem::kModeRead, nullptr);
    ASSERT_TRUE(first && second);
    // The direct flag lies above the low four bits and is dropped, leaving 1 for the first stream;
    // plain read mode passes as 5.
    EXPECT_EQ(script.openModes, (std::vector<std::int32_t> { 0x01, 0x05 })) << "only the low four mode bits";
    EXPECT_EQ(adapter->getOpenStreamCount(), 2);
    EXPECT_TRUE(adapter->closeStream(first));
    EXPECT_EQ(adapter->getOpenStreamCount(), 1);

    // A plain pointer without a reference: once the test's own is dropped, the open stream alone
    // keeps the adapter alive.
    FRemovableFileSystem* held = adapter.get();
    adapter = nullptr;
    EXPECT_EQ(second->seek(7, 0), 7);
    EXPECT_EQ(second->tell(), 7);
    // Offset 7 is just past the word member and its space, so the rest reads as bytes.
    EXPECT_EQ(readAll(*second), "bytes");
    second->rewind();
    EXPECT_EQ(readAll(*second), "member bytes");
    // The position is 12 after the read above, so counting from there would give 15; 3 shows that
    // the start was used.
    EXPECT_EQ(second->seek(3, 9), 3) << "an unknown mode counts from the start";
    std::int64_t size = 0;
    IPtr<ISizeableStream> sizeable = queryAs<ISizeableStream>(static_cast<FObject*>(second));
    ASSERT_TRUE(sizeable) << "queries the proxy cannot answer go to the component's stream";
    EXPECT_EQ(sizeable->getStreamSize(&size), kResultOk);
    EXPECT_EQ(size, 12);
    EXPECT_EQ(held->getOpenStreamCount(), 1);
    // Drops the last hold on the adapter as well, so held must not be used after this.
    second->release();
}

TEST_F(FFileSystemAdapterTest, IteratorAnswersTheFirstItemRightAfterRewind)
{
    script.members = { { u"/a.txt", "a" }, { u"/b.txt", "b" } };
    FPath folder(u"/", FPath::kFolder);
    // The adapter is a temporary that the test lets go at the end of this statement, so the
    // iterator must keep what it needs to go on.
    IPtr<FFileIterator> walk = makeAdapter(false)->createIterator(&folder, false);
    ASSERT_TRUE(walk);
    // A new iterator stands before the first item, unlike a rewound one, which answers the first
    // item at once.
    EXPECT_EQ(walk->current(), nullptr);
    ASSERT_NE(walk->next(), nullptr);
    EXPECT_EQ(utf8Of(*walk->current()), "/a.txt");
    ASSERT_NE(walk->next(), nullptr);
    EXPECT_EQ(walk->next(), nullptr);
    EXPECT_EQ(walk->current(), nullptr);
    walk->rewind();
    ASSERT_NE(walk->current(), nullptr);
    EXPECT_EQ(utf8Of(*walk->current()), "/a.txt");

    // Without the iterate capability there is no iterator at all, not an empty one.
    script.capabilities = { "CanRead" };
    EXPECT_FALSE(makeAdapter(false)->createIterator(&folder, false));
}

TEST_F(FFileSystemAdapterTest, UnmountTerminatesTheComponent)
{
    IPtr<FFileSystemAdapter> adapter = makeAdapter(false);
    adapter->unmount();
    EXPECT_EQ(script.terminations, 1);
    EXPECT_TRUE(adapter->isRemovable(&member));
    EXPECT_EQ(adapter->getStreamFileSize(nullptr), -1);
}

// The component the registry offers for "fkar" archive files.
VfsComponentScript registeredScript;
constexpr FUID kRegisteredClassId { 0x7A11E5D0, 0x3B6C4F8E, 0x9D2A1C47, 0x5E8B0F13 };

// The registry takes a plain function, which cannot carry a script along; that is why the script
// is a global. The cast through FObject settles which base is handed out.
FUnknown* createRegisteredComponent(FUnknown*, FComponentDescription*)
{
    return static_cast<FObject*>(new FakeVfsComponent(registeredScript));
}

class VfsUrlTest : public TestSupport::NativeFolderTest {
protected:
    void SetUp() override
    {
        NativeFolderTest::SetUp();
        // Runs before every test in this group, so registering the same class id again must
        // succeed too.
        ASSERT_TRUE(globalComponentRegistry()->registerComponent(FArchiveManager::kComponentCategory,
            "Fake Archive Reader", 1, &createRegisteredComponent, &kRegisteredClassId));
        // Clears the counters and results left by the test before.
        registeredScript = VfsComponentScript {};
        registeredScript.members[u"/docs/readme.txt"] = "read me";
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // anything opens the file.
        std::ofstream(at("box.fkar")) << "archive bytes";
        std::ofstream(at("box.other")) << "archive bytes";
    }
    void TearDown() override
    {
        // Unmounts before the base fixture is taken down; otherwise an archive would stay mounted
        // into the next test.
        FArchiveManager::instance()->purge();
        NativeFolderTest::TearDown();
    }
    FNPath urlTo(const std::string& archive, const char16_t* inside)
    {
        String text(u"vfs://");
        text.append(at(archive).c_str());
        text.append(u"/");
        text.append(inside);
        return FNPath(text.text16(), FPath::kFile);
    }
};

TEST_F(VfsUrlTest, AnArchiveFileOpensThroughItsComponentOnFirstUse)
{
    FNPath readme = urlTo("box.fkar", u"/docs/readme.txt");
    EXPECT_TRUE(fileSystem.fileExists(&readme));
    EXPECT_EQ(fileSystem.getFileSize(&readme), 7);
    FStream* stream = fileSystem.openStream(&readme, FFileSystem::kModeRead, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(readAll(*stream), "read me");
    EXPECT_EQ(fileSystem.getStreamFileSize(stream), 7);
    EXPECT_TRUE(fileSystem.closeStream(stream));
    // Existence, size and opening each went through the path, yet the component was initialized a
    // single time.
    EXPECT_EQ(registeredScript.initializations, 1) << "mounted once, then found in the table";
    EXPECT_TRUE(FArchiveManager::instance()->hasKey(String(at("box.fkar").c_str())));

    FArchiveManager::instance()->purge();
    EXPECT_EQ(registeredScript.terminations, 1);
    EXPECT_FALSE(FArchiveManager::instance()->hasKey(String(at("box.fkar").c_str())));
}

TEST_F(VfsUrlTest, NoMatchingOrWorkingComponentMountsNothing)
{
    // Holds the same bytes as box.fkar, so the name alone makes the difference.
    FNPath other = urlTo("box.other", u"/docs/readme.txt");
    EXPECT_FALSE(fileSystem.fileExists(&other));
    EXPECT_FALSE(FArchiveManager::instance()->hasKey(String(at("box.other").c_str())));

    registeredScript.initializeResult = kResultFalse;
    FNPath refused = urlTo("box.fkar", u"/docs/readme.txt");
    EXPECT_FALSE(fileSystem.fileExists(&refused));
    // A component that fails to initialize must not leave an entry behind, or later lookups would
    // find a dead mount.
    EXPECT_FALSE(FArchiveManager::instance()->hasKey(String(at("box.fkar").c_str())));

    // Working again, so the last failure can only come from the archive file that does not exist.
    registeredScript.initializeResult = kResultOk;
    FNPath missingFile = urlTo("none.fkar", u"/docs/readme.txt");
    EXPECT_FALSE(fileSystem.fileExists(&missingFile));
}

} // namespace
