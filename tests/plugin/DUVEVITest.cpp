#include "plugin/DUVEVI.h"

#include "core/base/IUpdateHandler.h"
#include "plugin/HostServices.h"
#include "plugin/PluginClass.h"
#include "remote/node/LocalNode.h"
#include "services/components/IPluginFactory.h"
#include "tests/plugin/support/FakeHost.h"

#include <gtest/gtest.h>

#include <unistd.h>

extern "C" IPluginFactory* GetPluginFactory();

namespace {

using namespace RemoteVUX;
using PluginTest::FakeHost;

// A device made through the module's factory, as a host makes it; released at the end.
class DUVEVITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        IPluginFactory* factory = GetPluginFactory();
        ASSERT_NE(factory, nullptr);
        void* made = nullptr;
        ASSERT_EQ(factory->createInstance(kDeviceClassId, IPluginBase::iid, &made), kResultOk);
        factory->release();
        m_base = static_cast<IPluginBase*>(made);
        void* queried = nullptr;
        ASSERT_EQ(m_base->queryInterface(IPlugDevice::iid, &queried), kResultOk);
        m_device = static_cast<IPlugDevice*>(queried);
    }
    void TearDown() override
    {
        if (m_device)
            m_device->release();
        if (m_base)
            m_base->release();
        EXPECT_EQ(m_host.referencesHeld(), 0u) << "the device keeps references to the host after it went";
    }

    [[nodiscard]] ResultCode initialize() { return m_base->initialize(static_cast<IHostClasses*>(&m_host)); }
    [[nodiscard]] static std::string nodeIdText()
    {
        char text[FUID::kPlainTextSize] = {};
        Remote::LocalNode::instance()->getNodeID().toString(text);
        return text;
    }

    FakeHost m_host;
    IPluginBase* m_base = nullptr;
    IPlugDevice* m_device = nullptr;
};

TEST_F(DUVEVITest, ACompleteHostStartsTheDevice)
{
    ASSERT_EQ(initialize(), kResultOk);
    EXPECT_EQ(m_host.lastSkinName, "skin.xml");
    EXPECT_NE(hostClasses(), nullptr);
    EXPECT_EQ(static_cast<void*>(hostUpdateHandler()), static_cast<void*>(&m_host.updateHandler()));

    char name[256] = {};
    ASSERT_EQ(::gethostname(name, sizeof name), 0);
    std::string host = name;
    host = host.substr(0, host.find('.'));
    EXPECT_EQ(DUVEVI::theDevice()->getDisplayName(), "Fake Host @ " + host);
    EXPECT_EQ(Remote::LocalNode::instance()->getName(), "Fake Host @ " + host);

    EXPECT_EQ(m_base->terminate(), kResultOk);
    EXPECT_EQ(hostClasses(), nullptr);
    EXPECT_EQ(hostUpdateHandler(), nullptr);
    // Started again after terminate.
    EXPECT_EQ(initialize(), kResultOk);
    EXPECT_EQ(m_base->terminate(), kResultOk);
}

TEST_F(DUVEVITest, AMissingHostServiceIsReported)
{
    struct Case {
        const char* what;
        void (*spoil)(FakeHost&);
        ResultCode expected;
    };
    const Case cases[] = {
        { "no user-interface provider", [](FakeHost& host) { host.offersUserInterface = false; }, 4 },
        { "the skin does not load", [](FakeHost& host) { host.skinResult = kResultFalse; }, 4 },
        { "no application information", [](FakeHost& host) { host.offersApplicationInfo = false; }, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_host.offersUserInterface = true;
        m_host.skinResult = kResultOk;
        m_host.offersApplicationInfo = true;
        c.spoil(m_host);
        EXPECT_EQ(initialize(), c.expected);
        EXPECT_EQ(m_base->terminate(), kResultOk);
    }
}

TEST_F(DUVEVITest, AContextWithoutHostClassesIsRefused)
{
    EXPECT_EQ(m_base->initialize(nullptr), 1);
    EXPECT_EQ(m_base->terminate(), kResultOk);
}

TEST_F(DUVEVITest, AStoredNodeIdIsTakenOnlyWhenItIsThirtyTwoDigits)
{
    const std::string digits = "0123456789abcdef0123456789abcdef";
    struct Case {
        std::string stored;
        bool taken;
    };
    const Case cases[] = {
        { digits, true },
        { digits.substr(0, 31), false },
        { digits + "0", false },
        { "0123456789abcdef0123456789abcdeg", false },
        { std::string(32, '0'), false },
        { "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("stored \"" + c.stored + "\"");
        m_host.settings().texts[{ DUVEVI::kNodeSection, DUVEVI::kNodeIdKey }] = c.stored;
        const std::string before = nodeIdText();
        ASSERT_EQ(initialize(), kResultOk);
        const std::string after = nodeIdText();
        if (c.taken)
            EXPECT_EQ(after, "0123456789ABCDEF0123456789ABCDEF");
        else
            EXPECT_EQ(after, before);
        m_device->saveSettings("Some Section");
        const auto saved = m_host.settings().texts[{ DUVEVI::kNodeSection, DUVEVI::kNodeIdKey }];
        EXPECT_EQ(saved, after);
        EXPECT_EQ(m_base->terminate(), kResultOk);
    }
}

TEST_F(DUVEVITest, TheDeviceAnswersTheHostsFixedQuestions)
{
    EXPECT_STREQ(m_device->getDeviceTypeName(), "Remote Devices");
    EXPECT_EQ(m_device->getDeviceKind(), 3);
    EXPECT_EQ(m_device->getMaxInstances(), 1);
    EXPECT_EQ(m_device->getDeviceFlags(), 0);
    EXPECT_TRUE(m_device->hasSetupView());
    EXPECT_TRUE(m_device->isAvailable());
    // No setup view before the host's user-interface provider exists.
    EXPECT_EQ(m_device->createSetupView(nullptr, nullptr), 4);
    // Settings need the host's classes.
    m_device->saveSettings("Some Section");
    EXPECT_TRUE(m_host.settings().texts.empty());
}

} // namespace
