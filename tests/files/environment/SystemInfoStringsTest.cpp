/*
 * Compares the shared system information with what uname reports for the running machine.
 */
#include "files/environment/SystemInfoStrings.h"

#include "tests/core/StringContents.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <string>

TEST(SystemInfoStrings, TellsWhatTheMachineIs)
{
    utsname identity {};
    ASSERT_EQ(uname(&identity), 0);
    const SystemInfoStrings& information = SystemInfoStrings::instance();
    EXPECT_EQ(&information, &SystemInfoStrings::instance());
    EXPECT_EQ(TestSupport::utf8Of(information.systemName), identity.sysname);
    EXPECT_EQ(TestSupport::utf8Of(information.hostName), identity.nodename);
    EXPECT_EQ(TestSupport::utf8Of(information.machineModel), identity.machine);
    EXPECT_EQ(information.systemKind, SystemInfoStrings::kUnixSystem);
    // stoi stops at the first character that is not a digit, so a release such as 5.15.0 gives 5.
    EXPECT_EQ(information.majorVersion, std::stoi(identity.release));
}
