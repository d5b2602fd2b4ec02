/*
 * Calls the login object through invoke(), as a remote client would, and compares its answers with
 * the admission tables. The helpers wrap values in variants, call() builds the message for a
 * sender and a method index, and Call keeps the message so that the reply can be read as a number
 * or a text. The password and the admissions are shared by all tests, so the fixture clears them
 * after each one, and a test that needs a password sets it first.
 */
#include "plugin/login/IDuvEVIImpl.h"

#include "core/base/UpdateHandler.h"
#include "core/text/String.h"
#include "objects/CmUID.h"
#include "objects/CmVariant.h"
#include "plugin/LoginState.h"
#include "plugin/login/AuthenticatedNodes.h"
#include "plugin/login/ConnectedNodes.h"
#include "remote/dispatch/DispatchMessage.h"
#include "services/MainThreadPass.h"
#include "tests/plugin/support/FakeHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace RemoteVUX;
using Remote::DispatchMessage;

const FUID kClient { 0x11111111, 0x22222222, 0x33333333, 0x44444444 };
const FUID kOtherClient { 0x55555555, 0x66666666, 0x77777777, 0x88888888 };

// The salt is the login interface's own ID as plain text, so a client can build it without asking
// the server. The buffer starts zeroed and has the size the ID class names for this form.
std::string saltText()
{
    char text[FUID::kPlainTextSize] = {};
    IDuvEVI::iid.toString(text);
    return text;
}

IPtr<CmVariant> textArgument(const std::u16string& text)
{
    auto value = makeObject<CmVariant>();
    // take() gives up the helper's reference and setOwned() makes the variant its owner, so the
    // text lives as long as the argument.
    value->setObject(static_cast<CmObject*>(makeObject<CmString>(text.c_str()).take()));
    value->setOwned(true);
    return value;
}

IPtr<CmVariant> numberArgument(std::int64_t number)
{
    return makeObject<CmVariant>(number);
}

// Gives an argument that is an object but not a text, to tell the check for the class from a mere
// check for an object.
IPtr<CmVariant> idArgument(const FUID& id)
{
    auto value = makeObject<CmVariant>();
    value->setObject(static_cast<CmObject*>(makeObject<CmUID>(id).take()));
    value->setOwned(true);
    return value;
}

std::u16string wide(const std::string& utf8)
{
    String text(utf8.c_str());
    // The test's texts are ASCII or written as UTF-16 literals: widening keeps them.
    return text.text16() ? std::u16string(text.text16()) : std::u16string();
}

// A call of the login interface from the sender, as the bindings hand it to the object.
struct Call {
    Remote::DispatchResult result = Remote::kDispatchFailed;
    IPtr<DispatchMessage> message;

    // -1 stands for a reply without a value, which the case tables use as an expected answer.
    [[nodiscard]] std::int64_t answer() const
    {
        CmVariant* value = message->peekReturnValue();
        return value ? value->getInt() : -1;
    }
    [[nodiscard]] std::string text() const
    {
        CmVariant* value = message->peekReturnValue();
        auto* object = value ? value->getObjectOfClass(CmString::kClassName) : nullptr;
        if (!object)
            return "<none>";
        // The conversion changes the string it is called on, so it runs on a copy and the reply
        // stays as it was.
        String copy(static_cast<const String&>(*static_cast<CmString*>(object)));
        return copy.convertTo8Bit(CodePage::UTF8) && copy.text8() ? copy.text8() : "";
    }
};

// The arguments come by value because take() empties each pointer as the message receives it. The
// sender is set on the message, so one login object can be called in the name of several nodes.
Call call(IDuvEVIImpl& login, std::int32_t dispatchID, const FUID& sender, std::vector<IPtr<CmVariant>> arguments = {})
{
    Call made;
    made.message = makeObject<DispatchMessage>();
    made.message->setInterfaceID(IDuvEVI::iid);
    made.message->setDispatchID(dispatchID);
    made.message->setFlags(DispatchMessage::kReplyWanted);
    made.message->setSenderNodeID(sender);
    for (IPtr<CmVariant>& argument : arguments)
        made.message->addArgument(argument.take(), false);
    made.result = login.invoke(*made.message);
    return made;
}

// The positions of the methods in the login interface, sent as the dispatch ID.
constexpr std::int32_t kGetName = 0;
constexpr std::int32_t kIsLoginNeeded = 1;
constexpr std::int32_t kLogin = 2;
constexpr std::int32_t kGetVersion = 3;

