/*
 * Checks the DNS-SD backend against a real Avahi daemon that the tests start on a private bus,
 * with PBonjourManager on one side and the Avahi command-line tools on the other. One test
 * registers through the manager and looks with avahi-browse; another publishes with
 * avahi-publish-service and waits for the manager's listener. The remaining two cover a daemon
 * that is absent or goes away. Callbacks arrive while the main run loop runs, so tests that expect
 * them must run it; command-line results are polled instead.
 */
#include "net/discovery/AvahiDnsSd.h"

#include "../support/ChildProcess.h"
#include "../support/PrivateAvahiDaemon.h"

#include "files/environment/LocalHostClasses.h"
#include "net/discovery/INetworkServiceListener.h"
#include "net/discovery/NNetworkServiceDescription.h"
#include "net/discovery/PBonjourManager.h"
#include "platform/MainRunLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using NetTestSupport::ChildProcess;
using NetTestSupport::PrivateAvahiDaemon;
using namespace std::chrono_literals;

namespace {

constexpr const char* kUid = "0123456789ABCDEF0123456789ABCDEF";
// An upper limit for waits on the daemon; they end as soon as the condition holds.
constexpr auto kDeadline = 20s;

// Keeps the reported descriptions in order of arrival, with a reference to each, so a test can
// read them after the callback has returned.
class RecordingListener : public FObject, public INetworkServiceListener {
    DECLARE_FOBJECT_CLASS(RecordingListener, FObject, "RecordingListener")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<INetworkServiceListener>(this, iid, object))
            return kResultOk;
        return FObject::queryInterface(iid, object);
    }
    void serviceFound(INetworkServiceDescription* description) override { found.emplace_back(description); }
    void serviceLost(INetworkServiceDescription* description) override { lost.emplace_back(description); }

    std::vector<IPtr<INetworkServiceDescription>> found;
    std::vector<IPtr<INetworkServiceDescription>> lost;
};

// The manager over the system's daemon, as the plug-in has it.
IPtr<PBonjourManager> daemonManager()
{
    // Clears a backend that another test may have installed, so that the manager talks to the
    // daemon.
    Net::DnsSdBackend::install(nullptr);
    auto manager = makeObject<PBonjourManager>();
    EXPECT_EQ(manager->initialize(LocalHostClasses::create()), kResultOk);
    return manager;
}

// The resolved lines of avahi-browse -rpt for the type, fields split at ';'.
std::vector<std::vector<std::string>> browseResolved(const std::string& type)
{
    std::vector<std::vector<std::string>> lines;
    // The options ask for resolved entries, in parsable form, and for the tool to end once the
    // known entries are listed. The time limit covers a tool that does not end.
    std::istringstream output(ChildProcess::run({ "avahi-browse", "-rpt", type }, 10s));
    for (std::string line; std::getline(output, line);) {
        // Resolved entries begin with "=;". Lines for mere appearances carry no host, port or text
        // and are skipped.
        if (line.rfind("=;", 0) != 0)
            continue;
        // Counting from 0, field 3 is the name, 4 the type, 5 the domain, 6 the host, 8 the port
        // and 9 the text records. The tests index by these positions, so they check the number of
        // fields first.
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, ';');)
            fields.push_back(field);
        lines.push_back(fields);
    }
    return lines;
}

template <typename Predicate> bool pollUntil(Predicate done)
{
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (!done()) {
        // The limit is checked between tries, so a slow try can overrun it. This loop does not run
        // the main run loop, so it suits conditions that need no callbacks.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

// avahi-browse's parsable form writes a blank in a name as \032.
std::string browseName(const std::string& name)
{
    std::string escaped;
    // "Studio Remote" becomes Studio\032Remote. Blanks are the only characters handled, so names
    // in these tests should hold nothing else that the tool escapes.
    for (const char character : name)
        escaped += character == ' ' ? std::string("\\032") : std::string(1, character);
    return escaped;
}

class AvahiDnsSdNamespace : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string failure;
        bool refused = false;
        // A daemon refused by the environment skips the test, while any other failure to start
        // fails it. Both leave SetUp before a manager exists.
        if (!m_daemon.start(failure, refused)) {
            if (refused)
                GTEST_SKIP() << failure;
            FAIL() << failure;
        }
        m_manager = daemonManager();
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp, when there is no manager. It ends
        // the manager while the daemon member is still alive.
        if (m_manager)
            m_manager->terminate();
        m_manager = nullptr;
    }

    PrivateAvahiDaemon m_daemon;
    IPtr<PBonjourManager> m_manager;
};

} // namespace

