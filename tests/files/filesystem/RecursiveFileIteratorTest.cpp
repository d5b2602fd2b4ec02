/*
 * Checks which folders a walk starts from when it is given several folders or a mask of volume
 * kinds. The walks run over the real disk, so the second test relies on the machine having a hard
 * disk volume at / and no optical disc.
 */
#include "files/filesystem/RecursiveFileIterator.h"

#include "files/filesystem/FNFileSystem.h"
#include "tests/files/NativeFolderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using RecursiveFileIteratorStarts = TestSupport::NativeFolderTest;

TEST_F(RecursiveFileIteratorStarts, AStartFolderInsideAnotherIsWalkedOnceAsItsOwn)
{
    // As a volume mounted inside another is.
    std::filesystem::create_directories(at("outer/inner"));
    std::ofstream(at("outer/a")) << "a";
    std::ofstream(at("outer/inner/b")) << "b";
    FNPath outer = pathTo("outer", FPath::kFolder);
    FNPath inner = pathTo("outer/inner", FPath::kFolder);
    // The iterator gets pointers to local paths, which outlive it here.
    RecursiveFileIterator walk(std::vector<const FPath*> { &outer, &inner });
    std::vector<std::string> seen;
    while (FPath* entry = walk.next())
        seen.push_back(static_cast<FNPath*>(entry)->getPosixText().substr(root.size() + 1));
    std::sort(seen.begin(), seen.end());
    // Nothing removes duplicates before this comparison, so b being reached from both start
    // folders would fail it.
    EXPECT_EQ(seen, (std::vector<std::string> { "outer/a", "outer/inner/b" }));
}

TEST_F(RecursiveFileIteratorStarts, AVolumeMaskStartsFromTheVolumesOfThoseKinds)
{
    RecursiveFileIterator none(FNFileSystem::kVolumeOpticalDisc);
    EXPECT_EQ(none.next(), nullptr) << "no volume is of that kind";

    RecursiveFileIterator disks(FNFileSystem::kVolumeHardDisk);
    FPath* first = disks.next();
    // Stops the test before a null entry is dereferenced below.
    ASSERT_TRUE(first);
    EXPECT_EQ(String(first->getFolder()).text8(), std::string("/")) << "the root volume comes first";

    RecursiveFileIterator later(FNFileSystem::kVolumeOpticalDisc);
    later.addVolumes(FNFileSystem::kVolumeHardDisk);
    EXPECT_EQ(later.next(), nullptr) << "added volumes count from the next reset";
    later.reset();
    EXPECT_TRUE(later.next());
}

} // namespace
