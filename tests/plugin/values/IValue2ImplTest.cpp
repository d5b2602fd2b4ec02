#include "plugin/values/IValue2Impl.h"

#include "core/base/IDependent.h"
#include "plugin/DUVEVI.h"
#include "plugin/PluginClass.h"
#include "remote/factory/RemoteFactory.h"
#include "remote/websocket/CallReceiver.h"
#include "services/components/IPluginFactory.h"
#include "tests/plugin/values/ValueTestSupport.h"
#include "tests/remote/websocket/WebSocketTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" IPluginFactory* GetPluginFactory();

namespace {

using namespace ValueTest;
using PluginTest::FakeHostValue;
using RemoteVUX::IValue2Impl;
using Kind = FakeHostValue::Kind;

class IValue2ImplTest : public ValueFixture { };

struct Forwarding {
    std::int32_t method;
    std::vector<double> arguments; // integers where the method takes integers
    std::vector<std::string> hostLog;
    std::string result;
};

std::vector<IPtr<CmVariant>> argumentsOf(std::int32_t method, const std::vector<double>& values)
{
    // The float arguments of the table: 17, 20, 21, 23 (first) and 25.
    const bool floatFirst = method == 17 || method == 20 || method == 21 || method == 23 || method == 25;
    std::vector<IPtr<CmVariant>> arguments;
    for (std::size_t i = 0; i < values.size(); ++i)
        arguments.push_back(i == 0 && floatFirst ? arg(values[i]) : arg(static_cast<std::int64_t>(values[i])));
    return arguments;
}

} // namespace

// Every method of the remote value interface reaches its host operation with its arguments, and
// the getters answer the host's state (a float value 2.5 in 0 to 10, text "2.50", tag 77).
TEST_F(IValue2ImplTest, EachMethodForwardsToItsHostOperation)
{
    const std::vector<Forwarding> table {
        { 0, {}, {}, "text:2.50" },
        { 2, {}, {}, "int:2" },
        { 3, { 7 }, { "setValue(7)" }, "" },
        { 4, {}, {}, "int:0" },
        { 5, {}, {}, "int:10" },
        { 6, {}, {}, "int:2" },
        { 7, {}, {}, "int:77" },
        { 8, { 0 }, { "enableNotifications(0)" }, "" },
        { 9, { 0 }, { "setStateFlag(0)" }, "" },
        { 10, {}, {}, "int:1" },
        { 11, { 1 }, { "edit(1)" }, "" },
        { 12, {}, {}, "int:0" },
        { 13, { 5, 1 }, { "setValueEx(5,1)" }, "" },
        { 14, { -3 }, { "setMin(-3)" }, "" },
        { 15, { 20 }, { "setMax(20)" }, "" },
        { 16, {}, {}, "float:2.5" },
        { 17, { 0.75, 0 }, { "setValueFloat(0.75,0)" }, "" },
        { 18, {}, {}, "float:0" },
        { 19, {}, {}, "float:10" },
        { 20, { 1.5 }, { "setMinFloat(1.5)" }, "" },
        { 21, { 9.5 }, { "setMaxFloat(9.5)" }, "" },
        { 22, {}, {}, "float:0.25" },
        { 23, { 0.5, 1 }, { "setNormalized(0.5,1)" }, "" },
        { 24, {}, { "resetToDefault" }, "int:0" },
        { 25, { 3.5 }, { "setDefaultFloat(3.5)" }, "int:1" },
        { 26, {}, {}, "float:0" },
        { 27, { 16 }, {}, "int:0" },
        { 28, { 16, 1 }, { "setOption(16,1)" }, "" },
    };
    for (const Forwarding& row : table) {
        SCOPED_TRACE("method " + std::to_string(row.method));
        IPtr<FakeHostValue> value;
        IPtr<IValue2Impl> adapter = adapterOf(Kind::Full, &value);
        IPtr<Remote::DispatchMessage> message = wireCall(*adapter, row.method, argumentsOf(row.method, row.arguments));
        ASSERT_EQ(adapter->invoke(*message), Remote::kDispatchOk);
        EXPECT_EQ(value->log(), row.hostLog);
        EXPECT_EQ(describe(message->peekReturnValue()), row.result);
    }
}

