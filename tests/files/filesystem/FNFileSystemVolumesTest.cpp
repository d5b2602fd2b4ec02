/*
 * Checks how the file system lists, classifies and describes volumes, and how it tells listeners
 * that one came or went. Rules for mount tables are tested on made-up entries through
 * MountedVolumes, while the listing, space and name tests use the machine's real mounts and expect
 * a Linux /proc. MountedArchive adds a fake archive that appears as a volume beside them. The
 * listener tests install a messenger of their own, one that records each post at once and one that
 * queues posts until deliver is called.
 */
#include "files/filesystem/FNFileSystem.h"

#include "files/archives/FArchiveManager.h"
#include "files/filesystem/detail/Messaging.h"
#include "files/filesystem/detail/MountedVolumes.h"
#include "files/paths/FNPath.h"
#include "tests/files/FakeArchiveFileSystem.h"
#include "tests/files/MessagingStandIns.h"
#include "tests/support/TemporaryFolder.h"

#include "core/text/String.h"
#include "objects/CmArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TestSupport::utf8Of;

// Works on a copy because the conversion changes the string in place.
std::string textOf(const String& text)
{
    String copy(text);
    static_cast<void>(copy.convertTo8Bit(CodePage::UTF8));
    return copy.text8();
}

// Null becomes the visible text "(null)", so a missing name can stand in a table of expected texts
// and differs from an empty one.
std::string textOf(const char16_t* text)
{
    return text ? textOf(String(text)) : std::string("(null)");
}

std::vector<std::string> volumeTexts(std::int32_t mask)
{
    CmArray volumes;
    volumes.setOwnership(Ownership::Share);
    nativeFileSystem().getVolumes(volumes, mask);
    std::vector<std::string> texts;
    for (std::int32_t i = 0; i < volumes.count(); ++i)
        texts.push_back(utf8Of(static_cast<FPath&>(*volumes.at(i))));
    return texts;
}

