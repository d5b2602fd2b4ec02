/*
 * Compares the system's name, host name and version with what the kernel publishes under /proc,
 * and checks separately how a release text is split into numbers. The parser is tested on fixed
 * texts first, because the live test uses it to read the kernel's record.
 */
#include "platform/SystemInformation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace Platform;

namespace {

// The kernel's own record of a fact, read apart from the calls under test.
std::string kernelRecord(const char* name)
{
    std::ifstream file(std::string("/proc/sys/kernel/") + name);
    std::string line;
    // Drops the line's newline, which the values under test do not have. If the file cannot be
    // opened, the result is an empty text.
    std::getline(file, line);
    return line;
}

} // namespace

TEST(SystemInformation, ReleaseTextGivesItsLeadingNumbers)
{
    struct Case {
        const char* release;
        std::int32_t major, minor, bugFix;
    };
    // Parts that are missing count as 0, a fourth number is ignored, and reading stops at the
    // first thing that is not a number: "6.1.0-18-amd64" gives 6, 1, 0.
    const Case cases[] = {
        { "6.1.0-18-amd64", 6, 1, 0 }, { "4.19.260", 4, 19, 260 }, { "5.10", 5, 10, 0 }, { "3.2.1.9", 3, 2, 1 },
        { "2.6.", 2, 6, 0 }, { "7", 7, 0, 0 }, { "", 0, 0, 0 }, { "rolling", 0, 0, 0 },
        { "1.99999999999.3", 1, 0, 0 }, // too large: it and what follows are 0
    };
    for (const Case& c : cases) {
        const SystemVersion version = parseSystemRelease(c.release);
        EXPECT_EQ(version.major, c.major) << c.release;
        EXPECT_EQ(version.minor, c.minor) << c.release;
        EXPECT_EQ(version.bugFix, c.bugFix) << c.release;
    }
}

TEST(SystemInformation, NamesAreWhatTheKernelRecords)
{
    EXPECT_EQ(systemName(), kernelRecord("ostype"));
    EXPECT_EQ(hostName(), kernelRecord("hostname"));
    const SystemVersion expected = parseSystemRelease(kernelRecord("osrelease"));
    const SystemVersion version = systemVersion();
    // Two failed reads would both give 0 and agree with each other; this rules that out.
    EXPECT_GT(version.major, 0);
    EXPECT_EQ(version.major, expected.major);
    EXPECT_EQ(version.minor, expected.minor);
    EXPECT_EQ(version.bugFix, expected.bugFix);
    EXPECT_FALSE(machineName().empty());
}