TEST_F(IValue2ImplTest, TextsTravelBothWaysAndASetDefaultIsAnsweredBack)
{
    IPtr<FakeHostValue> value;
    IPtr<IValue2Impl> adapter = adapterOf(Kind::Full, &value);
    auto text = makeObject<CmString>(u"-6 dB");
    IPtr<Remote::DispatchMessage> set = wireCall(*adapter, 1, { arg(text.get()), arg(std::int64_t { 1 }) }, false);
    ASSERT_EQ(adapter->invoke(*set), Remote::kDispatchOk);
    // An argument that is no text is passed as null.
    IPtr<Remote::DispatchMessage> other = wireCall(*adapter, 1, { arg(std::int64_t { 4 }), arg(std::int64_t { 0 }) });
    ASSERT_EQ(adapter->invoke(*other), Remote::kDispatchOk);
    EXPECT_EQ(value->log(), (std::vector<std::string> { "setTextEx(-6 dB,1)", "setTextEx(null,0)" }));

    // A long host text comes whole; the default set is read back.
    value->setText16(std::u16string(3000, u'x'));
    IPtr<CmString> got = adopt(adapter->getText());
    EXPECT_EQ(narrow(got.get()), std::string(3000, 'x'));
    EXPECT_TRUE(adapter->setDefaultFloat(0.125));
    EXPECT_DOUBLE_EQ(adapter->getDefaultFloat(), 0.125);
    EXPECT_TRUE(adapter->resetToDefault());
    EXPECT_FLOAT_EQ(value->value(), 0.125f);
}

// A host value that answers only the first of its interfaces: text, float value and float range
// come from its integer operations; the text set is cut to what that operation takes.
TEST_F(IValue2ImplTest, AValueWithOnlyItsFirstInterfaceFallsBack)
{
    IPtr<FakeHostValue> value;
    IPtr<IValue2Impl> adapter = adapterOf(Kind::ParameterOnly, &value);
    EXPECT_EQ(resultOf(*adapter, 0), "text:2.50");
    value->setText16(std::u16string(300, u'y'));
    IPtr<CmString> text = adopt(adapter->getText());
    EXPECT_EQ(narrow(text.get()), std::string(127, 'y'));
    EXPECT_DOUBLE_EQ(adapter->getValueFloat(), 2.0);
    EXPECT_DOUBLE_EQ(adapter->getMinFloat(), 0.0);
    EXPECT_DOUBLE_EQ(adapter->getMaxFloat(), 10.0);

    auto longText = makeObject<CmString>(std::string(200, 'z').c_str());
    adapter->setText(longText.get(), 1);
    // Operations of the other interfaces do nothing; the getters answer as without a value.
    adapter->setNormalized(0.5, 1);
    adapter->setValueNotify(3, 1);
    EXPECT_EQ(value->log(), (std::vector<std::string> { "setText(" + std::string(127, 'z') + ",127)" }));
    EXPECT_EQ(adapter->getTag(), -1);
    EXPECT_DOUBLE_EQ(adapter->getNormalized(), 0.0);
}

TEST_F(IValue2ImplTest, WithoutAHostValueGettersAnswerTheirEmptyResults)
{
    auto noValue = makeObject<FObject>(); // answers none of the host's value interfaces
    auto adapter = makeObject<IValue2Impl>(static_cast<FUnknown*>(noValue.get()));
    const std::vector<std::pair<std::int32_t, std::string>> table { { 0, "text:" }, { 2, "int:0" }, { 4, "int:0" },
        { 5, "int:0" }, { 6, "int:1" }, { 7, "int:-1" }, { 10, "int:1" }, { 12, "int:0" }, { 16, "float:0" },
        { 18, "float:0" }, { 19, "float:0" }, { 22, "float:0" }, { 24, "int:0" }, { 26, "float:0" } };
    for (const auto& [method, result] : table) {
        SCOPED_TRACE("method " + std::to_string(method));
        EXPECT_EQ(resultOf(*adapter, method), result);
    }
    EXPECT_FALSE(adapter->setDefaultFloat(1.0));
    EXPECT_FALSE(adapter->isAttached()) << "nothing to follow";
}