bool holds(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The path starts with the wanted kind and then takes its text; the kind is the caller's claim and
// is not looked up here.
FNPath posixPath(const char* text, std::int16_t kind = FPath::kFile)
{
    FNPath path(kind);
    path.setPosixPath(text);
    return path;
}

// An archive mounted for the test and unmounted after it.
class MountedArchive {
public:
    MountedArchive()
    {
        EXPECT_TRUE(FArchiveManager::instance()->mount(m_archive.get(), String(u"zpk"), String(u"VolumeTest")));
    }
    // Also runs when an ASSERT leaves the test early, so the shared archive manager does not keep
    // the archive for later tests.
    ~MountedArchive() { static_cast<void>(FArchiveManager::instance()->unmountFileSystem(m_archive.get())); }
    MountedArchive(const MountedArchive&) = delete;
    MountedArchive& operator=(const MountedArchive&) = delete;

private:
    IPtr<TestSupport::FakeArchiveFileSystem> m_archive
        = adopt(new TestSupport::FakeArchiveFileSystem({ { u"/a.txt", "a" } }));
};

TEST(MountedVolumes, KindsFollowTheFileSystemTypeAndWhereItIsMounted)
{
    // Each volume is given as mount point, file system type and source. The disk names do not
    // exist, so the kind cannot come from real hardware: vfat below /media is removable because of
    // where it is mounted. An overlay mounted at "/" still counts as a hard disk, although its
    // source is no device.
    const struct {
        Platform::MountedVolume volume;
        std::int32_t kind;
    } cases[] = {
        { { "/proc", "proc", "proc" }, FNFileSystem::kVolumeHidden },
        { { "/sys/fs/cgroup", "cgroup2", "cgroup2" }, FNFileSystem::kVolumeHidden },
        { { "/dev/shm", "tmpfs", "tmpfs" }, FNFileSystem::kVolumeHidden },
        { { "/srv/share", "nfs4", "server:/export" }, FNFileSystem::kVolumeNetwork },
        { { "/mnt/smb", "cifs", "//server/share" }, FNFileSystem::kVolumeNetwork },
        { { "/media/user/USB STICK", "vfat", "/dev/no-such-disk1" }, FNFileSystem::kVolumeRemovable },
        { { "/run/media/user/CARD", "exfat", "/dev/no-such-disk2" }, FNFileSystem::kVolumeRemovable },
        { { "/", "ext4", "/dev/no-such-disk3" }, FNFileSystem::kVolumeHardDisk },
        { { "/", "overlay", "overlay" }, FNFileSystem::kVolumeHardDisk },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(Files::detail::MountedVolumes::kindOf(entry.volume), entry.kind) << entry.volume.mountPoint;
}

TEST(MountedVolumes, ThePathBelongsToTheLongestVisibleMountPointAboveIt)
{
    // Order matters: the later entry for /data hides the earlier one, so /data belongs to
    // /dev/sdc1.
    const std::vector<Platform::MountedVolume> mounts = {
        { "/", "ext4", "/dev/sda1" },
        { "/data", "ext4", "/dev/sdb1" },
        { "/data", "xfs", "/dev/sdc1" }, // covers the earlier mount on /data
        { "/database", "ext4", "/dev/sdd1" },
    };
    const struct {
        const char* path;
        const char* source;
    } cases[] = {
        { "/", "/dev/sda1" },
        { "/etc/hosts", "/dev/sda1" },
        { "/data", "/dev/sdc1" },
        { "/data/x/y", "/dev/sdc1" },
        { "/datab", "/dev/sda1" },
        { "/database/t", "/dev/sdd1" },
    };
    for (const auto& entry : cases) {
        const auto volume = Files::detail::MountedVolumes::holding(mounts, entry.path);
        ASSERT_TRUE(volume.has_value()) << entry.path;
        EXPECT_EQ(volume->source, entry.source) << entry.path;
    }
    // Four mounts are given and three are visible, as the covered one on /data drops out.
    EXPECT_EQ(Files::detail::MountedVolumes::visible(mounts).size(), 3u);
}

TEST(FNFileSystemVolumes, ListsVolumesByTheirKinds)
{
    MountedArchive archive;
    // The lists are taken while the archive is mounted, so that it can be looked for in each of
    // them.
    const std::vector<std::string> disks = volumeTexts(FNFileSystem::kVolumeHardDisk);
    const std::vector<std::string> hidden = volumeTexts(FNFileSystem::kHiddenVolumesOnly);
    const std::vector<std::string> all = volumeTexts(FNFileSystem::kAllVolumeKinds);
    const std::vector<std::string> archives = volumeTexts(FNFileSystem::kVolumeArchive);

    EXPECT_TRUE(holds(disks, "/"));
    EXPECT_FALSE(holds(disks, "/proc")) << "pseudo file systems only with the flag that asks for them";
    EXPECT_TRUE(holds(hidden, "/proc"));
    EXPECT_FALSE(holds(hidden, "/"));
    EXPECT_TRUE(holds(all, "/"));
    // Hidden volumes are left out even when every kind is asked for; they have a flag of their
    // own.
    EXPECT_FALSE(holds(all, "/proc"));
    // all_of is true for an empty list, so this check keeps the next one from passing without an
    // archive.
    ASSERT_FALSE(archives.empty());
    EXPECT_TRUE(std::all_of(archives.begin(), archives.end(), [](const std::string& text) {
        return text.starts_with("zpk:") || text.starts_with("pxasound:") || text.starts_with("tonecradle:")
            || text.starts_with("archive:");
    })) << "the archive mask lists archives only";
    const auto isTestArchive = [](const std::string& text) { return text.starts_with("zpk://VolumeTest"); };
    EXPECT_TRUE(std::any_of(archives.begin(), archives.end(), isTestArchive));
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), isTestArchive));
    EXPECT_FALSE(std::any_of(disks.begin(), disks.end(), isTestArchive));
    EXPECT_TRUE(volumeTexts(FNFileSystem::kVolumeOpticalDisc).empty());
}

