/*
 * Exercises the RemoteVUX host interfaces from both ends in one process. A call on a proxy, which
 * the local node resolves from a Reference, goes to a PeerNode found through the test directory.
 * The peer serves an adapter, whose invoke() checks the interface id and passes the message to the
 * skeleton's dispatch(), which calls the adapter's method. The tests look at the results that come
 * back, at the failure values when no peer is reached, and at who owns returned objects.
 */
#include "remote/interfaces/HostInterfaces.h"
#include "objects/CmString.h"
#include "objects/CmUID.h"
#include "remote/stubs/ObjectStub.h"
#include "tests/remote/support/RemoteTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A login adapter that accepts one word.
class LoginAdapter : public Remote::Object, public Remote::SkeletonOf<RemoteVUX::IDuvEVI> {
    DECLARE_FOBJECT_CLASS(LoginAdapter, Remote::Object, "LoginAdapter")
    DECLARE_FOBJECT_REFCOUNT(Remote::Object)

    LoginAdapter()
        : Object("login")
    { }

    // take() passes the reference on to whoever receives the result; on the proxy's side the tests
    // adopt theirs likewise.
    CmString* getName() override { return makeObject<CmString>("Studio").take(); }
    bool isLoginNeeded() override { return !m_admitted; }
    std::int64_t login(CmString* credential) override
    {
        // No credential gets an answer of its own and leaves the present admission as it was.
        if (!credential)
            return kLoginNotAText;
        // Works on a copy, because the conversion changes the string.
        String word(static_cast<const String&>(*credential));
        // The text is read only after the conversion has succeeded. A wrong word stores false, so
        // it also ends an earlier admission.
        m_admitted = word.convertTo8Bit() && std::string(word.text8()) == "open sesame";
        return m_admitted ? kLoginAccepted : kLoginRefused;
    }
    CmString* getVersion() override { return makeObject<CmString>("1.0.8").take(); }

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<RemoteVUX::IDuvEVI>(this, iid, object))
            return kResultOk;
        return Object::queryInterface(iid, object);
    }
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override
    {
        // Dispatch ids are numbers within one interface. Without this check, a message for another
        // interface could run the login method that happens to have the same number.
        if (message.getInterfaceID() != RemoteVUX::IDuvEVI::iid)
            return Remote::kDispatchNotHandled;
        return dispatch(message);
    }

private:
    bool m_admitted = false;
};

// Hands out value update handlers.
class ValueHandler : public Remote::Object, public RemoteVUX::IRemoteValueUpdateHandler {
    DECLARE_FOBJECT_CLASS(ValueHandler, Remote::Object, "ValueHandler")
    DECLARE_FOBJECT_REFCOUNT(Remote::Object)

    bool addValue(RemoteVUX::IValue2*, std::int32_t) override { return false; }
    bool removeValue(std::int32_t) override { return false; }
    RemoteVUX::ValueUpdateCollection* getUpdates() override { return nullptr; }

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<RemoteVUX::IRemoteValueUpdateHandler>(this, iid, object))
            return kResultOk;
        return Object::queryInterface(iid, object);
    }
};

// Keeps a trace of what reached the peer's side: whether both arguments arrived, and which handler
// was made.
class UpdateHandlerAdapter : public Remote::Object, public Remote::SkeletonOf<RemoteVUX::IRemoteUpdateHandler> {
    DECLARE_FOBJECT_CLASS(UpdateHandlerAdapter, Remote::Object, "UpdateHandlerAdapter")
    DECLARE_FOBJECT_REFCOUNT(Remote::Object)