// The host says its value goes: the adapter lets it go and stops following it; its methods then
// answer as without a value and call nothing.
TEST_F(IValue2ImplTest, AHostValueThatGoesIsLetGo)
{
    IPtr<FakeHostValue> value;
    IPtr<IValue2Impl> adapter = adapterOf(Kind::Full, &value);
    ASSERT_TRUE(adapter->isAttached());
    ASSERT_EQ(m_host.updateHandler().registrationsOf(adapter.get()), 1u);
    EXPECT_EQ(
        m_host.updateHandler().triggerUpdates(static_cast<IParameter*>(value.get()), IDependent::kMessageWillDestroy),
        kResultOk);
    EXPECT_FALSE(adapter->isAttached());
    EXPECT_EQ(m_host.updateHandler().registrationsOf(adapter.get()), 0u);
    EXPECT_EQ(adapter->getHostObject(), nullptr);
    adapter->setNormalized(0.5, 1);
    adapter->setValue(3);
    EXPECT_TRUE(value->log().empty());
    EXPECT_DOUBLE_EQ(adapter->getNormalized(), 0.0);
}

// Argument counts are checked before anything reaches the host: a binary call of method 13 with
// three arguments is refused (2) and the host sees nothing; unknown indices and other interfaces
// give 3; a method without arguments ignores extra ones.
TEST_F(IValue2ImplTest, WrongCallsReachNoHostOperation)
{
    IPtr<FakeHostValue> value;
    IPtr<IValue2Impl> adapter = adapterOf(Kind::Full, &value);
    struct Case {
        std::int32_t method;
        std::vector<IPtr<CmVariant>> arguments;
        FUID iid;
        Remote::DispatchResult result;
    };
    std::vector<Case> table;
    table.push_back({ 13, {}, RemoteVUX::IValue2::iid, Remote::kDispatchWrongArguments });
    table.back().arguments.push_back(arg(std::int64_t { 1 }));
    table.back().arguments.push_back(arg(std::int64_t { 1 }));
    table.back().arguments.push_back(arg(std::int64_t { 1 }));
    table.push_back({ 13, {}, RemoteVUX::IValue2::iid, Remote::kDispatchWrongArguments });
    table.back().arguments.push_back(arg(std::int64_t { 1 }));
    table.push_back({ 30, {}, RemoteVUX::IValue2::iid, Remote::kDispatchNotHandled });
    table.push_back({ -1, {}, RemoteVUX::IValue2::iid, Remote::kDispatchNotHandled });
    table.push_back({ 3, {}, RemoteVUX::IRemoteValueUpdate::iid, Remote::kDispatchNotHandled });
    table.back().arguments.push_back(arg(std::int64_t { 1 }));
    for (Case& row : table) {
        SCOPED_TRACE("method " + std::to_string(row.method) + " with " + std::to_string(row.arguments.size()));
        IPtr<Remote::DispatchMessage> message = wireCall(*adapter, row.method, std::move(row.arguments), true, row.iid);
        EXPECT_EQ(adapter->invoke(*message), row.result);
        EXPECT_EQ(value->log(), std::vector<std::string> {});
    }
    IPtr<Remote::DispatchMessage> extra = wireCall(*adapter, 22, { arg(std::int64_t { 9 }) });
    EXPECT_EQ(adapter->invoke(*extra), Remote::kDispatchOk);
    EXPECT_EQ(describe(extra->peekReturnValue()), "float:0.25");
}

