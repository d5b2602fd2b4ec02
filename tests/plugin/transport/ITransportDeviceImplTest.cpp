// The transport device adapter without slaves or displays: what each method forwards to the host
// transport and answers, the value lookup, the arities and the main-thread marks.
#include "plugin/transport/ITransportDeviceImpl.h"
#include "plugin/values/IValue2Impl.h"
#include "remote/node/LocalNode.h"
#include "tests/plugin/transport/TransportTestSupport.h"
#include "tests/plugin/values/ValueTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace TransportTest;
using ValueTest::arg;
using ValueTest::wireCall;

class TransportDeviceImpl : public ::testing::Test {
protected:
    void SetUp() override { Remote::LocalNode::deleteInstance(); }
    void TearDown() override { Remote::LocalNode::deleteInstance(); }

    IPtr<RemoteVUX::ITransportDeviceImpl> adapter(IHostClasses* classes)
    {
        return adopt(new RemoteVUX::ITransportDeviceImpl(classes));
    }
    // Runs method N of the transport interface with the arguments as a client's binary call does:
    // the dispatch result, and the result described in *result.
    Remote::DispatchResult run(RemoteVUX::ITransportDeviceImpl& target, std::int32_t method,
        std::vector<IPtr<CmVariant>> arguments, std::string* result = nullptr)
    {
        IPtr<Remote::DispatchMessage> message
            = wireCall(target, method, std::move(arguments), true, RemoteVUX::ITransportDevice::iid);
        const Remote::DispatchResult answer = target.invoke(*message);
        if (result)
            *result = ValueTest::describe(message->peekReturnValue());
        return answer;
    }

    FakeHostTransport m_transport;
    TransportClasses m_classes { &m_transport };
};

struct ForwardCase {
    std::int32_t method;
    std::vector<double> arguments; // sent as doubles, or as integers for the bool methods
    bool boolArgument;
    std::string hostCall;
    std::string result;
};

// Every forwarded method reaches the host operation one above it with its arguments, and answers
// the host's result unchanged; method 14 answers 0.0 although the host says 120.
TEST_F(TransportDeviceImpl, ForwardsEachMethodToTheHostOperationAboveIt)
{
    const std::vector<ForwardCase> cases {
        { 0, {}, false, "op1", "int:1" },
        { 1, {}, false, "op2", "int:1" },
        { 2, {}, false, "op3", "int:1" },
        { 3, { 1 }, true, "op4(1)", "int:1" },
        { 4, {}, false, "op5", "int:1" },
        { 5, {}, false, "op6", "float:7.5" },
        { 6, { 2.25 }, false, "op7(2.25)", "" },
        { 7, {}, false, "op8", "float:7.5" },
        { 8, { 1.5 }, false, "op9(1.5)", "" },
        { 9, { 1, 3.5 }, false, "op10(1,3.5)", "" },
        { 10, {}, false, "op11", "float:7.5" },
        { 11, {}, false, "op12", "float:7.5" },
        { 12, { 5 }, true, "op13(1)", "" },
        { 13, {}, false, "op14", "int:1" },
        { 14, {}, false, "op15", "float:0" },
        { 15, { 98 }, false, "op16(98)", "" },
        { 16, {}, false, "op17", "int:1" },
        { 17, { 0 }, true, "op18(0)", "" },
        { 18, {}, false, "op19", "float:7.5" },
        { 19, { 2 }, false, "op20(2)", "" },
        { 20, {}, false, "op21", "int:1" },
        { 21, { 1 }, true, "op22(1)", "" },
        { 22, {}, false, "op23", "int:1" },
        { 23, { 1 }, true, "op24(1)", "" },
        { 24, {}, false, "op25", "int:1" },
        { 25, { 1 }, true, "op26(1)", "" },
        { 26, {}, false, "op27", "int:1" },
        { 27, { 0 }, true, "op28(0)", "" },
    };
    auto device = adapter(&m_classes);
    ASSERT_TRUE(device->hasHostTransport());
    for (const ForwardCase& c : cases) {
        m_transport.clearLog();
        std::vector<IPtr<CmVariant>> arguments;
        for (double value : c.arguments)
            arguments.push_back(c.boolArgument ? arg(static_cast<std::int64_t>(value)) : arg(value));
        std::string result;
        EXPECT_EQ(run(*device, c.method, std::move(arguments), &result), Remote::kDispatchOk) << c.method;
        EXPECT_EQ(m_transport.log(), std::vector<std::string> { c.hostCall }) << "method " << c.method;
        EXPECT_EQ(result, c.result) << "method " << c.method;
    }
}

