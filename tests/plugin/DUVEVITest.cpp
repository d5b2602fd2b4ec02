/*
 * Drives the device as a host would, through IPluginBase and IPlugDevice against a FakeHost, and
 * calls DUVEVI directly for call admission, node tracking and root objects. The fixture creates
 * the device but does not initialize it; tests that need host services call initialize themselves
 * and terminate before they end. TearDown then releases the device and expects it to hold no
 * reference to the host. Login state, admitted nodes, the node table and the remote factory are
 * shared by the whole process, so a test that changes the login state or admits a node puts that
 * back, or later tests would start from it.
 */
#include "plugin/DUVEVI.h"

#include "core/base/IUpdateHandler.h"
#include "core/base/UpdateHandler.h"
#include "objects/CmIterator.h"
#include "objects/CmUID.h"
#include "plugin/HostServices.h"
#include "plugin/LoginState.h"
#include "plugin/PluginClass.h"
#include "plugin/login/AuthenticatedNodes.h"
#include "plugin/login/ConnectedNodes.h"
#include "plugin/login/IDuvEVIImpl.h"
#include "plugin/login/VUXNodeContainer.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/factory/RemoteFactory.h"
#include "remote/factory/RemoteFactoryInterfaces.h"
#include "remote/interfaces/HostInterfaces.h"
#include "remote/node/LocalNode.h"
#include "remote/node/Node.h"
#include "remote/objects/TypeInfo.h"
#include "services/MainThreadPass.h"
#include "services/components/IPluginFactory.h"
#include "tests/plugin/support/FakeHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <unistd.h>

extern "C" IPluginFactory* GetPluginFactory();

namespace {

using namespace RemoteVUX;
using PluginTest::FakeHost;

// A device made through the module's factory, as a host makes it; released at the end.
class DUVEVITest : public ::testing::Test {
protected:
    // The factory reference is dropped as soon as the device exists. The device then lives on the
    // two references in m_base and m_device, and since the factory allows one live device at a
    // time, both must go before the next test's SetUp.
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
        // Checked after both releases, since the device may rightly hold host objects until it is
        // destroyed. m_host is a member, so it is still alive here.
        EXPECT_EQ(m_host.referencesHeld(), 0u) << "the device keeps references to the host after it went";
    }

    // The cast picks which of the fake host's interfaces is passed as the context.
    [[nodiscard]] ResultCode initialize() { return m_base->initialize(static_cast<IHostClasses*>(&m_host)); }
    // The process-wide local node's ID as text, in upper-case digits whatever case it was read
    // from.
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
    // The two sides may be different pointer types, so the addresses are compared as void*.
    EXPECT_EQ(static_cast<void*>(hostUpdateHandler()), static_cast<void*>(&m_host.updateHandler()));

    char name[256] = {};
    ASSERT_EQ(::gethostname(name, sizeof name), 0);
    std::string host = name;
    // Keeps the part before the first dot: "studio.local" becomes "studio". Without a dot, find
    // returns npos and substr keeps the whole name.
    host = host.substr(0, host.find('.'));
    EXPECT_EQ(DUVEVI::theDevice()->getDisplayName(), "Fake Host @ " + host);
    EXPECT_EQ(Remote::LocalNode::instance()->getName(), "Fake Host @ " + host);

    // Terminate must drop the host's services as well as succeed, because the host may destroy
    // them afterwards.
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
        // Breaks one service on the fake host. The lambdas capture nothing, so they convert to a
        // plain function pointer.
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
        // Everything is restored before each case, so exactly one service is broken at a time and
        // an earlier case cannot cause a later result.
        m_host.offersUserInterface = true;
        m_host.skinResult = kResultOk;
        m_host.offersApplicationInfo = true;
        c.spoil(m_host);
        EXPECT_EQ(initialize(), c.expected);
        // Terminate succeeds even after a failed initialize, and the same device can then be
        // initialized again for the next case.
        EXPECT_EQ(m_base->terminate(), kResultOk);
    }
}

