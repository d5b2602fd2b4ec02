// The device as a host starts it, and a real browser on the bundle's web app: it logs in when the
// settings ask for it, edits the value and sees the push. Skipped, saying why, while the device
// does not start the node manager or offers no login or value objects.
#include "plugin/DUVEVI.h"

#include "core/base/OneTimeProcedure.h"
#include "net/discovery/NNetworkServiceDescription.h"
#include "net/http/MultiThreadedServer.h"
#include "platform/MainRunLoop.h"
#include "plugin/LoginState.h"
#include "plugin/PluginClass.h"
#include "plugin/webapps/WebAppCatalog.h"
#include "plugin/webapps/WebSocketDUVEVI.h"
#include "remote/bindings/WebSocketBinding.h"
#include "remote/node/NodeManager.h"
#include "services/MainThreadPass.h"
#include "services/components/IPluginFactory.h"
#include "tests/net/support/ChildProcess.h"
#include "tests/net/support/IsolatedServers.h"
#include "tests/plugin/support/FakeHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>

// Declared by hand with C linkage. The caller owns a reference to the factory it gets, which SetUp
// releases after creating the device.
extern "C" IPluginFactory* GetPluginFactory();

namespace {

using NetTestSupport::ChildProcess;
using namespace RemoteVUX;
using namespace std::chrono_literals;

const std::string kPeers = PEERS_PATH;
// Used both to fill the fake host's settings and to load them; with two different names the device
// would not find the entries.
constexpr const char* kSection = "Device Section";

// Time is checked only between passes, so one long pass can exceed the bound. The condition runs
// again after the loop and must then give the same answer, as the wait for the browser's exit does
// by asking for the exit code anew.
bool runMainThreadUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        Services::runMainThreadPass();
        Platform::MainRunLoop::instance().runFor(std::chrono::milliseconds(10));
    }
    return condition();
}

struct LoginCase {
    const char* name;
    bool loginOn;
    // Inserted unescaped into a regular expression, so it must hold no characters special to one.
    const char* loginShown;
};

// Holds one device through two interfaces, each with its own reference, and runs the test once per
// login case.
class DeviceWebAppsConcurrency : public testing::TestWithParam<LoginCase> {
protected:
    void SetUp() override
    {
        Remote::NodeManager::terminate();
        Remote::NodeManager::setTimeOutFilePath("/nonexistent/rot_timeout.txt");
        // Set up before the device exists, so that whatever it starts later meets the isolated
        // servers.
        m_isolated = std::make_unique<NetTestSupport::IsolatedServers>();
        m_isolated->dnsSd().setHostName("127.0.0.1");
        IPluginFactory* factory = GetPluginFactory();
        ASSERT_NE(factory, nullptr);
        void* made = nullptr;
        // The result arrives as a void pointer to exactly the interface asked for, which is what
        // makes the static_cast below valid.
        ASSERT_EQ(factory->createInstance(kDeviceClassId, IPluginBase::iid, &made), kResultOk);
        factory->release();
        m_base = static_cast<IPluginBase*>(made);
        void* queried = nullptr;
        // The second interface is queried rather than cast from the first, and the reference this
        // adds is released separately in TearDown.
        ASSERT_EQ(m_base->queryInterface(IPlugDevice::iid, &queried), kResultOk);
        m_device = static_cast<IPlugDevice*>(queried);
    }
    void TearDown() override
    {
        m_webApps = nullptr;
        // The login state is the process's: cleared for the tests that follow.
        LoginState::setLoginRequired(false);
        LoginState::setPasswordDigest(Md5Digest {});
        // TearDown also runs when SetUp failed or the test was skipped, hence the null checks. The
        // device is terminated while both references are still held.
        if (m_base)
            static_cast<void>(m_base->terminate());
        if (m_device)
            m_device->release();
        if (m_base)
            m_base->release();
        // The manager ends after the device is released and before the isolated servers go.
        Remote::NodeManager::terminate();
        Services::runMainThreadPass();
        Remote::NodeManager::setBindingClassName(nullptr);
        // A process-wide setting, put back so that later tests do not depend on what this one
        // left.
        Remote::HttpBinding::workerThreadCount = 2;
        m_isolated.reset();
        Remote::NodeManager::setTimeOutFilePath(nullptr);
    }

    // Declared first so that it outlives the other members; the device is handed a pointer to it.
    PluginTest::FakeHost m_host;
    std::unique_ptr<NetTestSupport::IsolatedServers> m_isolated;
    IPluginBase* m_base = nullptr;
    IPlugDevice* m_device = nullptr;
    IPtr<WebSocketDUVEVI> m_webApps;
};

} // namespace

