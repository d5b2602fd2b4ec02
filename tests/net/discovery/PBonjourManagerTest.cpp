#include "net/discovery/PBonjourManager.h"

#include "files/environment/LocalHostClasses.h"
#include "net/discovery/INetworkServiceListener.h"
#include "net/discovery/InProcessDnsSd.h"
#include "net/discovery/NNetworkServiceDescription.h"
#include "platform/MainRunLoop.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr const char* kUid = "00112233445566778899AABBCCDDEEFF";

// Keeps what it hears; an optional action runs after each serviceFound.
class RecordingListener : public FObject, public INetworkServiceListener {
    DECLARE_FOBJECT_CLASS(RecordingListener, FObject, "RecordingListener")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<INetworkServiceListener>(this, iid, object))
            return kResultOk;
        return FObject::queryInterface(iid, object);
    }
    void serviceFound(INetworkServiceDescription* description) override
    {
        found.emplace_back(description);
        if (onFound)
            onFound();
    }
    void serviceLost(INetworkServiceDescription* description) override { lost.emplace_back(description); }

    std::vector<IPtr<INetworkServiceDescription>> found;
    std::vector<IPtr<INetworkServiceDescription>> lost;
    std::function<void()> onFound;
};

bool runUntil(const std::function<bool()>& done)
{
    return Platform::MainRunLoop::instance().runUntil(done, 10s);
}

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return { text.begin(), text.end() };
}

class PBonjourManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Net::DnsSdBackend::install(&m_backend);
        m_manager = makeObject<PBonjourManager>();
        ASSERT_EQ(m_manager->initialize(LocalHostClasses::create()), kResultOk);
    }
    void TearDown() override
    {
        m_manager->terminate();
        m_manager = nullptr;
        Net::DnsSdBackend::install(nullptr);
    }

    static IPtr<NNetworkServiceDescription> studio(const char* name = "Studio")
    {
        auto description = makeObject<NNetworkServiceDescription>(name, "qadrot", "tcp", "local.");
        description->setPort(45000);
        EXPECT_EQ(description->addTextRecord("Protocol Version", "1.0"), 0);
        EXPECT_EQ(description->addTextRecord("UID", kUid), 0);
        return description;
    }

    // Another party's service, published straight through the back end.
    std::unique_ptr<Net::DnsSdOperation> publishElsewhere(
        const char* name, const char* type, std::uint16_t port, const std::string& textRecord)
    {
        const auto bytes = bytesOf(textRecord);
        Net::DnsSdBackend::Registration registration;
        registration.name = name;
        registration.registrationType = type;
        registration.domain = "local.";
        registration.portNetworkOrder = htons(port);
        registration.textRecord = bytes;
        std::unique_ptr<Net::DnsSdOperation> operation;
        EXPECT_EQ(m_backend.registerService(
                      registration, [](auto...) {}, operation),
            Net::DnsSdBackend::kNoError);
        return operation;
    }

    Net::InProcessDnsSd m_backend;
    IPtr<PBonjourManager> m_manager;
};

} // namespace

TEST_F(PBonjourManagerTest, RegistrationCarriesTheExactTypePortAndTextRecordBytes)
{
    auto description = studio();
    ASSERT_EQ(m_manager->registerService(description), 0);

    const auto published = m_backend.getPublished();
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].registrationType, "_qadrot._tcp.");
    EXPECT_EQ(published[0].domain, "local.");
    EXPECT_EQ(published[0].name, "Studio");
    std::uint8_t portBytes[2];
    std::memcpy(portBytes, &published[0].portNetworkOrder, 2);
    EXPECT_EQ(portBytes[0], 0xAF);
    EXPECT_EQ(portBytes[1], 0xC8);
    EXPECT_EQ(published[0].textRecord, bytesOf(std::string("\x14Protocol Version=1.0\x24UID=") + kUid));
    EXPECT_EQ(published[0].textRecord.size(), 2u + 16 + 3 + 2 + 3 + 32);

    EXPECT_STREQ(description->getHost(), "inprocess.local.") << "the own resolve fills in this machine's host";
}

TEST_F(PBonjourManagerTest, SameObjectTwiceIsRefusedAndATakenNameIsRenamed)
{
    auto first = studio();
    ASSERT_EQ(m_manager->registerService(first), 0);
    EXPECT_EQ(m_manager->registerService(first), 1);

    auto second = studio();
    ASSERT_EQ(m_manager->registerService(second), 0);
    EXPECT_STREQ(second->getName(), "Studio (2)") << "the description takes the name it is published under";
    EXPECT_EQ(m_backend.getPublished().size(), 2u);
}