// Login state as a test sets it; cleared again afterwards, with every admission.
class IDuvEVIImplTest : public ::testing::Test {
protected:
    // Both tables are cleared before the last pass, so changes still queued are worked off here
    // and do not reach the next test.
    void TearDown() override
    {
        LoginState::setLoginRequired(false);
        LoginState::setPasswordDigest({});
        AuthenticatedNodes::clear();
        ConnectedNodes::instance()->clear();
        Services::runMainThreadPass();
    }
    // Login is switched on and the digest is stored, not the password; credentials are compared
    // with that digest.
    static void requirePassword(const char16_t* password)
    {
        LoginState::setLoginRequired(true);
        LoginState::setPasswordDigest(LoginState::computePasswordDigest(password));
    }
    // Each call gives a new object with no admission of its own. It gets the fixture's host, from
    // which it takes its name.
    [[nodiscard]] IPtr<IDuvEVIImpl> makeLogin() { return adopt(new IDuvEVIImpl(&m_host)); }

    PluginTest::FakeHost m_host;
};

TEST_F(IDuvEVIImplTest, CredentialsAreTheDigestInEitherCaseOrTheSaltedText)
{
    requirePassword(u"secret");
    const std::string digest = LoginState::digestToHex(LoginState::getPasswordDigest());
    std::string upper = digest;
    // The cast to unsigned char is needed because toupper() is undefined for negative values.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string oneDigitOff = digest;
    // Changes the last of the 32 digits to one that surely differs: 0 becomes 1, and any other
    // digit becomes 0.
    oneDigitOff[31] = oneDigitOff[31] == '0' ? '1' : '0';
    // The salt is hashed as text, so its letter case matters, while a digest is accepted in either
    // case. The case below relies on the ID holding at least one letter.
    std::string lowerSalt = saltText();
    for (char& c : lowerSalt)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    struct Case {
        const char* what;
        std::u16string credential;
        std::int64_t answer;
    };
    const Case cases[] = {
        { "wrong password", u"wrong", IDuvEVI::kLoginRefused },
        { "the password alone, unsalted", u"secret", IDuvEVI::kLoginRefused },
        { "salted text", wide(saltText() + "secret"), IDuvEVI::kLoginAccepted },
        { "salt written in lower case", wide(lowerSalt + "secret"), IDuvEVI::kLoginRefused },
        { "digest", wide(digest), IDuvEVI::kLoginAccepted },
        { "digest in upper case", wide(upper), IDuvEVI::kLoginAccepted },
        { "digest with one digit changed", wide(oneDigitOff), IDuvEVI::kLoginRefused },
        { "digest cut to 31 digits", wide(digest.substr(0, 31)), IDuvEVI::kLoginRefused },
        { "32 zeros", wide(std::string(32, '0')), IDuvEVI::kLoginRefused },
        { "empty", u"", IDuvEVI::kLoginRefused },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object per case, so an accepted login cannot help the case after it.
        IPtr<IDuvEVIImpl> login = makeLogin();
        EXPECT_EQ(call(*login, kIsLoginNeeded, kClient).answer(), 1);
        // A refusal is a normal answer: the dispatch itself succeeds and the verdict is in the
        // return value.
        const Call tried = call(*login, kLogin, kClient, { textArgument(c.credential) });
        ASSERT_EQ(tried.result, Remote::kDispatchOk);
        EXPECT_EQ(tried.answer(), c.answer);
        const bool accepted = c.answer == IDuvEVI::kLoginAccepted;
        // The answer turns to 0 once the node is admitted. A refused login leaves it at 1 and adds
        // nothing to either table.
        EXPECT_EQ(call(*login, kIsLoginNeeded, kClient).answer(), accepted ? 0 : 1);
        EXPECT_EQ(AuthenticatedNodes::isAdmitted(kClient), accepted);
        EXPECT_EQ(ConnectedNodes::instance()->contains(kClient), accepted);
        // Another node is not admitted by this node's login.
        EXPECT_EQ(call(*login, kIsLoginNeeded, kOtherClient).answer(), 1);
        // Drops the last reference, which ends the object and with it the admission, so the next
        // case starts clean.
        login = nullptr;
        EXPECT_FALSE(AuthenticatedNodes::isAdmitted(kClient)) << "the admission goes with its login object";
        EXPECT_FALSE(ConnectedNodes::instance()->contains(kClient));
    }
}

