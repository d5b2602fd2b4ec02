// The plug-in's server as clients meet it: the stand-in host runs the real bundle with a settings
// file, web clients (Node's ws, tests/peers/node/call-session.js) and raw HTTP requests call it.
#include "core/base/FUID.h"
#include "files/text/Md5.h"
#include "objects/CmUID.h"
#include "plugin/LoginState.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/factory/RemoteFactory.h"
#include "remote/factory/RemoteFactoryInterfaces.h"
#include "remote/interfaces/HostInterfaces.h"
#include "remote/objects/Reference.h"
#include "tests/host/support/ServingHostTest.h"
#include "tests/host/support/Session.h"
#include "tests/plugin/support/RemoteCallPost.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace HostTest;
using PluginTest::httpExchange;

// The first column of a settings line; the key, a type letter and the value follow, separated by
// tabs.
const std::string kSection = "VUX Remote Device";

std::string upperCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

const FUID kFactory = Remote::IRemoteFactory::iid;
const FUID kLogin = RemoteVUX::IDuvEVI::iid;
const FUID kSystemInfo = Remote::IRemoteSystemInfo::iid;
// These are positions in the respective interface, so the same number means different methods on
// the factory and on the login object.
constexpr int kGetClasses = 0, kReleaseInstance = 2;
constexpr int kGetName = 0, kIsLoginNeeded = 1, kLoginMethod = 2, kGetVersion = 3;

// The credential goes between JSON quotes unescaped, so it must not hold a quote or a backslash.
std::string loginStep(const std::string& credential)
{
    return step("login", kLogin, kLoginMethod, "[\"" + credential + "\"]");
}

// A getClasses call record of the sender to the server's factory, posted as the HTTP binding takes it.
std::string getClassesRequest(const FUID& sender, const FUID& serverID)
{
    // The message names the method and carries no arguments. The sender is passed to the post
    // separately, which lets a test claim any node as the sender.
    auto message = makeObject<Remote::DispatchMessage>();
    message->setInterfaceID(Remote::IRemoteFactory::iid);
    message->setDispatchID(kGetClasses);
    message->setFlags(Remote::DispatchMessage::kReplyWanted);
    // A reference names its target by node and object: the server's ID from its hello, and the
    // factory's fixed object ID.
    const Remote::Reference factory(
        CmUID(serverID), CmUID(Remote::RemoteFactory::kObjectID), Remote::RemoteFactory::kName, nullptr);
    return PluginTest::remoteCallPost(sender, factory, *message);
}

// The number changes the first and last part, so each n gives another node: 1 gives 0xC11E0001 and
// 0x44444445. Tests use different numbers to keep their clients apart.
FUID clientID(std::uint32_t n)
{
    return FUID(0xC11E0000 + n, 0x22222222, 0x33333333, 0x44444444 + n);
}