TEST_F(PBonjourManagerTest, UnregisterWithdrawsOnlyThatObject)
{
    auto description = studio();
    ASSERT_EQ(m_manager->registerService(description), 0);
    auto lookalike = studio();
    EXPECT_EQ(m_manager->unregisterService(lookalike), 1) << "withdrawal goes by object, not by equality";
    EXPECT_EQ(m_manager->unregisterService(description), 0);
    EXPECT_TRUE(m_backend.getPublished().empty());
    EXPECT_EQ(m_manager->unregisterService(description), 1);
    EXPECT_EQ(m_manager->registerService(description), 0) << "it may be published again";
}

TEST_F(PBonjourManagerTest, WithoutDaemonRegistrationFailsAndBrowsingFindsNothing)
{
    m_backend.setAvailable(false);
    auto description = studio();
    EXPECT_EQ(m_manager->registerService(description), 1);
    auto listener = makeObject<RecordingListener>();
    EXPECT_EQ(m_manager->browse(listener, "qadrot", "tcp"), 0);
    EXPECT_EQ(m_manager->stopBrowse(listener, "qadrot", "tcp"), 1) << "a browse that never started is not kept";
    m_backend.setAvailable(true);
    EXPECT_EQ(m_manager->registerService(description), 0) << "the failed attempt left nothing behind";
}

TEST_F(PBonjourManagerTest, BrowseReportsFoundServicesResolvedAndLostOnesByName)
{
    auto earlier = publishElsewhere("Earlier", "_qadrot._tcp.", 45001,
        "\x03"
        "a=1");
    auto listener = makeObject<RecordingListener>();
    ASSERT_EQ(m_manager->browse(listener, "qadrot", "tcp"), 0);
    ASSERT_TRUE(runUntil([&] { return listener->found.size() == 1; }));
    EXPECT_STREQ(listener->found[0]->getName(), "Earlier");

    auto other = publishElsewhere("Other type", "_http._tcp.", 80, "");
    auto later
        = publishElsewhere("Later", "_qadrot._tcp.", 45002, std::string("\x14Protocol Version=1.0\x24UID=") + kUid);
    ASSERT_TRUE(runUntil([&] { return listener->found.size() == 2; }));
    INetworkServiceDescription& found = *listener->found[1];
    EXPECT_STREQ(found.getName(), "Later");
    EXPECT_STREQ(found.getType(), "qadrot");
    EXPECT_STREQ(found.getProtocol(), "tcp");
    EXPECT_STREQ(found.getDomain(), "local.");
    EXPECT_STREQ(found.getHost(), "inprocess.local.");
    EXPECT_EQ(found.getPort(), 45002);
    EXPECT_STREQ(found.getTextRecordValueForKey("Protocol Version"), "1.0");
    EXPECT_STREQ(found.getTextRecordValueForKey("UID"), kUid);

    later.reset();
    ASSERT_TRUE(runUntil([&] { return listener->lost.size() == 1; }));
    INetworkServiceDescription& lost = *listener->lost[0];
    EXPECT_STREQ(lost.getName(), "Later");
    EXPECT_STREQ(lost.getType(), "qadrot");
    EXPECT_STREQ(lost.getProtocol(), "tcp");
    EXPECT_STREQ(lost.getDomain(), "local.");
    EXPECT_STREQ(lost.getHost(), "");
    EXPECT_EQ(lost.getPort(), 0);
    EXPECT_EQ(listener->found.size(), 2u) << "the service of another type was never reported";
}

TEST_F(PBonjourManagerTest, FoundTextRecordsWithoutKeyOrValueAreLeftOut)
{
    auto listener = makeObject<RecordingListener>();
    ASSERT_EQ(m_manager->browse(listener, "qadrot", "tcp"), 0);
    auto service = publishElsewhere("Odd", "_qadrot._tcp.", 1,
        "\x03"
        "a=1\x04"
        "flag\x02=x\x02"
        "b=");
    ASSERT_TRUE(runUntil([&] { return listener->found.size() == 1; }));
    INetworkServiceDescription& found = *listener->found[0];
    ASSERT_EQ(found.getTextRecordCount(), 2);
    EXPECT_STREQ(found.getTextRecordKey(0), "a");
    EXPECT_STREQ(found.getTextRecordValue(0), "1");
    EXPECT_STREQ(found.getTextRecordKey(1), "b");
    EXPECT_STREQ(found.getTextRecordValue(1), "");
}

TEST_F(PBonjourManagerTest, StopBrowseGoesByListenerObjectTypeAndProtocol)
{
    auto listener = makeObject<RecordingListener>();
    auto stranger = makeObject<RecordingListener>();
    ASSERT_EQ(m_manager->browse(listener, "qadrot", "tcp"), 0);
    EXPECT_EQ(m_manager->stopBrowse(stranger, "qadrot", "tcp"), 1);
    EXPECT_EQ(m_manager->stopBrowse(listener, "qadrot", "udp"), 1);
    EXPECT_EQ(m_manager->stopBrowse(listener, "Qadrot", "tcp"), 1) << "types compare case-sensitively";
    EXPECT_EQ(m_manager->stopBrowse(listener, "qadrot", "tcp"), 0);

    auto service = publishElsewhere("Unheard", "_qadrot._tcp.", 1, "");
    Platform::MainRunLoop::instance().runFor(1s); // two and a half polls
    EXPECT_TRUE(listener->found.empty());
}