    void addDependent(FUnknown* object, RemoteVUX::IRemoteDependent* dependent) override
    {
        added = object != nullptr && dependent != nullptr;
    }
    void removeDependent(FUnknown*, RemoteVUX::IRemoteDependent*) override { }
    RemoteVUX::IRemoteValueUpdateHandler* createValueUpdateHandler() override
    {
        IPtr<ValueHandler> handler = makeObject<ValueHandler>();
        // A bare pointer that holds no reference: take() gives the only one away with the result.
        // It serves for comparing addresses and must not be followed once that result may have
        // been released.
        made = handler.get();
        return static_cast<RemoteVUX::IRemoteValueUpdateHandler*>(handler.take());
    }
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<RemoteVUX::IRemoteUpdateHandler>(this, iid, object))
            return kResultOk;
        return Object::queryInterface(iid, object);
    }
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override
    {
        if (message.getInterfaceID() != RemoteVUX::IRemoteUpdateHandler::iid)
            return Remote::kDispatchNotHandled;
        return dispatch(message);
    }

    bool added = false;
    ValueHandler* made = nullptr;
};

std::string text8(CmString* text)
{
    // Null gets a text of its own, so a failed call is not mistaken for an empty string.
    if (!text)
        return "<null>";
    String copy(static_cast<const String&>(*text));
    return copy.convertTo8Bit() && copy.text8() ? copy.text8() : "";
}

} // namespace

class RemoteLoginProxy : public RemoteTest::FreshLocalNode {
protected:
    void SetUp() override
    {
        // The local node must be fresh before anything is resolved on it. The adapter already
        // exists, since member initialisers run before SetUp().
        FreshLocalNode::SetUp();
        m_peer = makeObject<RemoteTest::PeerNode>(RemoteTest::newNodeID());
        m_directory.add(m_peer.get());
        m_peer->serve(m_adapter.get(), kLoginObject);
        auto typeInfo = makeObject<Remote::TypeInfo>();
        typeInfo->addInterface(RemoteVUX::IDuvEVI::iid);
        // The reference names the same node and object id under which the peer serves the adapter;
        // otherwise calls would not arrive there.
        const Remote::Reference reference(CmUID(m_peer->getNodeID()), kLoginObject, "login", typeInfo.get());
        m_object = localNode().resolve(reference, m_peer->getNodeID());
        // A fatal failure here keeps the test body from running, so the tests use m_login without
        // checking it.
        ASSERT_NE(m_object, nullptr);
        m_login = queryAs<RemoteVUX::IDuvEVI>(static_cast<CmObject*>(m_object.get()));
        ASSERT_NE(m_login, nullptr);
    }

    static inline const CmUID kLoginObject { 0x10610000, 0x1, 0x2, 0x3 };
    // Destruction runs from the last member to the first: both proxy pointers go before the
    // adapter, the peer and the directory.
    RemoteTest::TestDirectory m_directory;
    IPtr<RemoteTest::PeerNode> m_peer;
    IPtr<LoginAdapter> m_adapter = makeObject<LoginAdapter>();
    IPtr<Remote::Object> m_object;
    IPtr<RemoteVUX::IDuvEVI> m_login;
};

TEST_F(RemoteLoginProxy, LoginThroughTheProxy)
{
    IPtr<CmString> name = adopt(m_login->getName());
    EXPECT_EQ(text8(name.get()), "Studio");
    IPtr<CmString> version = adopt(m_login->getVersion());
    EXPECT_EQ(text8(version.get()), "1.0.8");
    // The admission lives in the adapter, so each of these questions travels to the peer. The
    // refused and the null login leave it needed; only the right word changes the last answer to
    // false.
    EXPECT_TRUE(m_login->isLoginNeeded());
    auto wrong = makeObject<CmString>("guess");
    EXPECT_EQ(m_login->login(wrong.get()), RemoteVUX::IDuvEVI::kLoginRefused);
    EXPECT_EQ(m_login->login(nullptr), RemoteVUX::IDuvEVI::kLoginNotAText);
    auto right = makeObject<CmString>("open sesame");
    EXPECT_EQ(m_login->login(right.get()), RemoteVUX::IDuvEVI::kLoginAccepted);
    EXPECT_FALSE(m_login->isLoginNeeded());
}