TEST(AvahiDnsSd, WithoutDaemonRegistrationFailsWithinTheBoundAndNothingHangs)
{
    std::error_code ignored;
    // The error code keeps a file that is already missing from throwing.
    std::filesystem::remove(NetTestSupport::privateSystemBusPath(), ignored); // no bus, so no daemon
    auto manager = daemonManager();
    auto description = makeObject<NNetworkServiceDescription>("Lonely", "qadrot", "tcp", "local.");
    description->setPort(45000);

    const auto start = std::chrono::steady_clock::now();
    // Registration waits for a reply and reports failure with 1, whereas browsing below is
    // accepted with 0 even though no daemon is there.
    EXPECT_EQ(manager->registerService(description), 1);
    auto listener = makeObject<RecordingListener>();
    EXPECT_EQ(manager->browse(listener, "qadrot", "tcp"), 0);
    // Runs the loop so that a wrongly reported service would have the chance to reach the
    // listener.
    Platform::MainRunLoop::instance().runFor(500ms);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The measured time holds the wait for a reply and the 500 ms of the loop; the 3 s on top
    // leave room for a slow machine.
    EXPECT_LT(elapsed, std::chrono::milliseconds(PBonjourManager::kReplyWaitMs) + 3s) << "the wait is bounded";
    EXPECT_TRUE(listener->found.empty());
    EXPECT_EQ(manager->unregisterService(description), 1) << "nothing was kept";
    EXPECT_EQ(manager->terminate(), kResultOk);
}

TEST_F(AvahiDnsSdNamespace, RegisteredServiceIsListedWithItsTextRecordsAndGoneAfterUnregistering)
{
    auto description = makeObject<NNetworkServiceDescription>("Studio Remote", "qadrot", "tcp", "local.");
    description->setPort(45000);
    ASSERT_EQ(description->addTextRecord("Protocol Version", "1.0"), 0);
    ASSERT_EQ(description->addTextRecord("UID", kUid), 0);
    ASSERT_EQ(m_manager->registerService(description), 0);
    EXPECT_STREQ(description->getName(), "Studio Remote");
    EXPECT_NE(std::string(description->getHost()), "") << "the own resolve gives this machine's host name";

    std::vector<std::string> listed;
    ASSERT_TRUE(pollUntil([&] {
        // Ten fields guarantee that the text records at index 9 are there. The tool may list the
        // service once per interface and protocol; the last match is kept.
        for (auto& fields : browseResolved("_qadrot._tcp"))
            if (fields.size() >= 10 && fields[3] == browseName("Studio Remote"))
                listed = fields;
        return !listed.empty();
    })) << "avahi-browse never listed the service";
    EXPECT_EQ(listed[4], "_qadrot._tcp");
    EXPECT_EQ(listed[5], "local");
    // The tool prints the host without the closing dot that the description carries.
    EXPECT_EQ(listed[6] + ".", description->getHost());
    EXPECT_EQ(listed[8], "45000");
    // The text records, each quoted, in any order: exactly these two.
    std::set<std::string> records;
    std::istringstream text(listed[9]);
    // Cutting at the quotes keeps blanks inside a record: "a=1" "b=2" yields an empty item, a=1,
    // another empty item and b=2, and the empty ones are dropped.
    for (std::string item; text >> std::ws && std::getline(text, item, '"');)
        if (!item.empty())
            records.insert(item);
    EXPECT_EQ(records, (std::set<std::string> { "Protocol Version=1.0", std::string("UID=") + kUid }));

    ASSERT_EQ(m_manager->unregisterService(description), 0);
    // The withdrawal may take a moment to show, so the list is read again until no entry has the
    // name.
    EXPECT_TRUE(pollUntil([&] {
        for (auto& fields : browseResolved("_qadrot._tcp"))
            if (fields.size() >= 4 && fields[3] == browseName("Studio Remote"))
                return false;
        return true;
    })) << "the service stayed listed after unregistering";
}