TEST_F(DUVEVITest, AContextWithoutHostClassesIsRefused)
{
    // A null context gives 1, a different result from the 4 reported when the host is there but
    // lacks a service.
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
    // Around the one valid text lie 31 digits, 33 digits, 32 characters ending in a "g", 32 zeros
    // and an empty text. The zeros have the right form and are still refused, so length and digits
    // are not the whole rule.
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
        // Read before initialize, because a refused text must leave the current ID alone. The
        // local node outlives terminate, so after the first case this is the ID that case set.
        const std::string before = nodeIdText();
        ASSERT_EQ(initialize(), kResultOk);
        const std::string after = nodeIdText();
        if (c.taken)
            EXPECT_EQ(after, "0123456789ABCDEF0123456789ABCDEF");
        else
            EXPECT_EQ(after, before);
        // The section named here does not matter for the node ID: it is written to kNodeSection,
        // where the ID in use replaces a refused text.
        m_device->saveSettings("Some Section");
        const auto saved = m_host.settings().texts[{ DUVEVI::kNodeSection, DUVEVI::kNodeIdKey }];
        EXPECT_EQ(saved, after);
        EXPECT_EQ(m_base->terminate(), kResultOk);
    }
}

TEST_F(DUVEVITest, TheLoginSettingsAreReadAndAPasswordBecomesItsDigest)
{
    ASSERT_EQ(initialize(), kResultOk);
    // References into the fake host's own maps, so edits here are what the device reads, and its
    // writes show up here.
    auto& texts = m_host.settings().texts;
    auto& wide = m_host.settings().wideTexts;
    const std::string section = "Device Section";

    // A password found in the settings: its salted digest replaces it.
    texts[{ section, "Needs Authentication" }] = "1";
    wide[{ section, "Password" }] = u"secret";
    // One load does three things with the stored password: computes its digest, writes that digest
    // back as hex text and removes the plain entry.
    m_device->loadSettings(section.c_str());
    EXPECT_TRUE(LoginState::isLoginRequired());
    EXPECT_EQ((texts[{ section, "PasswordDigest" }]), "5b9e50c62d952598486b2a23379eb02b");
    // Asked with count, because operator[] would insert an empty entry and so create what is being
    // checked for.
    EXPECT_EQ((wide.count({ section, "Password" })), 0u);
    EXPECT_EQ(LoginState::digestToHex(LoginState::getPasswordDigest()), "5b9e50c62d952598486b2a23379eb02b");
    // Digested over UTF-8.
    EXPECT_EQ(LoginState::digestToHex(LoginState::computePasswordDigest(u"gr\u00FC\u00DFe")),
        "ff449b312f9a04dc71dae374d4ae5e45");

    struct Case {
        const char* what;
        std::string stored;
        const char* kept;
    };
    // The first text differs from the current digest in its last digit, 5 instead of 4, so taking
    // it is visible. The other two are malformed and must leave that digest in place, which makes
    // the order of the cases matter.
    const Case cases[] = {
        { "upper-case digits", "5B43C67CD68360DC84F95CD22D3A0965", "5b8aa06966b1413b4893849f59214135" },
        { "31 digits", "5b43c67cd68360dc84f95cd22d3a096", "5b8aa06966b1413b4893849f59214135" },
        { "a digit that is none", "5b43c67cd68360dc84f95cd22d3a096x", "5b8aa06966b1413b4893849f59214135" },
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
    // An empty password entry stays in the settings; only one that was turned into a digest is
    // removed.
    EXPECT_EQ((wide.count({ section, "Password" })), 1u);

    // Saving writes the state back, never a password.
    texts.clear();
    wide.clear();
    // The previous load turned login off. Turning it on here makes the saved "1" come from the
    // state, as the cleared maps no longer hold any setting.
    LoginState::setLoginRequired(true);
    m_device->saveSettings(section.c_str());
    EXPECT_EQ((texts[{ section, "Needs Authentication" }]), "1");
    EXPECT_EQ((texts[{ section, "PasswordDigest" }]), "5b8aa06966b1413b4893849f59214135");
    EXPECT_TRUE(wide.empty());
    EXPECT_EQ(m_base->terminate(), kResultOk);
    // Login state is static and would carry over into the next test.
    LoginState::setLoginRequired(false);
    LoginState::setPasswordDigest({});
}

// The server answers from initialize on, while the login state is still the default (off) until
// the host hands over the settings: a node admitted in between must not stay admitted once the
// settings turn login on.
TEST_F(DUVEVITest, AdmissionsMadeBeforeTheSettingsTurnedLoginOnAreDropped)
{
    ASSERT_EQ(initialize(), kResultOk);
    const std::string section = "Device Section";
    FUID early;
    ASSERT_TRUE(early.generate());
    // Only its address is used, as the identity of the login object that the admission belongs to.
    // The same address withdraws it again below.
    int loginObject = 0;
    AuthenticatedNodes::admit(early, &loginObject);
    ASSERT_TRUE(AuthenticatedNodes::isAdmitted(early));

    // Login goes from off to off, so the admission stays.
    m_host.settings().texts[{ section, "Needs Authentication" }] = "0";
    m_device->loadSettings(section.c_str());
    EXPECT_TRUE(AuthenticatedNodes::isAdmitted(early)) << "login stays off: nothing to undo";

    // The change from off to on is what drops admissions, not the value "1" itself: reading the
    // same "1" again further down keeps a new one.
    m_host.settings().texts[{ section, "Needs Authentication" }] = "1";
    m_device->loadSettings(section.c_str());
    EXPECT_TRUE(LoginState::isLoginRequired());
    EXPECT_FALSE(AuthenticatedNodes::isAdmitted(early));

    // Admissions made while login is on survive a later read of the same settings.
    AuthenticatedNodes::admit(early, &loginObject);
    m_device->loadSettings(section.c_str());
    EXPECT_TRUE(AuthenticatedNodes::isAdmitted(early));

    // The admission is keyed to a local variable's address, so it must be withdrawn before that
    // variable goes out of scope.
    static_cast<void>(AuthenticatedNodes::withdrawAdmission(&loginObject));
    EXPECT_EQ(m_base->terminate(), kResultOk);
    LoginState::setLoginRequired(false);
}

// Runs without initialize: the fixed answers need no host, while the setup view and the settings
// do.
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

namespace {

const FUID kCaller { 0x0A0A0A0A, 0x0B0B0B0B, 0x0C0C0C0C, 0x0D0D0D0D };

// An object published under a name, with the type info it is given.
class Impostor : public Remote::Object {
public:
    explicit Impostor(const char* name)
        : Object(name)
    { }
};

// The sender is kCaller in each message. The caller given to acceptCall is a separate argument,
// and the test below lets the two differ.
IPtr<Remote::DispatchMessage> messageFor(const FUID& iid, std::int32_t dispatchID)
{
    auto message = makeObject<Remote::DispatchMessage>();
    message->setInterfaceID(iid);
    message->setDispatchID(dispatchID);
    message->setSenderNodeID(kCaller);
    return message;
}

} // namespace

// Each target is tried with login off, with login on before admission, with login on after it, and
// from a second node. What counts as the factory or a login object is the object itself, not its
// name or its type info.
TEST_F(DUVEVITest, BeforeLoginOnlyTheFactorysListingAndCreationAndLoginObjectsAreReached)
{
    DUVEVI& device = *DUVEVI::theDevice();
    Remote::Object* factory = Remote::RemoteFactory::instance();
    ASSERT_NE(factory, nullptr);
    IPtr<Remote::Object> login = adopt(static_cast<Remote::Object*>(new IDuvEVIImpl(nullptr)));
    // Named like the factory, and claiming the login interface: neither makes it either.
    IPtr<Remote::Object> namedLikeTheFactory = adopt(static_cast<Remote::Object*>(new Impostor("RemoteFactory")));
    IPtr<Remote::Object> claimsTheLoginInterface = adopt(static_cast<Remote::Object*>(new Impostor("DUVEVI")));
    claimsTheLoginInterface->getReference().setTypeInfo(makeObject<Remote::TypeInfo>().get());
    // Lists the login interface in the type info of an object that is no IDuvEVIImpl, so a check
    // that trusted the type info would let it through.
    claimsTheLoginInterface->getReference().getTypeInfo()->addInterface(IDuvEVI::iid);
    IPtr<Remote::Object> value = adopt(static_cast<Remote::Object*>(new Impostor("value")));

    const FUID factoryIid = Remote::IRemoteFactory::iid;
    struct Case {
        const char* what;
        Remote::Object* target;
        FUID iid;
        std::int32_t dispatchID;
        // The expected answer in each of the three states, in the order they are tried.
        bool loginOff, beforeLogin, afterLogin;
    };
    // On the factory itself, dispatch IDs 0 and 1 are open before login and 2 is not. A call
    // without a target passes while login is off, but with login on even an admitted node is
    // refused.
    const Case cases[] = {
        { "factory getClasses", factory, factoryIid, 0, true, true, true },
        { "factory createInstance", factory, factoryIid, 1, true, true, true },
        { "factory releaseInstance", factory, factoryIid, 2, true, false, true },
        { "login object isLoginNeeded", login.get(), IDuvEVI::iid, 1, true, true, true },
        { "login object login", login.get(), IDuvEVI::iid, 2, true, true, true },
        { "another object", value.get(), RemoteVUX::IValue2::iid, 2, true, false, true },
        { "an object named RemoteFactory", namedLikeTheFactory.get(), factoryIid, 0, true, false, true },
        { "an object whose type info lists the login interface", claimsTheLoginInterface.get(), IDuvEVI::iid, 1, true,
            false, true },
        { "no target", nullptr, factoryIid, 0, true, false, false },
    };
    LoginState::setPasswordDigest(LoginState::computePasswordDigest(u"secret"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IPtr<Remote::DispatchMessage> message = messageFor(c.iid, c.dispatchID);
        LoginState::setLoginRequired(false);
        EXPECT_EQ(device.acceptCall(c.target, *message, kCaller), c.loginOff || !c.target);
        LoginState::setLoginRequired(true);
        EXPECT_EQ(device.acceptCall(c.target, *message, kCaller), c.beforeLogin);
        AuthenticatedNodes::admit(kCaller, login.get());
        EXPECT_EQ(device.acceptCall(c.target, *message, kCaller), c.afterLogin);
        // Another node's admission does not count for this caller.
        EXPECT_EQ(device.acceptCall(c.target, *message, FUID(1, 2, 3, 4)), c.beforeLogin);
        // Takes kCaller's admission back, so the next row starts with a caller that is not
        // admitted.
        static_cast<void>(AuthenticatedNodes::withdrawAdmission(login.get()));
    }
    LoginState::setLoginRequired(false);
    LoginState::setPasswordDigest({});
}

TEST_F(DUVEVITest, TheNodeTableFollowsTheConnectedNodes)
{
    DUVEVI& device = *DUVEVI::theDevice();
    VUXNodeContainer& table = *VUXNodeContainer::instance();
    // Keeps the messages it is sent, so a test can count how often the table reported a change.
    struct Counter : public FObject {
        void update(FUnknown*, std::int32_t message) override { messages.push_back(message); }
        std::vector<std::int32_t> messages;
    };
    ASSERT_TRUE(UpdateHandler::instance(true)); // keeps the dependents and the queued changes
    auto counter = makeObject<Counter>();
    table.addDependent(counter.get());

    // The node with the higher ID connects first, so the row order cannot come from the order of
    // connecting. Its 0xF0 must also sort after 0x10, which a comparison of signed bytes would get
    // wrong.
    const FUID later { 0xF0000000, 0, 0, 1 };
    const FUID earlier { 0x10000000, 0, 0, 1 };
    auto first = makeObject<Remote::Node>();
    first->setNodeID(later);
    first->setName("Tablet \xC3\xA9");
    auto second = makeObject<Remote::Node>();
    second->setNodeID(earlier);
    second->setName("Phone");
    // Each change is told once the main thread passes (changes before a pass are told together).
    const auto toldAfterPass = [&] {
        const std::size_t before = counter->messages.size();
        Services::runMainThreadPass();
        return counter->messages.size() - before;
    };
    device.nodeConnected(first.get());
    device.nodeConnected(second.get());
    EXPECT_EQ(toldAfterPass(), 1u);
    EXPECT_EQ(first->getFlags() & Remote::Node::kQueuesCalls, 0) << "a node that is no web client queues no calls";
    ASSERT_EQ(table.count(), 2u);
    // Rows in the order of the IDs' bytes.
    EXPECT_EQ(table.rowAt(0)->second, "Phone");
    EXPECT_EQ(table.rowAt(1)->second, "Tablet \xC3\xA9");
    EXPECT_FALSE(table.rowAt(2).has_value());

    // The same ID again replaces the name.
    auto again = makeObject<Remote::Node>();
    again->setNodeID(later);
    again->setName("Tablet, second tab");
    device.nodeConnected(again.get());
    EXPECT_EQ(toldAfterPass(), 1u);
    EXPECT_EQ(table.count(), 2u);
    EXPECT_EQ(table.nameOf(later), "Tablet, second tab");

    // A node that goes leaves the table and loses its admissions.
    int loginObject = 0;
    // Puts the node in both other tables first, so that its removal from them on disconnecting can
    // be seen.
    AuthenticatedNodes::admit(later, &loginObject);
    static_cast<void>(ConnectedNodes::instance()->add(later));
    // The entry is found by node ID, not by object: this node has the same ID as the first one and
    // removes the row that ID owns.
    device.nodeDisconnected(again.get());
    EXPECT_EQ(toldAfterPass(), 1u);
    EXPECT_FALSE(table.nameOf(later).has_value());
    EXPECT_FALSE(AuthenticatedNodes::isAdmitted(later));
    EXPECT_FALSE(ConnectedNodes::instance()->contains(later));
    // A node the table does not hold changes nothing.
    device.nodeDisconnected(again.get());
    EXPECT_EQ(toldAfterPass(), 0u);
    device.nodeDisconnected(second.get());
    EXPECT_EQ(toldAfterPass(), 1u);
    EXPECT_EQ(table.count(), 0u);
    // The table outlives this test, so the counter has to be taken off it before it is destroyed.
    table.removeDependent(counter.get());
}

TEST_F(DUVEVITest, TheLoginInterfaceMakesALoginObjectAndAnUnknownClassNothing)
{
    // The call returns an object with a reference for the caller, which adopt takes over without
    // adding another.
    IPtr<FUnknown> login = adopt(DUVEVI::createRootObject(IDuvEVI::iid));
    ASSERT_TRUE(login);
    EXPECT_NE(castObject<IDuvEVIImpl>(login.get()), nullptr);
    EXPECT_EQ(DUVEVI::createRootObject(FUID(1, 2, 3, 4)), nullptr);
    // The device's own class ID makes nothing here; the device comes from the plugin factory.
    EXPECT_EQ(DUVEVI::createRootObject(kDeviceClassId), nullptr);
}

TEST_F(DUVEVITest, TheFactoryOffersTheNineRootClassesInOrder)
{
    ASSERT_EQ(initialize(), kResultOk);
    Remote::RemoteFactory* factory = Remote::RemoteFactory::instance();
    ASSERT_NE(factory, nullptr);
    IPtr<CmContainer> classes = adopt(factory->getClasses());
    ASSERT_TRUE(classes);
    std::vector<FUID> offered;
    // The walk ends at the first null from next. Entries that are not a CmUID are passed over
    // instead of being counted.
    std::unique_ptr<CmIterator> walk = classes->newIterator();
    for (CmObject* entry = walk->next(); entry; entry = walk->next())
        if (auto* id = castObject<CmUID>(entry))
            offered.push_back(*id);
    // The system information first, then the device's classes in the order they are registered
    // (a device initialized again earlier in this program registers them again after these).
    const std::vector<FUID> expected { Remote::IRemoteSystemInfo::iid, ITransportDevice::iid, IArrangerDevice::iid,
        IDuvEVI::iid, RemoteVUX::IValue2::iid, IActionManager::iid, IProjectInformation::iid, IDeviceList::iid,
        IRemoteUpdateHandler::iid };
    // An assertion, since taking the first nine entries below would run past the end of a shorter
    // list.
    ASSERT_GE(offered.size(), expected.size());
    EXPECT_EQ(std::vector<FUID>(offered.begin(), offered.begin() + 9), expected);
    EXPECT_EQ(m_base->terminate(), kResultOk);
}
