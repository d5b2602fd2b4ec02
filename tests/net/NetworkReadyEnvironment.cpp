#include "core/base/OneTimeProcedure.h"
#include "net/streams/NStream.h"
#include "services/ServicesLibrary.h"

#include "support/PrivateAvahiDaemon.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The module's init procedures run once before the tests, as the plug-in's load runs them: the
// network becomes ready and the find-service component enters the registry. DNS-SD is pointed at
// a bus of the tests' own before anything uses it, never at the machine's daemon.
class NetworkReadyEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        NetTestSupport::pointSystemBusAtPrivatePath();
        Services::registerLibrary();
        // A failure here would only mark every test skipped: stop loudly instead.
        if (!runInitProcedures(100)) {
            std::fputs("net_tests: the module's init procedures failed\n", stderr);
            std::abort();
        }
    }
    void TearDown() override { static_cast<void>(runTermProcedures()); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new NetworkReadyEnvironment);

} // namespace