TEST_F(IDuvEVIImplTest, ANonAsciiPasswordLogsInBothWays)
{
    // The password mixes accented and Japanese letters, so a step that narrowed it to ASCII or to
    // one byte per letter would change its digest.
    const std::u16string password = u"gr\u00FC\u00DFe \u65E5\u672C";
    requirePassword(password.c_str());
    const std::string digest = LoginState::digestToHex(LoginState::getPasswordDigest());
    for (const std::u16string& credential : { wide(saltText()) + password, wide(digest) }) {
        IPtr<IDuvEVIImpl> login = makeLogin();
        EXPECT_EQ(call(*login, kLogin, kClient, { textArgument(credential) }).answer(), IDuvEVI::kLoginAccepted);
    }
    // The same letters in another form are another password.
    IPtr<IDuvEVIImpl> login = makeLogin();
    EXPECT_EQ(call(*login, kLogin, kClient, { textArgument(wide(saltText()) + u"grusse \u65E5\u672C") }).answer(),
        IDuvEVI::kLoginRefused);
}

TEST_F(IDuvEVIImplTest, WithoutAPasswordNoCredentialLogsIn)
{
    LoginState::setLoginRequired(true);
    // No password is set here, since the fixture cleared the digest. The bare salt is in the list
    // because it is what a client would send for an empty password.
    const std::u16string credentials[] = { wide(std::string(32, '0')), wide(saltText()), u"", wide(saltText() + "x") };
    for (const std::u16string& credential : credentials) {
        IPtr<IDuvEVIImpl> login = makeLogin();
        EXPECT_EQ(call(*login, kLogin, kClient, { textArgument(credential) }).answer(), IDuvEVI::kLoginRefused);
        EXPECT_FALSE(AuthenticatedNodes::isAdmitted(kClient));
    }
}

TEST_F(IDuvEVIImplTest, ArgumentsOfTheWrongKindOrCountAreRefused)
{
    requirePassword(u"secret");
    // One object serves all the cases, since none of them may admit the node; the check at the end
    // of the loop confirms it.
    IPtr<IDuvEVIImpl> login = makeLogin();
    struct Case {
        const char* what;
        std::int32_t dispatchID;
        std::vector<IPtr<CmVariant>> arguments;
        Remote::DispatchResult result;
        std::int64_t answer; // -1: no return value
    };
    std::vector<Case> cases;
    // A wrong kind of argument is answered by the login method itself, with kLoginNotAText and a
    // successful dispatch. A wrong number of arguments fails in the dispatch and leaves no return
    // value.
    cases.push_back(
        { "login with a number", kLogin, { numberArgument(5) }, Remote::kDispatchOk, IDuvEVI::kLoginNotAText });
    cases.push_back(
        { "login with an ID object", kLogin, { idArgument(kClient) }, Remote::kDispatchOk, IDuvEVI::kLoginNotAText });
    cases.push_back({ "login without argument", kLogin, {}, Remote::kDispatchWrongArguments, -1 });
    cases.push_back(
        { "login with two", kLogin, { textArgument(u"a"), textArgument(u"b") }, Remote::kDispatchWrongArguments, -1 });
    cases.push_back(
        { "isLoginNeeded with one", kIsLoginNeeded, { numberArgument(1) }, Remote::kDispatchWrongArguments, -1 });
    // The methods have the indices 0 to 3, so 4 is the first one past the end.
    cases.push_back({ "index 4", 4, {}, Remote::kDispatchNotHandled, -1 });
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The move empties the case's arguments, so a case can be run once only.
        const Call made = call(*login, c.dispatchID, kClient, std::move(c.arguments));
        EXPECT_EQ(made.result, c.result);
        EXPECT_EQ(made.answer(), c.answer);
        EXPECT_FALSE(AuthenticatedNodes::isAdmitted(kClient));
    }
}

TEST_F(IDuvEVIImplTest, NameAndVersionAndLoginOff)
{
    IPtr<IDuvEVIImpl> login = makeLogin();
    EXPECT_EQ(call(*login, kGetName, kClient).text(), "Fake Host");
    EXPECT_EQ(call(*login, kGetVersion, kClient).text(), "1.0.8");
    // Without the host's information the name stays the default.
    IPtr<IDuvEVIImpl> unnamed = adopt(new IDuvEVIImpl(nullptr));
    // The object made without a host must still answer, so its name cannot depend on the host
    // being there.
    EXPECT_EQ(call(*unnamed, kGetName, kClient).text(), "DUVEVI");

    // Login off: asking admits the node, which stays admitted when login is switched on while its
    // login object lives.
    EXPECT_EQ(call(*login, kIsLoginNeeded, kClient).answer(), 0);
    EXPECT_TRUE(ConnectedNodes::instance()->contains(kClient));
    requirePassword(u"secret");
    EXPECT_EQ(call(*login, kIsLoginNeeded, kClient).answer(), 0);
    // This node did not ask while login was off, so it gets no share in the first one's admission.
    EXPECT_EQ(call(*login, kIsLoginNeeded, kOtherClient).answer(), 1);
}