TEST_F(AvahiDnsSdNamespace, PublishedServiceIsFoundResolvedAndLostWhenItsPublisherEnds)
{
    auto listener = makeObject<RecordingListener>();
    // Browsing starts before the service exists, so it has to be reported as a newcomer.
    ASSERT_EQ(m_manager->browse(listener, "qadrot", "tcp"), 0);
    // Publishing from a separate process makes the service a foreign one to the manager. The last
    // item, "flag", has no value, which is why two of the three records are expected below.
    auto publisher = std::make_unique<ChildProcess>(std::vector<std::string> { "avahi-publish-service", "Peer Desk",
        "_qadrot._tcp", "45123", "Protocol Version=1.0", std::string("UID=") + kUid, "flag" });
    ASSERT_TRUE(publisher->isStarted());

    auto& loop = Platform::MainRunLoop::instance();
    ASSERT_TRUE(loop.runUntil([&] { return !listener->found.empty(); }, kDeadline)) << "never found";
    INetworkServiceDescription& found = *listener->found[0];
    EXPECT_STREQ(found.getName(), "Peer Desk");
    EXPECT_STREQ(found.getType(), "qadrot");
    EXPECT_STREQ(found.getProtocol(), "tcp");
    EXPECT_STREQ(found.getDomain(), "local.");
    EXPECT_EQ(found.getPort(), 45123);
    EXPECT_NE(std::string(found.getHost()), "");
    EXPECT_STREQ(found.getTextRecordValueForKey("Protocol Version"), "1.0");
    EXPECT_STREQ(found.getTextRecordValueForKey("UID"), kUid);
    EXPECT_EQ(found.getTextRecordCount(), 2) << "an item without a value is left out";

    // Ends the publishing process, whose services the daemon then withdraws.
    publisher.reset();
    ASSERT_TRUE(loop.runUntil([&] { return !listener->lost.empty(); }, kDeadline)) << "never reported lost";
    EXPECT_STREQ(listener->lost[0]->getName(), "Peer Desk");
    EXPECT_EQ(m_manager->stopBrowse(listener, "qadrot", "tcp"), 0);
}

TEST_F(AvahiDnsSdNamespace, DaemonThatGoesAwayLeavesTheManagerWorking)
{
    auto description = makeObject<NNetworkServiceDescription>("Short Lived", "qadrot", "tcp", "local.");
    description->setPort(45001);
    ASSERT_EQ(m_manager->registerService(description), 0);
    auto listener = makeObject<RecordingListener>();
    ASSERT_EQ(m_manager->browse(listener, "qadrot", "tcp"), 0);
    // The daemon goes while a registration and a browse are both open, so both must cope with the
    // broken connection.
    m_daemon.stopDaemon();
    Platform::MainRunLoop::instance().runFor(1s); // the polls see the broken connections
    // Returns 0 because the manager still kept this registration, unlike the first test, where
    // nothing had been registered and the answer was 1.
    EXPECT_EQ(m_manager->unregisterService(description), 0);
    auto second = makeObject<NNetworkServiceDescription>("Too Late", "qadrot", "tcp", "local.");
    const auto start = std::chrono::steady_clock::now();
    // A new registration after the loss must fail within the same limit as with no daemon at all.
    EXPECT_EQ(m_manager->registerService(second), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(PBonjourManager::kReplyWaitMs) + 3s);
}
