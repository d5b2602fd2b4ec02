// The arranger as web clients meet it in the stand-in host: its answers, the codes its slaves are
// told, and a slave that never answers.
#include "remote/interfaces/HostInterfaces.h"
#include "tests/plugin/arranger/ServerSession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace BridgeServerTest;
using RemoteVUX::IArrangerDevice;

const FUID kLogin = RemoteVUX::IDuvEVI::iid;
const FUID kArranger = IArrangerDevice::iid;
const FUID kSlave = RemoteVUX::IArrangerSlave::iid;
constexpr const char* kSlaveObject = "5A5A5A5A000000000000000000000001";

FUID clientID(std::uint32_t n)
{
    return FUID(0xA2A20000 + n, 0x22222222, 0x33333333, 0x44444444 + n);
}

// Admitted (no password set) with the arranger made: steps 0 to 2.
std::vector<std::string> withArranger()
{
    return { createStep(kLogin, "login"), step("login", kLogin, 1), createStep(kArranger, "arranger") };
}

// Serving a slave (with the reply, or never answering) and registered with the arranger: the
// steps, the last of which answers 3 (the play order's length) once the slave is in.
std::vector<std::string> withSlave(const std::string& reply)
{
    std::vector<std::string> list = withArranger();
    list.push_back(R"({"serve":")" + std::string(kSlaveObject) + "\"" + reply + "}");
    list.push_back(step("arranger", kArranger, 12,
        R"([{"$mine":")" + std::string(kSlaveObject) + R"(","iid":")" + hexOf(kSlave) + R"("},0.5])",
        R"(,"oneWay":true)"));
    list.push_back(step("arranger", kArranger, 0));
    return list;
}

std::string served(int code)
{
    return "served " + std::string(kSlaveObject) + " 0 [" + std::to_string(code) + "]";
}

using ArrangerServer = HostFixture;

TEST_F(ArrangerServer, AnswersTheHostsPlayOrderAndSetsItsValues)
{
    std::vector<std::string> list = withArranger();
    list.push_back(step("arranger", kArranger, 2, "[2]")); // 3: Chorus's colour, all bits set
    list.push_back(step("arranger", kArranger, 3, "[9]")); // 4: refused
    list.push_back(step("arranger", kArranger, 3, "[-1]")); // 5: never asked
    list.push_back(step("arranger", kArranger, 1, "[0]")); // 6
    list.push_back(step("arranger", kArranger, 8, "[1]")); // 7
    list.push_back(step("arranger", kArranger, 0)); // 8
    Session session(m_port, clientID(1), steps(list));
    EXPECT_EQ(session.reply(3), "4294967295") << session.output();
    EXPECT_EQ(session.reply(4), "-1");
    EXPECT_EQ(session.reply(5), "-1");
    EXPECT_EQ(session.reply(6), R"({"s":"Intro","_cID":"CmString"})");
    EXPECT_EQ(session.reply(7), "0");
    EXPECT_EQ(session.reply(8), "3");
    ASSERT_TRUE(m_host->waitForOutput("arranger playorderactivate set by a client: 1", 10s)) << m_host->output();
    console("arranger");
    EXPECT_TRUE(m_host->waitForOutput("arranger playorderactivate 1", 10s)) << m_host->output();
}

