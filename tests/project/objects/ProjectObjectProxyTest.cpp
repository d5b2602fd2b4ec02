/*
 * Tests the client side of a remote project object with a second node played inside the same
 * process. The fixture serves a track adapter from a peer node under a fixed id, builds a stub
 * from a reference to that id, registers it with the local node and queries it for the typed
 * interface. Calls on that interface then travel to the peer and back, so the tests compare the
 * converted results with what the host track holds, or with the defaults once the peer no longer
 * knows the object.
 */
#include "project/objects/IProjectObjectImpl.h"
#include "remote/stubs/ObjectStub.h"
#include "tests/project/support/ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using RemoteVUX::IProjectObject;
using RemoteVUX::IProjectObjectImpl;

namespace {

// Takes over the caller's reference and releases it on return. A null text gives "<null>", so it
// cannot be mistaken for an empty one; a failed conversion gives an empty string. The conversion
// runs on a copy because it changes the String it is called on.
std::string text8(CmString* text)
{
    if (!text)
        return "<null>";
    IPtr<CmString> owned = adopt(text);
    String copy(static_cast<const String&>(*owned));
    return copy.convertTo8Bit() && copy.text8() ? std::string(copy.text8()) : std::string();
}

} // namespace

// A client's proxy of a project object served by another node: the typed proxy methods carry
// each call through the table and convert the results back.
class ProjectObjectProxy : public RemoteTest::FreshLocalNode {
protected:
    // The order matters: the peer must serve the adapter before the stub is used, and the
    // reference must carry the same node and object ids under which it is served. The type info
    // lists the interface that the stub is later queried for.
    void SetUp() override
    {
        FreshLocalNode::SetUp();
        m_peer = makeObject<RemoteTest::PeerNode>(RemoteTest::newNodeID());
        m_directory.add(m_peer.get());
        m_folder->kinds = { "folder" };
        m_track->kinds = { "audio", "track" };
        m_track->title = u"Lead";
        // Gives the track a parent, which getParent needs in order to return an object.
        m_folder->addChild(m_track.get());
        m_adapter = IProjectObjectImpl::createAdapter(m_track.get());
        ASSERT_NE(m_adapter, nullptr);
        m_peer->serve(m_adapter.get(), kTrackObject);

        auto typeInfo = makeObject<Remote::TypeInfo>();
        typeInfo->addInterface(IProjectObject::iid);
        const Remote::Reference reference(CmUID(m_peer->getNodeID()), kTrackObject, "track", typeInfo.get());
        m_stub = Remote::StubFactory::createObjectStub(*Remote::StubFactory::getStubClasses(), reference);
        ASSERT_NE(m_stub, nullptr);
        m_stub->setOwnerNode(m_peer->getNodeID());
        ASSERT_TRUE(localNode().addObject(m_stub.get()));
        m_object = queryAs<IProjectObject>(static_cast<CmObject*>(m_stub.get()));
        ASSERT_NE(m_object, nullptr);
    }
    // The proxy and the adapter are released while the local node still exists; the base class
    // tears that down last.
    void TearDown() override
    {
        m_object = nullptr;
        m_stub = nullptr;
        m_adapter = nullptr;
        FreshLocalNode::TearDown();
    }

    static inline const CmUID kTrackObject { 0x7AC40000, 0x1, 0x2, 0x3 };
    RemoteTest::TestDirectory m_directory;
    IPtr<RemoteTest::PeerNode> m_peer;
    HostRef<HostProjectObject> m_folder = ProjectTest::hostObject();
    HostRef<HostProjectObject> m_track = ProjectTest::hostObject();
    IPtr<IProjectObjectImpl> m_adapter;
    IPtr<Remote::ObjectStub> m_stub;
    IPtr<IProjectObject> m_object;
};

TEST_F(ProjectObjectProxy, TypedCallsReachTheAdapter)
{
    EXPECT_EQ(text8(m_object->getKind()), "audio|track");
    EXPECT_EQ(text8(m_object->getTitle()), "Lead");
    auto kind = makeObject<CmString>("audio");
    EXPECT_TRUE(m_object->isOfKind(kind.get()));
    EXPECT_FALSE(m_object->isOfKind(nullptr));
    EXPECT_EQ(m_object->getChildCount(), 0);
    EXPECT_DOUBLE_EQ(m_object->getStartPos(nullptr), 1.0);
    EXPECT_EQ(m_object->setTitle(nullptr, kind.get(), nullptr), 3);
    EXPECT_EQ(m_object->setSelected(nullptr, true), 1);
    EXPECT_EQ(m_object->getInfo(nullptr), nullptr);

    // An object result comes back as a proxy that answers the interface.
    IPtr<IProjectObject> parent = adopt(m_object->getParent());
    ASSERT_NE(parent, nullptr);
    // Both nodes live in one process, so a direct pointer to the adapter would also answer the
    // interface; the failed cast rules that out.
    EXPECT_EQ(castObject<IProjectObjectImpl>(parent.get()), nullptr) << "a proxy, not the peer's adapter";
    EXPECT_EQ(text8(parent->getKind()), "folder");
    // The calls above add up to eleven, including the two isOfKind calls and getKind on the
    // parent. The lower bound leaves room for further calls made by the proxies themselves.
    EXPECT_GE(m_peer->callCount(), 11);
}

// The proxy was obtained during set-up and stays usable; only its target is gone. The start
// position was 1.0 while the object was served, so 0.0 here comes from the failure path.
TEST_F(ProjectObjectProxy, AFailedCallAnswersTheDefaults)
{
    m_peer->forget(kTrackObject);
    EXPECT_EQ(m_object->getKind(), nullptr);
    EXPECT_EQ(m_object->getPriority(), 0);
    EXPECT_DOUBLE_EQ(m_object->getStartPos(nullptr), 0.0);
    EXPECT_EQ(m_object->getChildren(), nullptr);
}
