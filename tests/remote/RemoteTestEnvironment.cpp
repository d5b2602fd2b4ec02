#include "core/base/OneTimeProcedure.h"
#include "services/ServicesLibrary.h"
#include "tests/net/support/PrivateAvahiDaemon.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The module's init procedures run once before the tests, as the plug-in's load runs them: the
// network becomes ready and the find-service component enters the registry. DNS-SD is pointed at
// a bus of the tests' own before anything uses it, never at the machine's daemon.
class RemoteTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        NetTestSupport::pointSystemBusAtPrivatePath();
        Services::registerLibrary();
        if (!runInitProcedures(100)) {
            std::fputs("remote_tests: the module's init procedures failed\n", stderr);
            std::abort();
        }
    }
    void TearDown() override { static_cast<void>(runTermProcedures()); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RemoteTestEnvironment);

} // namespace
