/*
 * Checks that getModulePath yields the absolute path of the running test program as wide text.
 */
#include "core/system/ModulePath.h"

#include "core/text/String.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(ModulePath, NamesTheFileThatHoldsTheCode)
{
    // The core is linked into this test program.
    String path;
    ASSERT_TRUE(getModulePath(path));
    ASSERT_TRUE(path.isWide());
    // The conversion works in place, so it is done on a copy.
    String utf8(path);
    ASSERT_TRUE(utf8.convertTo8Bit(CodePage::UTF8));
    const std::filesystem::path file(utf8.text8());
    EXPECT_TRUE(file.is_absolute());
    EXPECT_EQ(file.filename(), "core_tests");
    // equivalent compares the files themselves, so the link and the real path match.
    EXPECT_TRUE(std::filesystem::equivalent(file, "/proc/self/exe"));
}
