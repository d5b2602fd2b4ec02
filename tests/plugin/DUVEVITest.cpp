#include "plugin/DUVEVI.h"

#include "core/base/IUpdateHandler.h"
#include "plugin/HostServices.h"
#include "plugin/LoginState.h"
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

TEST_F(DUVEVITest, TheLoginSettingsAreReadAndAPasswordBecomesItsDigest)
{
    ASSERT_EQ(initialize(), kResultOk);
    auto& texts = m_host.settings().texts;
    auto& wide = m_host.settings().wideTexts;
    const std::string section = "Device Section";

    // A password found in the settings: its salted digest replaces it.
    texts[{ section, "Needs Authentication" }] = "1";
    wide[{ section, "Password" }] = u"secret";
    m_device->loadSettings(section.c_str());
    EXPECT_TRUE(LoginState::isLoginRequired());
    EXPECT_EQ((texts[{ section, "PasswordDigest" }]), "5b43c67cd68360dc84f95cd22d3a0964");
    EXPECT_EQ((wide.count({ section, "Password" })), 0u);
    EXPECT_EQ(LoginState::digestToHex(LoginState::getPasswordDigest()), "5b43c67cd68360dc84f95cd22d3a0964");
    // Digested over UTF-8.
    EXPECT_EQ(LoginState::digestToHex(LoginState::computePasswordDigest(u"gr\u00FC\u00DFe")),
        "ff449b312f9a04dc71dae374d4ae5e45");

    struct Case {
        const char* what;
        std::string stored;
        const char* kept;
    };
    const Case cases[] = {
        { "upper-case digits", "5B43C67CD68360DC84F95CD22D3A0965", "5b43c67cd68360dc84f95cd22d3a0965" },
        { "31 digits", "5b43c67cd68360dc84f95cd22d3a096", "5b43c67cd68360dc84f95cd22d3a0965" },
        { "a digit that is none", "5b43c67cd68360dc84f95cd22d3a096x", "5b43c67cd68360dc84f95cd22d3a0965" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        texts[{ section, "PasswordDigest" }] = c.stored;
        m_device->loadSettings(section.c_str());
        EXPECT_EQ(LoginState::digestToHex(LoginState::getPasswordDigest()), c.kept);
    }
    // An empty password changes nothing; "Needs Authentication" 0 turns the login off.
    wide[{ section, "Password" }] = u"";
    texts[{ section, "Needs Authentication" }] = "0";
    m_device->loadSettings(section.c_str());
    EXPECT_FALSE(LoginState::isLoginRequired());
    EXPECT_EQ((wide.count({ section, "Password" })), 1u);

    // Saving writes the state back, never a password.
    texts.clear();
    wide.clear();
    LoginState::setLoginRequired(true);
    m_device->saveSettings(section.c_str());
    EXPECT_EQ((texts[{ section, "Needs Authentication" }]), "1");
    EXPECT_EQ((texts[{ section, "PasswordDigest" }]), "5b43c67cd68360dc84f95cd22d3a0965");
    EXPECT_TRUE(wide.empty());
    EXPECT_EQ(m_base->terminate(), kResultOk);
    LoginState::setLoginRequired(false);
    LoginState::setPasswordDigest({});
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
