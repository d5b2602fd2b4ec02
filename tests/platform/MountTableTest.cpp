/*
 * Parses mount-table text in the format of Linux's mountinfo, then asks the running system for its
 * mounts, space and devices. The parser is tested on fixed text, where every field is known. The
 * live tests ask only for things a Linux system with /proc mounted is expected to have.
 */
#include "platform/MountTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using Platform::MountedVolume;

TEST(MountTable, ReadsMountPointTypeAndSourceOfEveryLine)
{
    // The first line is the example of the kernel's proc documentation; the others carry no
    // optional fields, several, and escaped blanks.
    const std::string text = "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue\n"
                             "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
                             "90 28 0:50 / /media/My\\040Disk rw shared:7 master:2 - vfat /dev/sdb1 rw\n"
                             "91 28 0:51 / /srv/share rw - nfs4 server:/export rw\n";
    const auto volumes = Platform::parseMountInfo(text);
    ASSERT_EQ(volumes.size(), 4u);
    // Type and source are found by the lone hyphen, since none, one or several optional fields may
    // stand before it. A blank within a path is written as octal 040, which is 32, so the third
    // line's folder reads "My Disk".
    const struct {
        std::string mountPoint, type, source;
    } expected[] = {
        { "/mnt2", "ext3", "/dev/root" },
        { "/proc", "proc", "proc" },
        { "/media/My Disk", "vfat", "/dev/sdb1" },
        { "/srv/share", "nfs4", "server:/export" },
    };
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        EXPECT_EQ(volumes[i].mountPoint, expected[i].mountPoint) << i;
        EXPECT_EQ(volumes[i].fileSystemType, expected[i].type) << i;
        EXPECT_EQ(volumes[i].source, expected[i].source) << i;
    }
}

TEST(MountTable, LeavesOutLinesItCannotRead)
{
    // In order: nothing at all, a line cut short, no hyphen, no source after the type, and a mount
    // point that does not start with a slash.
    const char* const broken[] = {
        "",
        "36 35 98:0 /mnt1",
        "36 35 98:0 / /mnt rw no-separator ext4 /dev/sda1",
        "36 35 98:0 / /mnt rw - ext4",
        "36 35 98:0 / relative rw - ext4 /dev/sda1",
    };
    for (const char* line : broken)
        EXPECT_TRUE(Platform::parseMountInfo(line).empty()) << line;
}

TEST(MountTable, TheRunningSystemHasARootVolumeWithSpace)
{
    const auto volumes = Platform::readMountTable();
    EXPECT_TRUE(
        std::any_of(volumes.begin(), volumes.end(), [](const MountedVolume& v) { return v.mountPoint == "/"; }));
    const auto space = Platform::volumeSpace("/");
    ASSERT_TRUE(space.has_value());
    EXPECT_GT(space->totalBytes, 0u);
    EXPECT_LE(space->freeBytes, space->totalBytes);
    EXPECT_FALSE(Platform::volumeSpace("/no/such/folder/here").has_value());
    EXPECT_EQ(Platform::fileSystemMagic("/proc"), std::optional<std::int64_t>(0x9FA0)) << "procfs's type number";
}

TEST(MountTable, WholeDiskOfANameTheSystemDoesNotKnowIsEmpty)
{
    // Two dots or a slash would lead to another folder if the name were joined to a path, so they
    // must give nothing, just like a disk that does not exist.
    for (const char* name : { "", "..", "a/b", "no-such-disk0" })
        EXPECT_EQ(Platform::wholeDiskOf(name), "") << name;
    EXPECT_FALSE(Platform::isRemovableDevice("proc"));
}

} // namespace
