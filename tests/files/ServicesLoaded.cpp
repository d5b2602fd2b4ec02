#include "services/ServicesLibrary.h"

#include <gtest/gtest.h>

namespace {

// The file layer finds its components through the source the services layer installs when the
// module loads; the tests run with it installed, as the plug-in does.
class ServicesLoaded : public testing::Environment {
public:
    void SetUp() override { Services::registerLibrary(); }
};

[[maybe_unused]] testing::Environment* const kServicesLoaded = testing::AddGlobalTestEnvironment(new ServicesLoaded);

} // namespace
