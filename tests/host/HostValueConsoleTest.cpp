#include "tests/host/support/HostProcess.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace HostTest;

} // namespace

// The running host's console takes the value commands: before any client made a value it says so,
// an unknown value is named, and a malformed command gets the usage; the host runs on.
TEST(HostValueConsole, TheValueCommandsAnswerInTheRunningHost)
{
    TestSupport::TemporaryFolder folder;
    const std::string settings = (folder.path() / "settings.txt").string();
    const HostRun run = runHost({ "--settings", settings, PLUGIN_BUNDLE_FOLDER },
        "help\nvalue\nvalue set 0.5\nvalue 1 set 0.5\nvalue set loud\nquit\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(
                  "commands: quit, device, value, value set X, value N set X, device.remove PATH, device.check, help"),
        std::string::npos)
        << run.output;
    const std::string none = "no values yet: a client makes one by creating the value class\n";
    const std::size_t first = run.output.find(none);
    ASSERT_NE(first, std::string::npos) << run.output;
    EXPECT_NE(run.output.find(none, first + none.size()), std::string::npos)
        << "value set with no values: " << run.output;
    EXPECT_NE(run.output.find("no value 1\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("usage: value | value set X | value N set X\n"), std::string::npos) << run.output;
}
