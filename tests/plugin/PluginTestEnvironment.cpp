#include "tests/net/support/PrivateAvahiDaemon.h"

#include <gtest/gtest.h>

namespace {

// The devices and hosts the tests start announce their servers over DNS-SD: pointed at a bus of the tests'
// own (where a test may start a private daemon), never at the machine's.
class PluginTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override { NetTestSupport::pointSystemBusAtPrivatePath(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new PluginTestEnvironment);

} // namespace
