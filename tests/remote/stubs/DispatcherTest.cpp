/*
 * Checks a remote call from both ends: how a message becomes a call on a MeterAdapter, and how
 * calls on an IMeter proxy reach an adapter served by a peer node. The plain tests build a
 * DispatchMessage with messageFor, pass it to invoke, and read the result code and the values
 * written back into that same message. The RemoteProxy tests share a fixture that turns a
 * reference into an object stub, adds it to the local node and queries it for IMeter; several then
 * take away the object, the directory entry or the node to see how calls fail.
 */
#include "objects/CmString.h"
#include "remote/stubs/ObjectStub.h"
#include "remote/stubs/StubFactory.h"
#include "tests/remote/stubs/TestMeter.h"
#include "tests/remote/support/RemoteTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using Remote::DispatchMessage;

namespace {

// Builds a call as it would arrive for IMeter. The vector is a by-value copy because take()
// empties its pointers while the message is filled; the false marks each argument as input only,
// so a test that needs an out value adds it afterwards.
IPtr<DispatchMessage> messageFor(std::int32_t dispatchID, std::vector<IPtr<CmVariant>> arguments)
{
    auto message = makeObject<DispatchMessage>();
    message->setInterfaceID(IMeter::iid);
    message->setDispatchID(dispatchID);
    message->setFlags(DispatchMessage::kReplyWanted);
    for (IPtr<CmVariant>& argument : arguments)
        message->addArgument(argument.take(), false);
    return message;
}

IPtr<CmVariant> number(std::int64_t value)
{
    return makeObject<CmVariant>(value);
}

// Wraps an object as an argument; the cast to FUnknown picks the pointer type that setObject is
// given here.
IPtr<CmVariant> holding(CmObject* object)
{
    auto value = makeObject<CmVariant>();
    value->setObject(static_cast<FUnknown*>(object));
    return value;
}

} // namespace

// Method numbers are those of the IMeter table: 0 is scale with two parameters, 1 is reset with
// none, 4 is echoId, whose object argument is required.
TEST(RemoteDispatcher, ResultsOfTheGeneratedDispatcher)
{
    auto id = makeObject<CmUID>(0x1, 0x2, 0x3, 0x4);
    auto text = makeObject<CmString>("not an ID");
    struct Case {
        const char* what;
        std::int32_t dispatchID;
        std::function<std::vector<IPtr<CmVariant>>()> arguments;
        Remote::DispatchResult expected;
    };
    // Arguments come from functions, not ready-made values, because messageFor takes them out of
    // their pointers. The count must match exactly for scale, so one and three values both fail,
    // yet reset accepts a stray value. For echoId an object of another class and a plain number
    // are refused alike, before a null could reach the method.
    const Case cases[] = {
        { "unknown method", 99, [] { return std::vector<IPtr<CmVariant>> {}; }, Remote::kDispatchNotHandled },
        { "negative method", -1, [] { return std::vector<IPtr<CmVariant>> {}; }, Remote::kDispatchNotHandled },
        { "right count", 0,
            [] {
                return std::vector<IPtr<CmVariant>> { number(4), number(1) };
            },
            Remote::kDispatchOk },
        { "one argument too many", 0,
            [] {
                return std::vector<IPtr<CmVariant>> { number(4), number(1), number(0) };
            },
            Remote::kDispatchWrongArguments },
        { "one argument too few", 0, [] { return std::vector<IPtr<CmVariant>> { number(4) }; },
            Remote::kDispatchWrongArguments },
        { "extra argument, no parameters", 1, [] { return std::vector<IPtr<CmVariant>> { number(5) }; },
            Remote::kDispatchOk },
        { "required object of its class", 4, [&] { return std::vector<IPtr<CmVariant>> { holding(id.get()) }; },
            Remote::kDispatchOk },
        { "required object of another class", 4, [&] { return std::vector<IPtr<CmVariant>> { holding(text.get()) }; },
            Remote::kDispatchWrongArguments },
        { "required object missing", 4, [] { return std::vector<IPtr<CmVariant>> { number(1) }; },
            Remote::kDispatchWrongArguments },
    };
    auto adapter = makeObject<MeterAdapter>();
    for (const Case& test : cases) {
        IPtr<DispatchMessage> message = messageFor(test.dispatchID, test.arguments());
        EXPECT_EQ(adapter->invoke(*message), test.expected) << test.what;
    }
}