TEST_F(IDuvEVIImplTest, EachLoginObjectHoldsOneAdmissionUntilItGoes)
{
    requirePassword(u"secret");
    const std::u16string salted = wide(saltText() + "secret");
    IPtr<IDuvEVIImpl> first = makeLogin();
    IPtr<IDuvEVIImpl> second = makeLogin();
    // Three logins through one object leave a count of one; it takes a second object to raise it
    // to two.
    for (int round = 0; round < 3; ++round)
        ASSERT_EQ(call(*first, kLogin, kClient, { textArgument(salted) }).answer(), IDuvEVI::kLoginAccepted);
    EXPECT_EQ(AuthenticatedNodes::countAdmissions(kClient), 1u) << "repeated logins do not pile up";
    ASSERT_EQ(call(*second, kLogin, kClient, { textArgument(salted) }).answer(), IDuvEVI::kLoginAccepted);
    EXPECT_EQ(AuthenticatedNodes::countAdmissions(kClient), 2u);

    first = nullptr;
    // With two objects the count goes from two to one, and the node leaves both tables only when
    // it reaches zero.
    EXPECT_TRUE(AuthenticatedNodes::isAdmitted(kClient));
    EXPECT_TRUE(ConnectedNodes::instance()->contains(kClient)) << "still admitted by the second object";
    second = nullptr;
    EXPECT_FALSE(AuthenticatedNodes::isAdmitted(kClient));
    EXPECT_FALSE(ConnectedNodes::instance()->contains(kClient));

    // A node that disconnects loses every admission at once: a new connection with its ID starts
    // without one, and its old login object going later takes nothing from the new one.
    IPtr<IDuvEVIImpl> old = makeLogin();
    ASSERT_EQ(call(*old, kLogin, kClient, { textArgument(salted) }).answer(), IDuvEVI::kLoginAccepted);
    // The old object is still alive here and believes it holds an admission.
    AuthenticatedNodes::forgetNode(kClient);
    EXPECT_FALSE(AuthenticatedNodes::isAdmitted(kClient));
    IPtr<IDuvEVIImpl> renewed = makeLogin();
    ASSERT_EQ(call(*renewed, kLogin, kClient, { textArgument(salted) }).answer(), IDuvEVI::kLoginAccepted);
    // If this release merely lowered the node's count, it would take the admission of the renewed
    // login.
    old = nullptr;
    EXPECT_TRUE(AuthenticatedNodes::isAdmitted(kClient));
}

TEST_F(IDuvEVIImplTest, TheConnectedNodesTellTheirDependentsOfEachChange)
{
    // Records every message in order, so the test can check both how many came and which they
    // were.
    struct Counter : public FObject {
        void update(FUnknown*, std::int32_t message) override { messages.push_back(message); }
        std::vector<std::int32_t> messages;
    };
    ASSERT_TRUE(UpdateHandler::instance(true)); // keeps the dependents and the queued changes
    auto counter = makeObject<Counter>();
    ConnectedNodes* nodes = ConnectedNodes::instance();
    nodes->addDependent(counter.get());
    IPtr<IDuvEVIImpl> login = makeLogin();
    EXPECT_EQ(call(*login, kIsLoginNeeded, kClient).answer(), 0);
    // Changes are queued rather than delivered at once, so the counter sees nothing until this
    // pass runs.
    Services::runMainThreadPass();
    EXPECT_EQ(counter->messages, std::vector<std::int32_t>({ ConnectedNodes::kMsgNodesChanged }));
    // Ending the login object takes the node out again, which is the second change.
    login = nullptr;
    Services::runMainThreadPass();
    EXPECT_EQ(counter->messages.size(), 2u);
    // The connected nodes outlive this test, so the counter must be taken off before it is
    // destroyed.
    nodes->removeDependent(counter.get());
}

} // namespace