// The stand-in host with the plug-in, started with the settings lines given, ended with "quit".
class LoginServer : public ServingHostTest {
protected:
    // A fresh client still gets the class list: the host serves on.
    void expectServing()
    {
        // The class list is served before login too, so this works whatever the settings. Number
        // 99 is used by no other session here, and rfind() from position 0 tests for a prefix.
        Session check(m_port, clientID(99), steps({ step("factory", kFactory, kGetClasses) }));
        EXPECT_EQ(check.reply(0).rfind(R"([{"GUID":")", 0), 0u) << check.output();
    }
};

// The salt is the login interface's ID in hex, followed directly by the password's UTF-8 bytes.
std::string salted(const std::string& password)
{
    return hexOf(RemoteVUX::IDuvEVI::iid) + password;
}

TEST_F(LoginServer, LoginOffServesTheHelloTheRootClassesInOrderAndTheLoginObject)
{
    // With no settings lines, login stays off and no password is set.
    startHost({ .settingsLines = "" });
    // Replies are numbered by step from 0, so reply(2) below is the answer to isLoginNeeded and
    // reply(5) the answer to the login attempt.
    Session session(m_port, clientID(1),
        steps({ step("factory", kFactory, kGetClasses), createStep(kLogin, "login"),
            step("login", kLogin, kIsLoginNeeded), step("login", kLogin, kGetVersion), step("login", kLogin, kGetName),
            loginStep("anything") }));
    session.finish();
    // The hello gives the machine's name up to its first dot, so a name such as "studio.local" is
    // expected as "studio".
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host), 0);
    std::string shortHost = host;
    shortHost = shortHost.substr(0, shortHost.find('.'));
    EXPECT_NE(session.output().find(R"(","name":"VUX Stand-in Host @ )" + shortHost + R"("})"), std::string::npos)
        << session.output();

    // The system information, then the eight root classes in their order.
    const FUID classes[]
        = { Remote::IRemoteSystemInfo::iid, RemoteVUX::ITransportDevice::iid, RemoteVUX::IArrangerDevice::iid,
              RemoteVUX::IDuvEVI::iid, RemoteVUX::IValue2::iid, RemoteVUX::IActionManager::iid,
              RemoteVUX::IProjectInformation::iid, RemoteVUX::IDeviceList::iid, RemoteVUX::IRemoteUpdateHandler::iid };
    // Builds the expected JSON by hand, so the order and spelling are compared exactly. The comma
    // is added once the text is longer than the opening bracket.
    std::string listed = "[";
    for (const FUID& id : classes)
        listed += (listed.size() > 1 ? "," : "") + std::string(R"({"GUID":")") + hexOf(id) + R"(","_cID":"CmUID"})";
    EXPECT_EQ(session.reply(0), listed + "]");
    EXPECT_NE(session.reply(1).find(R"("typeInfo":[{"GUID":")" + hexOf(kLogin)), std::string::npos) << session.output();
    EXPECT_EQ(session.reply(2), "0");
    EXPECT_EQ(session.reply(3), R"({"s":"1.0.8","_cID":"CmString"})");
    EXPECT_EQ(session.reply(4), R"({"s":"VUX Stand-in Host","_cID":"CmString"})");
    EXPECT_EQ(session.reply(5), "1") << "no password set: no credential is right";
}

TEST_F(LoginServer, LoginOnTakesTheRightCredentialsOnlyAndTheDigestSurvivesARestart)
{
    // The first start gets the password in clear text, as a user would write it into the settings.
    startHost({ .settingsLines = kSection + "\tNeeds Authentication\ti\t1\n" + kSection + "\tPassword\tw\tsecret\n" });
    // Works out the digest independently of the host: the MD5 of the salt and the password in one
    // piece.
    const std::string digest
        = RemoteVUX::LoginState::digestToHex(computeMd5(salted("secret").data(), salted("secret").size()));
    // The password is replaced by its digest at once.
    stopHost();
    // Read after the host has stopped, so what is checked is what the next start will find.
    const std::string stored = settingsText();
    EXPECT_EQ(storedValue(stored, "PasswordDigest"), digest) << stored;
    EXPECT_EQ(stored.find("\tPassword\t"), std::string::npos) << stored;
    // No lines are given this time: the login requirement and the digest must both come from what
    // the first run stored.
    startHost({ .settingsLines = "" });

    struct Case {
        const char* what;
        std::string credential;
        const char* answer;
    };
    const Case cases[] = {
        { "wrong", "wrong", "1" },
        { "salted text", salted("secret"), "0" },
        { "digest", digest, "0" },
        { "digest in upper case", upperCase(digest), "0" },
        { "32 zeros", std::string(32, '0'), "1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All the cases use the same client ID one after another, so the first answer below also
        // shows that an earlier login ended with its connection.
        Session session(m_port, clientID(2),
            steps({ createStep(kLogin, "login"), step("login", kLogin, kIsLoginNeeded), loginStep(c.credential),
                step("login", kLogin, kIsLoginNeeded), createStep(kSystemInfo, "info"),
                step("info", kSystemInfo, 0) }));
        EXPECT_EQ(session.reply(1), "1") << session.output();
        EXPECT_EQ(session.reply(2), c.answer) << session.output();
        // The login's own verdict and this answer agree: after "0" login is no longer needed,
        // after "1" it still is.
        EXPECT_EQ(session.reply(3), std::string(c.answer) == "0" ? "0" : "1") << session.output();
        // Before login the system information is created but not reached: the connection ends.
        if (std::string(c.answer) == "0")
            EXPECT_EQ(session.reply(5).rfind("{", 0), 0u) << session.output();
        else
            EXPECT_EQ(session.reply(5), "closed") << session.output();
    }
    expectServing();
}

TEST_F(LoginServer, ANonAsciiPasswordLogsInAsTextAndAsDigest)
{
    // The literal is split before the "e" because e is a hex digit and would otherwise be read as
    // part of the escape \x9F. The same split appears in the credentials below.
    const std::string password = "gr\xC3\xBC\xC3\x9F"
                                 "e \xE6\x97\xA5";
    startHost({ .settingsLines
        = kSection + "\tNeeds Authentication\ti\t1\n" + kSection + "\tPassword\tw\t" + password + "\n" });
    const std::string digest
        = RemoteVUX::LoginState::digestToHex(computeMd5(salted(password).data(), salted(password).size()));
    // The third credential is the salted password without its last word, so a comparison that
    // stopped at the non-ASCII part would wrongly accept it.
    for (const std::string& credential : { salted(password), digest,
             salted("gr\xC3\xBC\xC3\x9F"
                    "e") }) {
        Session session(m_port, clientID(3), steps({ createStep(kLogin, "login"), loginStep(credential) }));
        EXPECT_EQ(session.reply(1),
            credential
                    == salted("gr\xC3\xBC\xC3\x9F"
                              "e")
                ? "1"
                : "0")
            << session.output();
    }
    // The stored digest equals the one computed from the UTF-8 bytes here, so the host hashes the
    // password in that form too.
    stopHost();
    EXPECT_EQ(storedValue(settingsText(), "PasswordDigest"), digest);
}

// Each way around the login or the sender check is refused, and the host serves on.
TEST_F(LoginServer, BypassesAreRefusedAndTheHostServesOn)
{
    startHost({ .settingsLines = kSection + "\tNeeds Authentication\ti\t1\n" + kSection + "\tPassword\tw\tsecret\n" });
    const FUID loggedIn = clientID(10);
    const FUID intruder = clientID(11);
    // The logged-in client stays connected while the others try.
    Session owner(m_port, loggedIn,
        steps({ createStep(kLogin, "login"), loginStep(salted("secret")), createStep(kSystemInfo, "info"),
            step("info", kSystemInfo, 0), pauseStep(8000), step("info", kSystemInfo, 0) }));
    // Reaching the pause means that the login and the first call are done and the owner's
    // connection is still open, which the attempts below need.
    ASSERT_TRUE(owner.waitFor("step 4 paused")) << owner.output();
    ASSERT_NE(owner.output().find("step 3 reply {"), std::string::npos) << "logged in: " << owner.output();
    // The 7 skips the characters of "uid":" and the 32 hex digits after them are the server's node
    // ID.
    const std::string hello = owner.output().substr(owner.output().find("\"uid\":\"") + 7, 32);
    const FUID serverID = [&] {
        FUID id;
        EXPECT_TRUE(id.fromString(hello.c_str())) << owner.output();
        return id;
    }();

    {
        SCOPED_TRACE("the \"S\" of a logged-in client");
        // The intruder may create the object, but its next call names the owner as the sender; the
        // connection ends instead of an answer.
        Session session(m_port, intruder,
            steps({ createStep(kSystemInfo, "info"),
                step("info", kSystemInfo, 0, "[]", R"(,"sender":")" + hexOf(loggedIn) + R"(")") }));
        EXPECT_EQ(session.reply(0).rfind("{", 0), 0u) << session.output();
        EXPECT_EQ(session.reply(1), "closed") << session.output();
    }
    {
        SCOPED_TRACE("HTTP with the Sender of a logged-in client");
        // The same request is sent from two local addresses. It is answered from the one the owner
        // connected from and refused from the other, so the sender's ID alone is not enough.
        const std::string fromOwnAddress = httpExchange("127.0.0.1", m_port, getClassesRequest(loggedIn, serverID));
        EXPECT_EQ(fromOwnAddress.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << "its own address: answered";
        const std::string fromElsewhere = httpExchange("127.0.0.2", m_port, getClassesRequest(loggedIn, serverID));
        // A refusal is still a reply: the server must say something other than 200, not fall
        // silent.
        EXPECT_FALSE(fromElsewhere.empty());
        EXPECT_EQ(fromElsewhere.rfind("HTTP/1.1 200 OK\r\n", 0), std::string::npos) << fromElsewhere;
        // A node that never connected.
        const std::string unknown = httpExchange("127.0.0.1", m_port, getClassesRequest(clientID(14), serverID));
        EXPECT_EQ(unknown.rfind("HTTP/1.1 200 OK\r\n", 0), std::string::npos) << unknown;
    }
    {
        SCOPED_TRACE("releaseInstance of the factory, then the factory still lists");
        const std::string factoryArgument = R"([{"reference":{"nodeID":")" + hexOf(serverID) + R"(","objectID":")"
            + hexOf(Remote::RemoteFactory::kObjectID) + R"("}}])";
        // A one-way call brings no reply, so its effect has to be seen in the class list asked for
        // in the step after it.
        const std::string release = step("factory", kFactory, kReleaseInstance, factoryArgument, R"(,"oneWay":true)");
        // Before login the filter refuses it (the connection ends).
        Session refused(m_port, intruder, steps({ release, step("factory", kFactory, kGetClasses) }));
        EXPECT_EQ(refused.reply(1), "<none>") << refused.output();
        // After login the factory itself refuses to go.
        Session session(m_port, clientID(13),
            steps({ createStep(kLogin, "login"), loginStep(salted("secret")), release,
                step("factory", kFactory, kGetClasses) }));
        // Shows that this client really is logged in, so the list that follows proves the factory
        // survived, not that the release was stopped earlier.
        EXPECT_EQ(session.reply(1), "0") << session.output();
        EXPECT_EQ(session.reply(3).rfind(R"([{"GUID":")", 0), 0u) << session.output();
    }
    {
        SCOPED_TRACE("an argument naming the device's class");
        // The argument is an object claiming the login object's own class where a text belongs.
        // The connection ends before the login method can give a verdict.
        Session session(m_port, intruder,
            steps({ createStep(kLogin, "login"), step("login", kLogin, kLoginMethod, R"([{"_cID":"DUVEVI"}])") }));
        EXPECT_EQ(session.reply(1), "closed") << session.output();
    }
    {
        SCOPED_TRACE("a call on the proxy of another node's factory");
        // The server holds a proxy of the owner's factory; a call to it is not relayed there.
        const std::string onProxy = R"({"ref":{"nodeID":")" + hexOf(loggedIn) + R"(","objectID":")"
            + hexOf(Remote::RemoteFactory::kObjectID) + R"("},"iid":")" + hexOf(kFactory) + R"(","dispatchID":0})";
        // No step logs in or creates anything first, so the reference in the call is all the
        // server has to go by.
        Session session(m_port, intruder, steps({ onProxy }));
        EXPECT_EQ(session.reply(0), "0") << "answered as an unknown target: " << session.output();
    }
    // Run while the owner is still connected, after all the attempts, to show that none of them
    // stopped the server for others.
    expectServing();
    // Waits for the owner's remaining steps; its full output is needed for the two checks below.
    owner.finish();
    EXPECT_EQ(owner.output().find("call "), std::string::npos)
        << "nothing was relayed to the owner: " << owner.output();
    // Step 5 is the call after the pause, so it ran on the same login that was there before the
    // others tried.
    EXPECT_EQ(owner.reply(5).rfind("{", 0), 0u) << "the owner stayed logged in: " << owner.output();
}

TEST_F(LoginServer, WithoutAPasswordLoginIsRefusedEvenWithZeros)
{
    // Login is required but no password is given, a setup in which no credential may succeed.
    startHost({ .settingsLines = kSection + "\tNeeds Authentication\ti\t1\n" });
    Session session(m_port, clientID(20),
        steps({ createStep(kLogin, "login"), loginStep(std::string(32, '0')), step("login", kLogin, kIsLoginNeeded),
            createStep(kSystemInfo, "info"), step("info", kSystemInfo, 0) }));
    EXPECT_EQ(session.reply(1), "1") << session.output();
    // The refused attempt left the client as it was, so login is still needed and the later call
    // on the system information ends the connection.
    EXPECT_EQ(session.reply(2), "1");
    EXPECT_EQ(session.reply(4), "closed");
    expectServing();
}

} // namespace