TEST_F(RemoteLoginProxy, UnreachableLoginAnswersItsFailureValues)
{
    // The peer and its adapter still exist and only the directory entry is gone, so what follows
    // comes from the proxy alone.
    m_directory.remove(m_peer->getNodeID());
    auto right = makeObject<CmString>("open sesame");
    EXPECT_EQ(m_login->login(right.get()), RemoteVUX::IDuvEVI::kLoginNotReached);
    // The adapter would say true here, as nobody was admitted. False is therefore the failure
    // value, and it does not mean that a login was accepted.
    EXPECT_FALSE(m_login->isLoginNeeded());
    EXPECT_EQ(m_login->getName(), nullptr);
}

TEST(RemoteHostInterfaces, ValueProxyAnswersItsInterfaceOnly)
{
    IPtr<RemoteVUX::IValue2Stub> stub = makeObject<RemoteVUX::IValue2Stub>();
    EXPECT_EQ(stub->getInterfaceID(), RemoteVUX::IValue2::iid);
    EXPECT_NE(queryAs<RemoteVUX::IValue2>(static_cast<CmObject*>(stub.get())), nullptr);
    // Asking for an interface other than the stub's own gives null, not a pointer of the wrong
    // type.
    EXPECT_EQ(queryAs<RemoteVUX::IRemoteValueUpdate>(static_cast<CmObject*>(stub.get())), nullptr);
    // Detached: every call fails with the method's failure value.
    EXPECT_EQ(stub->getValue(), 0);
    EXPECT_DOUBLE_EQ(stub->getNormalized(), 0.0);
    EXPECT_EQ(stub->getText(), nullptr);
    // There is no result to compare; the call just has to return.
    stub->setValue(3);
}

TEST_F(RemoteLoginProxy, InterfaceResultArrivesAsAProxyTheCallerOwns)
{
    auto handler = makeObject<UpdateHandlerAdapter>();
    const CmUID handlerID(0x4A0D1E00, 0x1, 0x2, 0x3);
    // The fixture's peer serves a second object beside the login adapter, so this one needs an id
    // of its own.
    m_peer->serve(handler.get(), handlerID);
    auto typeInfo = makeObject<Remote::TypeInfo>();
    typeInfo->addInterface(RemoteVUX::IRemoteUpdateHandler::iid);
    IPtr<Remote::Object> proxy = localNode().resolve(
        Remote::Reference(CmUID(m_peer->getNodeID()), handlerID, nullptr, typeInfo.get()), m_peer->getNodeID());
    ASSERT_NE(proxy, nullptr);
    IPtr<RemoteVUX::IRemoteUpdateHandler> updates
        = queryAs<RemoteVUX::IRemoteUpdateHandler>(static_cast<CmObject*>(proxy.get()));
    ASSERT_NE(updates, nullptr);

    // The adapter makes a real handler at the peer, and what reaches this side is a proxy for it
    // whose reference the caller must release.
    IPtr<RemoteVUX::IRemoteValueUpdateHandler> values = adopt(updates->createValueUpdateHandler());
    ASSERT_NE(values, nullptr);
    // Shows that the adapter really ran. With a null here, the comparison below would hold without
    // proving anything.
    ASSERT_NE(handler->made, nullptr);
    // Both sides are compared as the same interface type, because an object's address can differ
    // between its base classes.
    EXPECT_NE(values.get(), static_cast<RemoteVUX::IRemoteValueUpdateHandler*>(handler->made))
        << "a proxy, not the peer's object";
    auto* valuesProxy = castObject<Remote::ObjectStub>(values.get());
    ASSERT_NE(valuesProxy, nullptr);
    EXPECT_EQ(valuesProxy->getReference().getNodeID(), m_peer->getNodeID());
    // The proxy belongs to the node that sent the result, just as other returned objects do.
    EXPECT_EQ(valuesProxy->getOwnerNode(), m_peer->getNodeID());

    // Dropping the caller's reference leaves the proxy to the local node's table.
    Remote::Reference valuesReference(valuesProxy->getReference());
    values = nullptr;
    // The lookup goes by the ids in the copied reference and finds the proxy still there.
    EXPECT_NE(localNode().findObject(valuesReference), nullptr);
}