TEST(FNFileSystemVolumes, KindRootSpaceAndNameOfTheVolumeHoldingAPath)
{
    MountedArchive archive;
    // The archive belongs to the folder text and the file name is separate; the volume is found
    // from the two together.
    FPath inArchive(u"a.txt", u"zpk://VolumeTest/", FPath::kFile);
    EXPECT_EQ(nativeFileSystem().getVolumeKind(&inArchive), FNFileSystem::kVolumeArchive);
    FNPath status = posixPath("/proc/self/status");
    EXPECT_EQ(nativeFileSystem().getVolumeKind(&status), FNFileSystem::kVolumeHidden);
    FNPath root = posixPath("/", FPath::kFolder);
    EXPECT_EQ(nativeFileSystem().getVolumeKind(&root), FNFileSystem::kVolumeHardDisk);

    IPtr<FNPath> procRoot = nativeFileSystem().getVolumeRoot(&status);
    ASSERT_TRUE(procRoot);
    EXPECT_EQ(procRoot->getPosixText(), "/proc");
    EXPECT_TRUE(procRoot->isFolder());
    // The item does not exist but its folder does, and that decides the volume. For the path named
    // nowhere the folder is missing as well, so there is no root.
    FNPath missingInProc = posixPath("/proc/no-such-item");
    procRoot = nativeFileSystem().getVolumeRoot(&missingInProc);
    ASSERT_TRUE(procRoot) << "a missing item's folder decides";
    EXPECT_EQ(procRoot->getPosixText(), "/proc");
    FNPath nowhere = posixPath("/no/such/folder/item");
    EXPECT_FALSE(nativeFileSystem().getVolumeRoot(&nowhere));

    String name;
    EXPECT_TRUE(nativeFileSystem().getVolumeName(&status, name));
    EXPECT_EQ(textOf(name), "proc");
    EXPECT_TRUE(nativeFileSystem().getVolumeName(&inArchive, name));
    // The name of an archive volume has its mount name in capitals while the scheme keeps its
    // case.
    EXPECT_EQ(textOf(name), "zpk://VOLUMETEST");
}

TEST(FNFileSystemVolumes, SpaceOfADiskAnArchiveAndNothing)
{
    MountedArchive archive;
    // Both start at 1, so the zeros expected for the archive prove that the call wrote them.
    std::uint64_t freeBytes = 1;
    std::uint64_t totalBytes = 1;
    FPath inArchive(u"a.txt", u"zpk://VolumeTest/", FPath::kFile);
    EXPECT_TRUE(nativeFileSystem().getVolumeSpace(&inArchive, freeBytes, &totalBytes));
    EXPECT_EQ(freeBytes, 0u);
    EXPECT_EQ(totalBytes, 0u);

    TestSupport::TemporaryFolder folder;
    // The file is not there yet; the space is that of its existing folder, which lets a caller ask
    // before creating it.
    FNPath notYetMade = posixPath((folder.path().string() + "/new.bin").c_str());
    EXPECT_TRUE(nativeFileSystem().getVolumeSpace(&notYetMade, freeBytes, &totalBytes));
    EXPECT_GT(totalBytes, 0u);
    EXPECT_LE(freeBytes, totalBytes);
    // The total is optional and may be null.
    EXPECT_TRUE(nativeFileSystem().getVolumeSpace(&notYetMade, freeBytes, nullptr));

    FNPath nowhere = posixPath("/no/such/folder/item");
    EXPECT_FALSE(nativeFileSystem().getVolumeSpace(&nowhere, freeBytes, &totalBytes));
    // A failure still writes both results, 0x7FFFFFFF free and 0 in total, so callers have to look
    // at the return value.
    EXPECT_EQ(freeBytes, 0x7FFFFFFFu);
    EXPECT_EQ(totalBytes, 0u);
    EXPECT_EQ(nativeFileSystem().getVolumeFileSystemID(&nowhere), 0);
    FNPath proc = posixPath("/proc", FPath::kFolder);
    EXPECT_EQ(nativeFileSystem().getVolumeFileSystemID(&proc), 0x9FA0) << "procfs's type number";
    EXPECT_FALSE(nativeFileSystem().lacksLargeFileSupport(&proc));
    // When no volume can be found the answer is true, the cautious one: large files are taken to
    // be unsupported.
    EXPECT_TRUE(nativeFileSystem().lacksLargeFileSupport(&nowhere));
}