// Without a host transport (no host classes, or a host that makes none) nothing is called: the bool
// getters answer false, the double getters 0.0, the value lookup null, registrations nothing.
TEST_F(TransportDeviceImpl, WithoutAHostTransportAnswersEmptyResults)
{
    TransportClasses refusing(nullptr);
    for (IHostClasses* classes : { static_cast<IHostClasses*>(nullptr), static_cast<IHostClasses*>(&refusing) }) {
        auto device = adapter(classes);
        EXPECT_FALSE(device->hasHostTransport());
        for (std::int32_t method : { 0, 1, 2, 4, 13, 16, 20, 22, 24, 26 }) {
            std::string result;
            EXPECT_EQ(run(*device, method, {}, &result), Remote::kDispatchOk);
            EXPECT_EQ(result, "int:0") << method;
        }
        std::string result;
        EXPECT_EQ(run(*device, 3, { arg(std::int64_t { 1 }) }, &result), Remote::kDispatchOk);
        EXPECT_EQ(result, "int:0");
        for (std::int32_t method : { 5, 7, 10, 11, 14, 18 }) {
            EXPECT_EQ(run(*device, method, {}, &result), Remote::kDispatchOk);
            EXPECT_EQ(result, "float:0") << method;
        }
        auto name = makeObject<CmString>("cycle");
        EXPECT_EQ(device->getTransportValue(name.get()), nullptr);
        auto slave = makeObject<RecordingSlave>();
        device->addSlave(slave.get(), 1.0);
        EXPECT_EQ(device->countSlaves(), 0u);
    }
    EXPECT_TRUE(m_transport.log().empty());
}

// A wrong argument count answers 2 and calls nothing; an index beyond the table and another
// interface answer 3.
TEST_F(TransportDeviceImpl, WrongArityAndUnknownMethodsCallNothing)
{
    auto device = adapter(&m_classes);
    m_transport.clearLog();
    EXPECT_EQ(run(*device, 9, { arg(1.0) }), Remote::kDispatchWrongArguments);
    EXPECT_EQ(run(*device, 28, { arg(1.0), arg(2.0), arg(3.0) }), Remote::kDispatchWrongArguments);
    EXPECT_EQ(run(*device, 6, {}), Remote::kDispatchWrongArguments);
    EXPECT_EQ(run(*device, 33, {}), Remote::kDispatchNotHandled);
    IPtr<Remote::DispatchMessage> other = wireCall(*device, 0, {}, true, RemoteVUX::IValue2::iid);
    EXPECT_EQ(device->invoke(*other), Remote::kDispatchNotHandled);
    EXPECT_TRUE(m_transport.log().empty()) << "no host operation for a refused call";
    EXPECT_EQ(device->countSlaves(), 0u);
}