TEST(RemoteDispatcher, ResultsAndOutValuesGoIntoTheMessage)
{
    auto adapter = makeObject<MeterAdapter>();
    // The integer 1 arrives as the bool negate, so scale(4, true) gives -4 * 10 = -40.
    IPtr<DispatchMessage> scaled = messageFor(0, { number(4), number(1) });
    ASSERT_EQ(adapter->invoke(*scaled), Remote::kDispatchOk);
    EXPECT_EQ(scaled->getReturnValue().getInt(), -40);

    IPtr<DispatchMessage> level = messageFor(2, { number(1) });
    // The true marks this argument as an out value: it starts as 0.0 and must hold 0.75 after the
    // call, while the bool result comes back as the integer 1.
    level->addArgument(makeObject<CmVariant>(0.0).take(), true);
    ASSERT_EQ(adapter->invoke(*level), Remote::kDispatchOk);
    EXPECT_EQ(level->getReturnValue().getInt(), 1);
    EXPECT_EQ(level->getArgument(1).getKind(), CmVariant::kFloat);
    EXPECT_DOUBLE_EQ(level->getArgument(1).getFloat(), 0.75);

    auto id = makeObject<CmUID>(0x1, 0x2, 0x3, 0x4);
    IPtr<DispatchMessage> echoed = messageFor(4, { holding(id.get()) });
    ASSERT_EQ(adapter->invoke(*echoed), Remote::kDispatchOk);
    EXPECT_TRUE(echoed->getReturnValue().isOwned()) << "the returned object belongs to the value";
    // A clone is returned, so equality is checked on the ID's contents and not on the pointer.
    auto* returned = castObject<CmUID>(echoed->getReturnValue().getObject());
    ASSERT_NE(returned, nullptr);
    EXPECT_EQ(*returned, *id);

    IPtr<DispatchMessage> reset = messageFor(1, {});
    ASSERT_EQ(adapter->invoke(*reset), Remote::kDispatchOk);
    EXPECT_EQ(adapter->resets.load(), 1);
}

TEST(RemoteDispatcher, AnotherInterfaceIsNotHandled)
{
    auto adapter = makeObject<MeterAdapter>();
    IPtr<DispatchMessage> message = messageFor(0, { number(1), number(0) });
    // Method 0 with two arguments would be a valid scale call; only the interface ID differs, so
    // this result comes from the ID check in invoke that precedes the table lookup.
    message->setInterfaceID(Remote::IDispatch::iid);
    EXPECT_EQ(adapter->invoke(*message), Remote::kDispatchNotHandled);
}

// A proxy of a meter served by a peer node.
class RemoteProxy : public RemoteTest::FreshLocalNode {
protected:
    // Order matters: the peer must be in the directory and serving the adapter before a test calls
    // through the proxy, and the stub class must be entered before createObjectStub looks it up.
    void SetUp() override
    {
        FreshLocalNode::SetUp();
        m_peer = makeObject<RemoteTest::PeerNode>(RemoteTest::newNodeID());
        m_directory.add(m_peer.get());
        m_peer->serve(m_adapter.get(), kMeterObject);
        // The registry and the tests' own interface.
        m_classes = *Remote::StubFactory::getStubClasses();
        // IMeterStub goes into the fixture's own copy of the class list, which leaves the shared
        // registry as the registry tests expect it.
        Remote::enterStubClass<IMeterStub>(m_classes);
        auto typeInfo = makeObject<Remote::TypeInfo>();
        typeInfo->addInterface(IMeter::iid);
        // The node ID and object ID here are the ones the peer serves under, which is what ties
        // calls on the proxy to m_adapter.
        const Remote::Reference reference(CmUID(m_peer->getNodeID()), kMeterObject, "meter", typeInfo.get());
        m_stub = Remote::StubFactory::createObjectStub(m_classes, reference);
        m_stub->setOwnerNode(m_peer->getNodeID());
        ASSERT_TRUE(localNode().addObject(m_stub.get()));
        m_meter = queryAs<IMeter>(static_cast<CmObject*>(m_stub.get()));
        ASSERT_NE(m_meter, nullptr);
    }

    static inline const CmUID kMeterObject { 0x3E7E0000, 0x1, 0x2, 0x3 };
    RemoteTest::TestDirectory m_directory;
    IPtr<RemoteTest::PeerNode> m_peer;
    IPtr<MeterAdapter> m_adapter = makeObject<MeterAdapter>();
    Remote::StubFactory::StubClassList m_classes;
    IPtr<Remote::ObjectStub> m_stub;
    IPtr<IMeter> m_meter;
};