TEST_F(IValue2ImplTest, TheMainThreadMethodSetIsOnlyOnceSwitchedOn)
{
    auto adapter = makeObject<IValue2Impl>(static_cast<IHostClasses*>(nullptr));
    const std::vector<std::int32_t> mainThread { 1, 3, 9, 11, 13, 14, 15, 17, 20, 21, 23, 24, 25, 28, 29 };
    for (bool on : { false, true }) {
        IValue2Impl::setMainThreadMethodsEnabled(on);
        for (std::int32_t method = -1; method <= 31; ++method) {
            SCOPED_TRACE("method " + std::to_string(method) + (on ? " switched on" : " switched off"));
            const bool expected = on && std::find(mainThread.begin(), mainThread.end(), method) != mainThread.end();
            EXPECT_EQ(adapter->needsMainThread(RemoteVUX::IValue2::iid, method), expected);
            EXPECT_FALSE(adapter->needsMainThread(RemoteVUX::IRemoteValueUpdate::iid, method));
        }
    }
}

// A time value's position is its host time over the value's float maximum; setting it sets that
// time. A maximum of 0 answers 0.0 (no division by zero).
TEST_F(IValue2ImplTest, ATimeValuesPositionIsItsTimeOverItsMaximum)
{
    struct Case {
        float maximum;
        double time;
        double normalized;
    };
    for (const Case& row : { Case { 100.0f, 25.0, 0.25 }, Case { 0.0f, 25.0, 0.0 }, Case { 8.0f, 8.0, 1.0 } }) {
        SCOPED_TRACE("maximum " + std::to_string(row.maximum));
        auto value = IPtr<FakeHostValue>::adopt(new FakeHostValue(Kind::Time));
        value->hostSetsRange(0.0f, row.maximum);
        value->hostSetsTime(row.time);
        auto adapter = makeObject<RemoteVUX::TimeValueImpl>(static_cast<IParameter*>(value.get()));
        IPtr<Remote::DispatchMessage> message = wireCall(*adapter, 22, {});
        ASSERT_EQ(adapter->invoke(*message), Remote::kDispatchOk);
        EXPECT_DOUBLE_EQ(message->peekReturnValue()->getFloat(), row.normalized);
    }
    auto value = IPtr<FakeHostValue>::adopt(new FakeHostValue(Kind::Time));
    value->hostSetsRange(0.0f, 100.0f);
    auto adapter = makeObject<RemoteVUX::TimeValueImpl>(static_cast<IParameter*>(value.get()));
    adapter->setNormalized(0.5, 1);
    EXPECT_EQ(value->log(), (std::vector<std::string> { "setTime(1,50)" }));

    // A value without the time interface is an ordinary value.
    IPtr<FakeHostValue> plain;
    IPtr<IValue2Impl> ordinary = adapterOf(Kind::Full, &plain);
    auto timeOfPlain = makeObject<RemoteVUX::TimeValueImpl>(static_cast<IParameter*>(plain.get()));
    EXPECT_DOUBLE_EQ(timeOfPlain->getNormalized(), 0.25);
}

