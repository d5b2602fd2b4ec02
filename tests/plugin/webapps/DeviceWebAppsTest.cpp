/*
 * Makes a device through the module's exported factory and checks what that does to the
 * process-wide node manager settings, then lets initialize fail on a binding without a server.
 * SetUp drops any node manager first and keeps the created device in m_base. TearDown gives the
 * device back before it resets the manager, the binding name and the worker count, because those
 * settings outlive a single test.
 */
#include "plugin/DUVEVI.h"

#include "plugin/HostServices.h"
#include "plugin/PluginClass.h"
#include "remote/bindings/HttpBinding.h"
#include "remote/node/NodeManager.h"
#include "services/components/IPluginFactory.h"
#include "tests/plugin/support/FakeHost.h"

#include <gtest/gtest.h>

extern "C" IPluginFactory* GetPluginFactory();

namespace {

using namespace RemoteVUX;

// A device made through the module's factory, as a host makes it.
class DeviceWebApps : public ::testing::Test {
protected:
    void SetUp() override
    {
        Remote::NodeManager::terminate();
        IPluginFactory* factory = GetPluginFactory();
        ASSERT_NE(factory, nullptr);
        void* made = nullptr;
        ASSERT_EQ(factory->createInstance(kDeviceClassId, IPluginBase::iid, &made), kResultOk);
        factory->release();
        m_base = static_cast<IPluginBase*>(made);
    }
    void TearDown() override
    {
        // TearDown runs even when an ASSERT in SetUp stopped before a device was made, so the
        // pointer may still be null here.
        if (m_base)
            m_base->release();
        Remote::NodeManager::terminate();
        Remote::NodeManager::setBindingClassName(nullptr);
        Remote::HttpBinding::workerThreadCount = 2;
    }

    PluginTest::FakeHost m_host;
    IPluginBase* m_base = nullptr;
};

} // namespace

TEST_F(DeviceWebApps, TheDeviceChoosesTheWebSocketBindingWhenMade)
{
    EXPECT_EQ(Remote::NodeManager::getBindingClassName(), "WebSocketBinding");
    EXPECT_EQ(Remote::HttpBinding::workerThreadCount.load(), 8);
}

// A node manager whose binding has no server for the web apps: initialize undoes itself and
// answers 1.
TEST_F(DeviceWebApps, ABindingWithoutServerStopsInitialize)
{
    // Replaces the binding name the device set in SetUp. This has to precede instance(), which
    // makes the manager with the class named at that time.
    Remote::NodeManager::setBindingClassName("ProtocolHandler");
    ASSERT_NE(Remote::NodeManager::instance(), nullptr);
    EXPECT_EQ(m_base->initialize(static_cast<IHostClasses*>(&m_host)), kResultFalse);
    EXPECT_EQ(hostClasses(), nullptr) << "terminate ran";
    EXPECT_EQ(hostUpdateHandler(), nullptr);
}