TEST(FNFileSystemVolumes, KindNames)
{
    // Only four kinds have a name. Hidden, archive and unlisted values such as 16 give null, seen
    // here as "(null)".
    const struct {
        std::int32_t kind;
        const char* name;
    } cases[] = {
        { FNFileSystem::kVolumeHardDisk, "Harddisk" },
        { FNFileSystem::kVolumeRemovable, "Removable Drive" },
        { FNFileSystem::kVolumeOpticalDisc, "Compact Disc" },
        { FNFileSystem::kVolumeNetwork, "Network Drive" },
        { FNFileSystem::kVolumeHidden, "(null)" },
        { 16, "(null)" },
        { FNFileSystem::kVolumeArchive, "(null)" },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(textOf(FNFileSystem::getVolumeKindName(entry.kind)), entry.name) << entry.kind;
}

TEST(FNFileSystemVolumes, WholeDiskNamesStopAfterTheFirstRunOfDigits)
{
    // The text is kept up to the end of its first run of digits: "disk12s3" keeps "disk12" and
    // drops "s3". Text without digits stays whole, and a text that starts with digits keeps just
    // those.
    const struct {
        const char16_t* text;
        const char* whole;
    } cases[] = {
        { u"disk2s1", "disk2" },
        { u"disk12s3", "disk12" },
        { u"/dev/disk2", "/dev/disk2" },
        { u"", "" },
        { u"disk", "disk" },
        { u"7s1", "7" },
    };
    for (const auto& entry : cases) {
        // Starts with other content, so the empty case shows that the result is overwritten and
        // not merely left alone.
        String whole(u"old");
        EXPECT_TRUE(FNFileSystem::wholeDiskName(ConstString(entry.text), whole));
        EXPECT_EQ(textOf(whole), entry.whole) << textOf(entry.text);
    }
    String kept(u"kept");
    FNPath proc = posixPath("/proc", FPath::kFolder);
    // Unlike the text function above, the lookup by path can fail, and then the caller's string
    // stays unchanged.
    EXPECT_FALSE(nativeFileSystem().getWholeDiskName(&proc, kept)) << "proc lies on no disk";
    EXPECT_FALSE(nativeFileSystem().getBsdDiskName(&proc, kept));
    EXPECT_EQ(textOf(kept), "kept");
}

TEST(FNFileSystemVolumes, RootTextsAbsolutePathsAndBrowsableOnes)
{
    // An archive root counts with or without its final slash, while an empty text is no root.
    const struct {
        const char16_t* text;
        bool root;
    } cases[] = {
        { u"/", true },
        { u"/a", false },
        { u"", false },
        { u"zpk://VolumeTest/", true },
        { u"zpk://VolumeTest", true },
        { u"zpk://VolumeTest/a.txt", false },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(nativeFileSystem().isRootText(entry.text), entry.root) << textOf(entry.text);
    // The cast gives the null a definite type for the call.
    EXPECT_FALSE(nativeFileSystem().isRootText(static_cast<const char16_t*>(nullptr)));

    EXPECT_TRUE(nativeFileSystem().isAbsolute(FPath(u"a.txt", u"zpk://VolumeTest/", FPath::kFile)));
    EXPECT_TRUE(nativeFileSystem().isAbsolute(posixPath("/a/b")));
    // A folder text that starts with neither a slash nor a scheme is relative, and so is an empty
    // path.
    EXPECT_FALSE(nativeFileSystem().isAbsolute(FPath(u"b", u"a/", FPath::kFile)));
    EXPECT_FALSE(nativeFileSystem().isAbsolute(FPath()));

    // Both paths share the same folder text, so the file name alone makes the difference. A null
    // path counts as browsable.
    FPath media(u"clip.mxf", u"vfs:///x/y.zip//", FPath::kFile);
    FPath text(u"clip.txt", u"vfs:///x/y.zip//", FPath::kFile);
    EXPECT_FALSE(FNFileSystem::isBrowsable(&media));
    EXPECT_TRUE(FNFileSystem::isBrowsable(&text));
    EXPECT_TRUE(FNFileSystem::isBrowsable(nullptr));
}

// A volume listener: the messages are what it is told; it notes the IDs of those delivered.
class VolumeListener : public CmObject {
public:
    // A clone starts with an empty list and does not take over the messages already noted.
    IPtr<CmObject> clone() const override { return makeObject<VolumeListener>(); }
    bool handleMessage(IMessage2& message) override
    {
        delivered.emplace_back(message.getMessageID());
        return true;
    }
    std::vector<std::string> delivered;
};

// What was seen at the moment of posting. The pointers are plain ones and are compared by
// identity, so the objects behind them have to outlive the checks.
struct PostedVolumeEvent {
    CmObject* target;
    IMessage2* message;
    std::string id;
    FUnknown* root;
};

TEST(FNFileSystemVolumes, EveryVolumeListenerGetsAMessageOfItsOwn)
{
    std::vector<PostedVolumeEvent> posted;
    // Holds on to the messages. If the first were freed after posting, the second could get the
    // same address and the test for separate messages would fail by chance.
    std::vector<IPtr<IMessage2>> kept;
    TestSupport::RecordingMessenger messenger([&](CmObject* target, IMessage2& message) {
        posted.push_back(
            { target, &message, message.getMessageID(), message.getUnknown(FNFileSystem::kRootPathAttribute) });
        kept.emplace_back(&message);
    });
    // Puts the recording messenger in place before anything is posted. It is declared after the
    // messenger and so goes away before it.
    TestSupport::MessagingScope messaging(messenger);
    auto fileSystem = makeObject<FNFileSystem>();
    auto first = makeObject<VolumeListener>();
    auto second = makeObject<VolumeListener>();
    EXPECT_TRUE(fileSystem->addVolumeListener(first.get()));
    EXPECT_TRUE(fileSystem->addVolumeListener(second.get()));
    auto root = makeObject<FNPath>(u"/media/user/STICK", FPath::kFolder);

    EXPECT_TRUE(fileSystem->postVolumeEvent(FNFileSystem::kVolumeMounted, root.get()));
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].target, first.get());
    EXPECT_EQ(posted[1].target, second.get());
    EXPECT_NE(posted[0].message, posted[1].message) << "a message each";
    for (const PostedVolumeEvent& event : posted) {
        EXPECT_EQ(event.id, "VolMount");
        // The message hands over the very root object that was posted, not a copy of it.
        EXPECT_EQ(castObject<FNPath>(event.root), root.get());
    }

    // The event name has to match exactly: a longer name, other case, an empty text and an unknown
    // event are all refused, and so is null.
    for (const char* refused : { "VolMounted", "volmount", "", "VolEject" })
        EXPECT_FALSE(fileSystem->postVolumeEvent(refused, root.get())) << refused;
    EXPECT_FALSE(fileSystem->postVolumeEvent(nullptr, root.get()));
    EXPECT_EQ(posted.size(), 2u) << "nothing is posted for a refused event";

    EXPECT_TRUE(fileSystem->removeVolumeListener(first.get()));
    // The second removal finds nothing and says so.
    EXPECT_FALSE(fileSystem->removeVolumeListener(first.get()));
    // A null root is accepted; the message is still posted and its root attribute then reads as
    // null.
    EXPECT_TRUE(fileSystem->postVolumeEvent(FNFileSystem::kVolumeUnmounted, nullptr));
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[2].target, second.get());
    EXPECT_EQ(posted[2].id, "VolUnmount");
    EXPECT_EQ(posted[2].root, nullptr);
}