TEST_F(ArrangerServer, FiftySectionChangesBetweenTwoTicksTellTheSlaveFortyNineTimes)
{
    // The host's fifty changes come within a few microseconds; should a tick fall among them the
    // slave is told all fifty, so the burst is tried again (a ring that drops nothing never gives
    // 49).
    std::size_t told = 0;
    for (int attempt = 0; attempt < 4 && told != 49; ++attempt) {
        std::vector<std::string> list = withSlave(R"(,"reply":0)");
        list.push_back(R"({"waitCalls":49,"timeout":15000})"); // 6
        list.push_back(R"({"pause":1000})");
        list.push_back(step("arranger", kArranger, 8, "[1]")); // 8: playorderactivate, code 0
        list.push_back(R"({"waitCalls":50,"timeout":10000})"); // 9
        Session session(m_port, clientID(10 + static_cast<std::uint32_t>(attempt)), steps(list));
        ASSERT_TRUE(session.waitFor("step 5 reply 3")) << session.output();
        console("arranger sections 50");
        session.finish();
        told = occurrences(session.output(), served(2));
        EXPECT_TRUE(told == 49 || told == 50) << session.output();
        if (told == 49) {
            EXPECT_EQ(occurrences(session.output(), served(0)), 1U) << session.output();
            EXPECT_NE(session.output().find("step 9 calls 50"), std::string::npos) << session.output();
        }
        console("arranger sections 1"); // back to section 0 for the next attempt's changes
    }
    EXPECT_EQ(told, 49U);
}

TEST_F(ArrangerServer, AChangeOfTheArrangerTellsCodeFiveAndItsNewValuesTellTheirs)
{
    std::vector<std::string> list = withSlave(R"(,"reply":0)");
    list.push_back(R"({"waitCalls":1,"timeout":15000})"); // 6
    list.push_back(step("arranger", kArranger, 10, "[3]")); // 7: playordergridmenu, code 4
    list.push_back(R"({"waitCalls":2,"timeout":15000})"); // 8
    Session session(m_port, clientID(20), steps(list));
    ASSERT_TRUE(session.waitFor("step 5 reply 3")) << session.output();
    console("arranger add Outro 255 1");
    session.finish();
    EXPECT_EQ(session.reply(7), "0");
    const std::string& output = session.output();
    EXPECT_EQ(occurrences(output, served(5)), 1U) << output;
    EXPECT_EQ(occurrences(output, served(4)), 1U) << output;
    EXPECT_LT(output.find(served(5)), output.find(served(4))) << output;
}

TEST_F(ArrangerServer, ASlaveThatNeverAnswersHoldsUpNoOtherClientNorTheConsole)
{
    std::vector<std::string> silent = withSlave("");
    silent.push_back(R"({"waitCalls":1,"timeout":15000})"); // 6
    silent.push_back(R"({"pause":1500})");
    Session quiet(m_port, clientID(30), steps(silent));
    ASSERT_TRUE(quiet.waitFor("step 5 reply 3")) << quiet.output();
    console("arranger sections 5");
    ASSERT_TRUE(quiet.waitFor("step 6 calls 1")) << quiet.output();

    // Another client follows a value meanwhile: its pushes keep coming.
    const FUID value = RemoteVUX::IValue2::iid;
    const std::string target = "5A5A5A5A000000000000000000000002";
    std::vector<std::string> list { createStep(kLogin, "login"), step("login", kLogin, 1),
        createStep(value, "value"), // 2
        R"({"serve":")" + target + R"(","reply":0})",
        step("value", value, 29,
            R"([{"$mine":")" + target + R"(","iid":")" + hexOf(RemoteVUX::IRemoteValueUpdate::iid) + R"("}])",
            R"(,"oneWay":true)"),
        step("value", value, 2), // 5
        R"({"waitCalls":1,"timeout":1500})" }; // 6
    const auto start = std::chrono::steady_clock::now();
    Session follower(m_port, clientID(31), steps(list));
    ASSERT_TRUE(follower.waitFor("step 5 reply")) << follower.output();
    console("value set 0.25");
    follower.finish();
    EXPECT_NE(follower.output().find("step 6 calls 1"), std::string::npos) << follower.output();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);

    console("arranger");
    EXPECT_TRUE(m_host->waitForOutput("arranger section 0: Intro", 2s)) << "the console answers: " << m_host->output();
    // The silent client goes while a call to it waits; the host ends cleanly (checked at the end).
    quiet.finish();
    const std::size_t told = occurrences(quiet.output(), served(2));
    EXPECT_GE(told, 1U) << quiet.output();
    EXPECT_LE(told, 2U) << "each call waits for the call time-out: " << quiet.output();
}

} // namespace