TEST_F(PBonjourManagerTest, ListenerMayStopBrowsingFromItsCallback)
{
    auto quitter = makeObject<RecordingListener>();
    auto stayer = makeObject<RecordingListener>();
    quitter->onFound = [&] { EXPECT_EQ(m_manager->stopBrowse(quitter, "qadrot", "tcp"), 0); };
    ASSERT_EQ(m_manager->browse(quitter, "qadrot", "tcp"), 0);
    ASSERT_EQ(m_manager->browse(stayer, "qadrot", "tcp"), 0);
    auto first = publishElsewhere("First", "_qadrot._tcp.", 1, "");
    // Each browse resolves what it finds and reports to every browse of the type: twice here.
    ASSERT_TRUE(runUntil([&] { return stayer->found.size() == 2; }));
    auto second = publishElsewhere("Second", "_qadrot._tcp.", 2, "");
    ASSERT_TRUE(runUntil([&] { return stayer->found.size() == 3; })) << "only the remaining browse reports now";
    EXPECT_EQ(quitter->found.size(), 1u);
}

TEST_F(PBonjourManagerTest, OwnServiceIsFoundByItsOwnBrowse)
{
    auto listener = makeObject<RecordingListener>();
    ASSERT_EQ(m_manager->browse(listener, "qadrot", "tcp"), 0);
    auto description = studio();
    ASSERT_EQ(m_manager->registerService(description), 0);
    ASSERT_TRUE(runUntil([&] { return listener->found.size() == 1; }));
    EXPECT_TRUE(listener->found[0]->isSameService(description));
    EXPECT_EQ(m_manager->unregisterService(description), 0);
    ASSERT_TRUE(runUntil([&] { return listener->lost.size() == 1; }));
    EXPECT_TRUE(listener->lost[0]->isSameService(description));
}

TEST(PBonjourManager, InitializeNeedsAContextWithHostClasses)
{
    auto manager = makeObject<PBonjourManager>();
    EXPECT_EQ(manager->initialize(nullptr), kInvalidArgument);
    auto plain = makeObject<FObject>();
    EXPECT_EQ(manager->initialize(plain), kResultFalse);
    EXPECT_EQ(manager->terminate(), kResultOk);
}

TEST(PBonjourManager, AnswersItsInterfaces)
{
    auto manager = makeObject<PBonjourManager>();
    EXPECT_TRUE(queryAs<INetworkFindServiceManager>(static_cast<FObject*>(manager.get())));
    auto base = queryAs<IPluginBase>(static_cast<FObject*>(manager.get()));
    ASSERT_TRUE(base);
    void* unknown = nullptr;
    ASSERT_EQ(manager->queryInterface(FUnknown::iid, &unknown), kResultOk);
    EXPECT_EQ(unknown, static_cast<void*>(static_cast<FUnknown*>(base.get())));
    static_cast<FUnknown*>(unknown)->release();
}

TEST_F(PBonjourManagerTest, TerminateWithdrawsEveryRegistrationAndBrowse)
{
    auto first = studio("First");
    auto second = studio("Second");
    ASSERT_EQ(m_manager->registerService(first), 0);
    ASSERT_EQ(m_manager->registerService(second), 0);
    auto listener = makeObject<RecordingListener>();
    ASSERT_EQ(m_manager->browse(listener, "qadrot", "tcp"), 0);
    EXPECT_EQ(m_manager->terminate(), kResultOk);
    EXPECT_TRUE(m_backend.getPublished().empty());
    EXPECT_EQ(m_manager->stopBrowse(listener, "qadrot", "tcp"), 1) << "the browse already ended";
    auto service = publishElsewhere("After", "_qadrot._tcp.", 1, "");
    Platform::MainRunLoop::instance().runFor(1s);
    EXPECT_TRUE(listener->found.empty()) << "a terminated manager polls nothing";
}

TEST(PBonjourManager, RegistersBeforeItIsInitialized)
{
    Net::InProcessDnsSd backend;
    Net::DnsSdBackend::install(&backend);
    auto manager = makeObject<PBonjourManager>();
    auto description = makeObject<NNetworkServiceDescription>("Early", "qadrot", "tcp", "local.");
    EXPECT_EQ(manager->registerService(description), 0) << "the replies are taken inside the call";
    EXPECT_STREQ(description->getHost(), "inprocess.local.");
    EXPECT_EQ(backend.getPublished().size(), 1u);
    EXPECT_EQ(manager->terminate(), kResultOk);
    manager = nullptr;
    Net::DnsSdBackend::install(nullptr);
}