// A listener that removes itself may go at once: its events still waiting in the queue are
// cancelled with it, and only those (others' messages to it are not the file system's to cancel).
TEST(FNFileSystemVolumes, RemovingAListenerCancelsItsQueuedEvents)
{
    // Messages wait here until deliver is called, which leaves time to remove a listener while its
    // events are pending.
    TestSupport::QueuingMessenger messenger;
    TestSupport::MessagingScope messaging(messenger);
    auto fileSystem = makeObject<FNFileSystem>();
    auto leaving = makeObject<VolumeListener>();
    auto staying = makeObject<VolumeListener>();
    ASSERT_TRUE(fileSystem->addVolumeListener(leaving.get()));
    ASSERT_TRUE(fileSystem->addVolumeListener(staying.get()));
    auto root = makeObject<FNPath>(u"/media/user/STICK", FPath::kFolder);
    ASSERT_TRUE(fileSystem->postVolumeEvent(FNFileSystem::kVolumeMounted, root.get()));
    ASSERT_TRUE(fileSystem->postVolumeEvent(FNFileSystem::kVolumeUnmounted, root.get()));
    IPtr<IMessage2> other = Files::detail::Messaging::newMessage("SomethingElse");
    ASSERT_TRUE(other);
    // Handed over with take, so the messenger now holds this message. Five are waiting: two volume
    // events for each listener and this one.
    messenger.post(leaving.get(), other.take());

    EXPECT_TRUE(fileSystem->removeVolumeListener(leaving.get()));
    // Removing the listener cancels its two volume events, so three of the five remain:
    // SomethingElse for the one that left and both events for the one that stayed.
    EXPECT_EQ(messenger.deliver(), 3u);
    EXPECT_EQ(leaving->delivered, std::vector<std::string> { "SomethingElse" });
    EXPECT_EQ(staying->delivered, (std::vector<std::string> { "VolMount", "VolUnmount" }));
}

} // namespace