// A client that creates the value class through the remote factory gets an adapter of a new host
// value made by the host's class maker, once the device is initialized.
TEST_F(IValue2ImplTest, TheRootClassIsANewHostValueFromTheHostsClassMaker)
{
    EXPECT_EQ(RemoteVUX::DUVEVI::createRootObject(RemoteVUX::IValue2::iid), nullptr) << "no device yet";

    IPluginFactory* factory = GetPluginFactory();
    ASSERT_NE(factory, nullptr);
    void* made = nullptr;
    ASSERT_EQ(factory->createInstance(RemoteVUX::kDeviceClassId, IPluginBase::iid, &made), kResultOk);
    factory->release();
    auto* device = static_cast<IPluginBase*>(made);
    ASSERT_EQ(device->initialize(static_cast<IHostClasses*>(&m_host)), kResultOk);
    EXPECT_TRUE(IValue2Impl::areMainThreadMethodsEnabled());

    CmUID classID(RemoteVUX::IValue2::iid);
    IPtr<FUnknown> created = adopt(Remote::RemoteFactory::instance()->createInstance(&classID));
    auto* adapter = castObject<IValue2Impl>(created.get());
    ASSERT_NE(adapter, nullptr);
    EXPECT_TRUE(adapter->isPublished());
    ASSERT_NE(m_host.lastValue(), nullptr);
    EXPECT_EQ(adapter->getHostObject(), static_cast<FUnknown*>(static_cast<IParameter*>(m_host.lastValue())));
    EXPECT_FALSE(adapter->isAttached()) << "attached only once a client follows it";
    adapter->setNormalized(0.75, 1);
    EXPECT_EQ(m_host.lastValue()->log(), (std::vector<std::string> { "setNormalized(0.75,1)" }));

    // Another class ID makes no value.
    EXPECT_EQ(RemoteVUX::DUVEVI::createRootObject(RemoteVUX::IRemoteValueUpdate::iid), nullptr);
    static_cast<void>(Remote::LocalNode::instance()->removeUnknown(created.get()));
    created = nullptr;
    EXPECT_EQ(device->terminate(), kResultOk);
    device->release();
}

namespace {

// A web client's call of the value's method, as its text carries it.
std::string webCall(
    Remote::Object& value, std::int32_t mid, std::int32_t method, std::int32_t flags, const std::string& args)
{
    const Remote::Reference& reference = value.getReference();
    return R"({"RC":{"Mid":)" + std::to_string(mid) + R"(,"S":"0123456789ABCDEF0123456789ABCDEF","Ref":{"nodeID":")"
        + WebSocketTest::hexOf(reference.getNodeID()) + R"(","objectID":")"
        + WebSocketTest::hexOf(reference.getObjectID()) + R"("},"Message":{"iid":")"
        + WebSocketTest::hexOf(RemoteVUX::IValue2::iid) + R"(","dispatchID":)" + std::to_string(method) + R"(,"flags":)"
        + std::to_string(flags) + R"(},"Args":)" + args + "}}";
}

} // namespace

// Over WebSocket the setters wait for the main thread once initialize switched that on; getters
// are answered at once. A call of method 13 with three arguments is refused without a host call.
TEST_F(IValue2ImplTest, WebClientsSettersRunOnTheMainThreadOnceSwitchedOn)
{
    IPtr<FakeHostValue> value;
    IPtr<IValue2Impl> adapter = adapterOf(Kind::Full, &value);
    WebSocketTest::FakeConnection connection { CmUID(Remote::LocalNode::instance()->getNodeID()) };
    auto receive = [&](const std::string& text) { return Remote::receiveText(connection, text.c_str(), text.size()); };

    ASSERT_TRUE(receive(webCall(*adapter, 1, 23, 0, "[0.5,1]")));
    EXPECT_EQ(value->log(), std::vector<std::string> { "setNormalized(0.5,1)" }) << "before the switch: at once";
    EXPECT_TRUE(connection.posted.empty());

    IValue2Impl::setMainThreadMethodsEnabled(true);
    value->clearLog();
    ASSERT_TRUE(receive(webCall(*adapter, 2, 23, 0, "[0.75,0]")));
    EXPECT_TRUE(value->log().empty());
    ASSERT_EQ(connection.posted.size(), 1u);
    ASSERT_TRUE(receive(webCall(*adapter, 3, 22, 1, "[]")));
    EXPECT_EQ(connection.sent, std::vector<std::string> { R"({"RP":{"ReturnValue":0.5,"Mid":3}})" });
    Remote::runMainThreadCalls(connection, connection.posted[0]);
    EXPECT_EQ(value->log(), std::vector<std::string> { "setNormalized(0.75,0)" });

    value->clearLog();
    ASSERT_TRUE(receive(webCall(*adapter, 4, 13, 0, "[1,1,1]"))) << "taken, to run on the main thread";
    ASSERT_EQ(connection.posted.size(), 2u);
    Remote::runMainThreadCalls(connection, connection.posted[1]);
    EXPECT_TRUE(value->log().empty());
}