// The named values: a switch gives a value adapter, "time" a time adapter whose normalised value is
// its time over its maximum, an unknown name or a non-text argument null.
TEST_F(TransportDeviceImpl, NamedValuesGiveValueAdaptersOrNull)
{
    auto device = adapter(&m_classes);
    auto cycleName = makeObject<CmString>("cycle");
    IPtr<RemoteVUX::IValue2> cycle = adopt(device->getTransportValue(cycleName.get()));
    ASSERT_NE(cycle, nullptr);
    auto* cycleAdapter = dynamic_cast<RemoteVUX::IValue2Impl*>(cycle.get());
    ASSERT_NE(cycleAdapter, nullptr);
    EXPECT_EQ(dynamic_cast<RemoteVUX::TimeValueImpl*>(cycle.get()), nullptr);
    EXPECT_TRUE(cycleAdapter->isPublished());
    m_transport.value("cycle").hostSets(1.0f);
    EXPECT_EQ(cycle->getValue(), 1);

    m_transport.value("time").hostSetsRange(0.0f, 100.0f);
    m_transport.value("time").hostSetsTime(25.0);
    auto timeName = makeObject<CmString>("time");
    IPtr<RemoteVUX::IValue2> time = adopt(device->getTransportValue(timeName.get()));
    ASSERT_NE(dynamic_cast<RemoteVUX::TimeValueImpl*>(time.get()), nullptr);
    EXPECT_DOUBLE_EQ(time->getNormalized(), 0.25);

    auto unknown = makeObject<CmString>("tempo");
    EXPECT_EQ(device->getTransportValue(unknown.get()), nullptr);
    EXPECT_EQ(device->getTransportValue(nullptr), nullptr);
    m_transport.clearLog();
    std::string result;
    EXPECT_EQ(run(*device, 30, { arg(2.0) }, &result), Remote::kDispatchOk);
    EXPECT_EQ(result.rfind("text:", 0), std::string::npos) << "a number is no name";
    EXPECT_EQ(run(*device, 30, { makeObject<CmVariant>(std::int64_t { 5 }) }, &result), Remote::kDispatchOk);
    EXPECT_TRUE(m_transport.log().empty()) << "a call without a text asks the host nothing";
    EXPECT_EQ(run(*device, 30, { arg(makeObject<CmString>("record").get()) }, &result), Remote::kDispatchOk);
    EXPECT_EQ(m_transport.log(), std::vector<std::string> { "op29(record)" });
}

// The methods marked for the main thread are the setters, start, stop, record and the
// registrations; getters run where the call arrives; other interfaces never.
TEST_F(TransportDeviceImpl, MainThreadMarksFollowTheTable)
{
    auto device = adapter(&m_classes);
    const std::vector<std::int32_t> marked { 0, 1, 3, 6, 8, 9, 12, 15, 17, 19, 21, 23, 25, 27, 28, 29, 30, 31, 32 };
    for (std::int32_t method = -1; method <= 33; ++method) {
        const bool expected = std::find(marked.begin(), marked.end(), method) != marked.end();
        EXPECT_EQ(device->needsMainThread(RemoteVUX::ITransportDevice::iid, method), expected) << method;
        EXPECT_FALSE(device->needsMainThread(RemoteVUX::IValue2::iid, method)) << method;
    }
}

// The display's one method travels with the position first; its dispatcher hands the method the
// texts first.
TEST_F(TransportDeviceImpl, DisplayCallPutsThePositionFirstOnTheWire)
{
    auto time = makeObject<CmString>("0:01.000");
    auto bars = makeObject<CmString>("1.3.1");

    class Display final : public Remote::Object, public RemoteVUX::ITransportDisplaySkeleton {
    public:
        DECLARE_FOBJECT_REFCOUNT(Remote::Object)
        [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
        {
            if (answerQuery<RemoteVUX::ITransportDisplay>(this, iid, object))
                return kResultOk;
            return Remote::Object::queryInterface(iid, object);
        }
        void showTime(CmString* first, CmString* second, double position) override
        {
            shown = narrowText(first) + " " + narrowText(second) + " " + hostNumber(position);
        }
        Remote::DispatchResult invoke(Remote::DispatchMessage& message) override { return dispatch(message); }
        std::string shown;
    };
    auto display = makeObject<Display>();
    auto message = makeObject<Remote::DispatchMessage>();
    message->setInterfaceID(RemoteVUX::ITransportDisplay::iid);
    message->setDispatchID(0);
    message->addArgument(arg(2.5).take(), false);
    auto first = makeObject<CmVariant>();
    first->setObject(static_cast<CmObject*>(time.get()));
    message->addArgument(first.take(), false);
    auto second = makeObject<CmVariant>();
    second->setObject(static_cast<CmObject*>(bars.get()));
    message->addArgument(second.take(), false);
    EXPECT_EQ(display->invoke(*message), Remote::kDispatchOk);
    EXPECT_EQ(display->shown, "0:01.000 1.3.1 2.5");
}

} // namespace