// Runs in stages: probe for the tools, start the device from its settings, wait for its server,
// add the web app, then let a browser work on the page and judge its printed output.
TEST_P(DeviceWebAppsConcurrency, BrowserLogsInEditsTheValueAndSeesItsPush)
{
    int status = -1;
    // The script exits with an error if the module cannot be loaded or the browser is not
    // executable (mode 1). Probing before initialize means a skip starts no device.
    static_cast<void>(ChildProcess::run({ "node", "-e",
                                            "require('" + kPeers
                                                + "/node/node_modules/ws'); "
                                                  "require('fs').accessSync('/usr/bin/chromium', 1)" },
        30s, &status));
    if (status != 0)
        GTEST_SKIP() << "headless Chromium or Node's ws is not installed (scripts/setup.sh installs them)";

    const LoginCase& login = GetParam();
    ASSERT_EQ(m_base->initialize(static_cast<IHostClasses*>(&m_host)), kResultOk);
    // The entries must exist before loadSettings reads them. In the Off case they stay absent.
    if (login.loginOn) {
        m_host.settings().texts[{ kSection, "Needs Authentication" }] = "1";
        m_host.settings().wideTexts[{ kSection, "Password" }] = u"secret";
    }
    m_device->loadSettings(kSection);
    ASSERT_EQ(LoginState::isLoginRequired(), login.loginOn);
    Remote::NodeManager* manager = Remote::NodeManager::current();
    // This reference keeps the binding alive while the raw pointer cast from it is used below.
    IPtr<Remote::ProtocolHandler> binding = manager ? manager->getBinding() : nullptr;
    auto* webSocketBinding = binding ? castObject<Remote::WebSocketBinding>(binding.get()) : nullptr;
    ASSERT_NE(webSocketBinding, nullptr) << "the device starts the node manager with the WebSocket binding";
    std::uint16_t port = 0;
    ASSERT_TRUE(runMainThreadUntil([&] {
        IPtr<HTTP::MultiThreadedServer> server = webSocketBinding->getServer();
        port = server ? server->getDescription().getPort() : 0;
        return port != 0;
    })) << "the server is up";
    // This test program is no bundle: the bundle's web apps are put on the device's server here.
    m_webApps = makeObject<WebSocketDUVEVI>(
        makeObject<WebAppCatalog>(std::filesystem::path(PLUGIN_BUNDLE_FOLDER) / "Contents" / "Resources").get());
    // The server exists, since its port was just read. The handlers must be in place before the
    // browser requests the page.
    m_webApps->installHandlers(*webSocketBinding->getServer());

    // The address carries the password in both cases, so Off also shows that an unneeded one does
    // no harm. The value 0.5 is the one expected back in the pushes.
    ChildProcess browser({ "node", kPeers + "/node/chromium-page.js", "/usr/bin/chromium",
        "http://127.0.0.1:" + std::to_string(port) + "/remote/index.html?password=secret&value=0.5&check=value" });
    ASSERT_TRUE(browser.isStarted());
    int exit = -1;
    // Polls without blocking, so that the main thread keeps serving the device while the page
    // talks to it. On a time-out exit stays -1 and the check below fails with the output so far,
    // which is why the result is dropped.
    static_cast<void>(runMainThreadUntil(
        [&] {
            exit = browser.waitForExit(0ms);
            return exit != -1;
        },
        90s));
    const std::string output = browser.output();
    EXPECT_EQ(exit, 0) << output;
    // The value's first state and the push of the page's own edit may both come before the page
    // closes: either way every push shows the edited value.
    const std::regex expected("; " + std::string(login.loginShown) + "; classes 9(; pushed 0\\.5)+\nclosed 1000\n");
    // Matches for instance "; logged in; classes 9; pushed 0.5; pushed 0.5", a line break and
    // "closed 1000", the WebSocket code for a normal close. At least one push is required, and a
    // push of another value, even 0.55, breaks the match.
    EXPECT_TRUE(std::regex_search(output, expected)) << output;
}

// The case name becomes the last part of the test's name, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Login, DeviceWebAppsConcurrency,
    testing::Values(LoginCase { "Off", false, "no login needed" }, LoginCase { "On", true, "logged in" }),
    [](const testing::TestParamInfo<LoginCase>& info) { return std::string(info.param.name); });
