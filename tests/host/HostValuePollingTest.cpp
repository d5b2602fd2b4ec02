// A web client polls a value of the running host through a value update handler: the host's
// change is reported once, with the client's ID and the value, and the client's departure ends the
// handler (the host runs on and exits cleanly, under AddressSanitizer with no leak or double end).
#include "tests/host/support/ServingHostTest.h"
#include "tests/host/support/Session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace HostTest;
using namespace std::chrono_literals;

// Interface IDs as the call messages write them.
const std::string kFactory = "FA36374D30D84D048E455B892F1D3905";
const std::string kUpdateHandler = "DFEE97F49593484B98199B3237848B55";
const std::string kValueUpdateHandler = "72B3F428F7E9457791C076FB8917047B";
const std::string kValue = "F76320F701FF4C458839C5FDAF339176";
const std::string kDependent = "29334A76D75C463795E6AA78A1229C33";
const std::string kClientNode = "C11E61000000000000000000000000A1";
// The dependent the client serves, as a reference of the client's node listing its interface.
const std::string kClientDependent = R"({"reference":{"nodeID":")" + kClientNode
    + R"(","objectID":"D0D0D0D0000000010000000200000003","typeInfo":[")" + kDependent + R"("]}})";

// The stand-in host with the plug-in, serving, with an empty settings file.
class HostValuePolling : public ServingHostTest {
protected:
    void SetUp() override { startHost({ .settingsLines = "" }); }
};

TEST_F(HostValuePolling, AHostChangeIsPolledOnceAndTheClientsDepartureEndsTheHandler)
{
    HostProcess& host = *m_host;

    Session session(m_port, kClientNode,
        steps({
            createStep(kUpdateHandler, "updates"), // 0
            step("updates", kUpdateHandler, 2, "[]", R"(,"save":"poller")"), // 1: createValueUpdateHandler
            createStep(kValue, "value"), // 2
            step("poller", kValueUpdateHandler, 0, R"([{"$ref":"value"},7])"), // 3: addValue
            step("poller", kValueUpdateHandler, 0, R"([{"$ref":"value"},8])"), // 4: the same value again
            step("poller", kValueUpdateHandler, 2), // 5: getUpdates, nothing yet
            R"({"pause":1500})", // 6: the host changes the value twice meanwhile
            step("poller", kValueUpdateHandler, 2), // 7
            step("poller", kValueUpdateHandler, 2), // 8
            step("poller", kValueUpdateHandler, 1, "[9]"), // 9: removeValue of an ID never added
            step("poller", kValueUpdateHandler, 1, "[8]"), // 10
        }));
    ASSERT_TRUE(session.waitFor("step 6 paused")) << session.output();
    host.write("value set 0.5\n");
    ASSERT_TRUE(host.waitForOutput("value 1: ", 10s)) << host.output();
    host.write("value set 0.25\n");
    EXPECT_EQ(session.reply(3), "1") << session.output();
    EXPECT_EQ(session.reply(4), "1");
    EXPECT_EQ(session.reply(5), "null");
    const std::string polled = session.reply(7);
    EXPECT_NE(polled.find(R"("id":[7])"), std::string::npos) << "one entry, under the first ID: " << polled;
    EXPECT_NE(polled.find(R"("value":[0.25])"), std::string::npos) << polled;
    EXPECT_EQ(session.reply(8), "null") << "the poll cleared the mark";
    EXPECT_EQ(session.reply(9), "0");
    EXPECT_EQ(session.reply(10), "1");

    // The client is gone, with its handler and its value: the host answers on and ends cleanly.
    host.write("help\n");
    EXPECT_TRUE(host.waitForOutput("commands: ", 10s)) << host.output();
    stopHost();
}

// A client follows the host's value through an update handler: every registration of the value
// adapter is told of the host's change once (one-way update calls with the adapter and message 1);
// the factory and a handler that is no host-object adapter register nothing.
TEST_F(HostValuePolling, ARemoteDependentOfAValueIsToldOfTheHostsChange)
{
    HostProcess& host = *m_host;

    const std::string factoryRef = R"({"reference":{"nodeID":"SERVER","objectID":"6CAC338F10CE4B7BA2782F2BFA803E56"}})";
    Session session(m_port, kClientNode,
        steps({
            createStep(kUpdateHandler, "updates"), // 0
            createStep(kValue, "value"), // 1
            step("updates", kUpdateHandler, 0, "[{\"$ref\":\"value\"}," + kClientDependent + "]", R"(,"oneWay":true)"),
            step("updates", kUpdateHandler, 0, "[{\"$ref\":\"value\"}," + kClientDependent + "]", R"(,"oneWay":true)"),
            step(
                "updates", kUpdateHandler, 0, "[{\"$ref\":\"updates\"}," + kClientDependent + "]", R"(,"oneWay":true)"),
            step("value", kValue, 2), // 5: a reply: the registrations before it are done
            R"({"pause":1500})", // 6: the host changes the value meanwhile
            step("value", kValue, 2), // 7
        }));
    ASSERT_TRUE(session.waitFor("step 6 paused")) << session.output();
    host.write("value set 0.5\n");
    ASSERT_TRUE(host.waitForOutput("value 1: ", 10s)) << host.output();
    static_cast<void>(session.reply(7));
    const std::string& output = session.output();
    EXPECT_EQ(occurrences(output, kDependent), 2u) << "two registrations, two reports: " << output;
    const std::size_t call = output.find(kDependent);
    ASSERT_NE(call, std::string::npos) << output;
    const std::string line = output.substr(call, output.find('\n', call) - call);
    EXPECT_NE(line.find(R"("dispatchID":0)"), std::string::npos) << line;
    EXPECT_NE(line.find(R"(,1])"), std::string::npos) << "message 1 after the adapter: " << line;
    stopHost();
}

} // namespace