TEST_F(RemoteProxy, CallsReachTheAdapterAndResultsComeBack)
{
    EXPECT_EQ(m_meter->scale(3, false), 30);
    EXPECT_EQ(m_meter->scale(3, true), -30);
    EXPECT_EQ(m_meter->reset(), 0);
    EXPECT_EQ(m_adapter->resets.load(), 1);
    // The assertion right after the one-way call relies on the adapter having run by the time
    // notify returns in this setup.
    m_meter->notify(17);
    EXPECT_EQ(m_adapter->lastCode.load(), 17);

    auto id = makeObject<CmUID>(0xA, 0xB, 0xC, 0xD);
    IPtr<CmUID> echoed = adopt(m_meter->echoId(id.get()));
    ASSERT_NE(echoed, nullptr);
    EXPECT_EQ(*echoed, *id);
    // The ID crosses as a value and a new object comes back, which adopt takes over without adding
    // a reference.
    EXPECT_NE(echoed.get(), id.get());
}

TEST_F(RemoteProxy, OutDoubleComesBackAndStaysOnFailure)
{
    double level = -1.0;
    EXPECT_TRUE(m_meter->readLevel(1, &level));
    EXPECT_DOUBLE_EQ(level, 0.75);

    level = -1.0;
    // The peer stays reachable but no longer knows the object, so the call itself fails. Resetting
    // level to -1.0 first makes a leftover 0.75 impossible to mistake for an untouched value.
    m_peer->forget(kMeterObject);
    EXPECT_FALSE(m_meter->readLevel(1, &level));
    EXPECT_DOUBLE_EQ(level, -1.0) << "a failed call leaves the out value alone";
    EXPECT_EQ(m_meter->scale(3, false), 0) << "the failure value";
}

TEST_F(RemoteProxy, OneWayCallToAGoneNodeAnnouncesTheEnd)
{
    ASSERT_TRUE(UpdateHandler::instance(true));
    auto log = makeObject<RemoteTest::MessageLog>();
    m_stub->addDependent(log.get());
    // Without its directory entry the node cannot be reached. Both the one-way notify and the
    // scale that waits for an answer run into this, and each announces the end once, hence two
    // equal messages below.
    m_directory.remove(m_peer->getNodeID());
    m_meter->notify(5);
    EXPECT_EQ(m_meter->scale(1, false), 0);
    m_stub->removeDependent(log.get());
    EXPECT_EQ(log->messages(),
        (std::vector<std::int32_t> { IDependent::kMessageWillDestroy, IDependent::kMessageWillDestroy }));
    // -1 is the adapter's starting value, so the code 5 never got there.
    EXPECT_EQ(m_adapter->lastCode.load(), -1);
}

TEST_F(RemoteProxy, ProxyQueriesReachEveryInterfaceOfTheObject)
{
    IPtr<Remote::IDispatch> dispatch = queryAs<Remote::IDispatch>(m_meter.get());
    ASSERT_NE(dispatch, nullptr);
    EXPECT_EQ(castObject<Remote::ObjectStub>(dispatch.get()), m_stub.get());
}

TEST_F(RemoteProxy, ClientReferencesDoNotEndAPublishedProxy)
{
    // A raw pointer is kept for the identity check only. Once both client pointers are cleared,
    // the local node's own reference must keep the stub alive, and a fresh query on the found
    // object must still give a working proxy.
    Remote::ObjectStub* stub = m_stub.get();
    m_stub = nullptr;
    m_meter = nullptr;
    IPtr<Remote::Object> found = localNode().findObject(CmUID(m_peer->getNodeID()), kMeterObject);
    EXPECT_EQ(found.get(), static_cast<Remote::Object*>(stub));
    IPtr<IMeter> meter = queryAs<IMeter>(static_cast<CmObject*>(found.get()));
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->scale(2, false), 20);
}

TEST_F(RemoteProxy, ProxyKeptAfterItsNodeIsRemovedAnswersWithFailure)
{
    // The peer is dereferenced here, so this has to come before m_peer is cleared. Afterwards the
    // IMeter proxy outlives its object stub, and its calls must return failure values instead of
    // reaching for the stub.
    localNode().removeObjectsOfNode(*m_peer);
    m_directory.remove(m_peer->getNodeID());
    m_peer = nullptr;
    m_stub = nullptr; // the last holder of the object stub besides the proxy's client
    double level = -1.0;
    EXPECT_FALSE(m_meter->readLevel(1, &level));
    EXPECT_DOUBLE_EQ(level, -1.0);
    EXPECT_EQ(m_meter->scale(1, false), 0);
    m_meter->notify(1);
    IPtr<Remote::IDispatch> dispatch = queryAs<Remote::IDispatch>(m_meter.get());
    EXPECT_EQ(dispatch, nullptr) << "a detached proxy answers only its own interfaces";
    EXPECT_NE(queryAs<IMeter>(m_meter.get()), nullptr);
}
