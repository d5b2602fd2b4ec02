// Web clients against the running host: a client follows a track of the active project through an
// update handler (the console's touch reaches it in a later push, the project's removal at once),
// and every root class the factory offers makes an object answering its interface.
#include "tests/host/support/ServingHostTest.h"
#include "tests/host/support/Session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace HostTest;
using namespace std::chrono_literals;

// Interface and class IDs as the call messages write them.
const std::string kFactoryObject = "6CAC338F10CE4B7BA2782F2BFA803E56";
const std::string kTransportDevice = "7E64890CFA5C4ECBB37AD80665A86C99";
const std::string kArrangerDevice = "7E64890CF55C4ECBB37AD80665A86C99";
const std::string kLogin = "E36C79926E7440A8881C0CDDE9637F9F";
const std::string kValue = "F76320F701FF4C458839C5FDAF339176";
const std::string kActionManager = "762F3F6111D1411592F97AC6F239460F";
const std::string kInformation = "3D7C28138ABF4AAEA23A11BF37214C36";
const std::string kDeviceList = "7F60CB8AB7784BB59465FBB7F9CCC827";
const std::string kUpdateHandler = "DFEE97F49593484B98199B3237848B55";
const std::string kProjectObject = "7A6F999FBDBC4BCCAC403DABACE8A171";
const std::string kDependent = "29334A76D75C463795E6AA78A1229C33";
const std::string kClientNode = "C11E61000000000000000000000000B2";

// Objects the client serves: one dependent per registration kind, and an object of its own.
const std::string kTrackDependent = "D0D0D0D00000000100000000000000A1";
const std::string kFactoryDependent = "D0D0D0D00000000100000000000000B1";
const std::string kTransportDependent = "D0D0D0D00000000100000000000000C1";
const std::string kProxyDependent = "D0D0D0D00000000100000000000000D1";
const std::string kClientObject = "D0D0D0D00000000100000000000000E1";

std::string clientReference(const std::string& objectID, const std::string& iid)
{
    return R"({"reference":{"nodeID":")" + kClientNode + R"(","objectID":")" + objectID + R"(","typeInfo":[")" + iid
        + R"("]}})";
}

std::string addDependent(const std::string& object, const std::string& dependent)
{
    return step("updates", kUpdateHandler, 0, "[" + object + "," + clientReference(dependent, kDependent) + "]",
        R"(,"oneWay":true)");
}

// The object ID of the first reference in a reply text; empty without one.
std::string objectIDIn(const std::string& reply)
{
    static const std::regex objectID(R"re("objectID":\s*(?:\{"GUID":\s*)?"([0-9A-Fa-f]{32})")re");
    std::smatch found;
    return std::regex_search(reply, found, objectID) ? found[1].str() : std::string();
}

// The update calls of the output sent to one of the client's dependents: the object ID of the
// reference they name and the message, each "OBJECT MESSAGE".
std::vector<std::string> updatesTo(const std::string& output, const std::string& dependent)
{
    // After each record's target: its object ID, then the two arguments (a reference and a number).
    static const std::regex update(
        R"re(^"nodeID":"[0-9A-Fa-f]+","objectID":"([0-9A-Fa-f]{32})"[^\n]*?"Args":\[\{"nodeID":"[0-9A-Fa-f]+","objectID":"([0-9A-Fa-f]{32})"[^\n]*?\},(-?[0-9]+)\])re");
    const std::string target = R"("Ref":{)";
    std::vector<std::string> found;
    for (std::size_t at = output.find(target); at != std::string::npos;) {
        const std::size_t from = at + target.size();
        const std::size_t next = output.find(target, from);
        const std::string record = output.substr(from, next == std::string::npos ? std::string::npos : next - from);
        std::smatch parts;
        if (std::regex_search(record, parts, update) && parts[1].str() == dependent)
            found.push_back(parts[2].str() + " " + parts[3].str());
        at = next;
    }
    return found;
}

class HostProjectDependents : public ServingHostTest {
protected:
    void SetUp() override
    {
        if (std::system(
                ("node -e \"require('" + std::string(PEERS_PATH) + "/node/node_modules/ws')\" 2>/dev/null").c_str())
            != 0)
            GTEST_SKIP() << "Node's ws package is not installed (scripts/setup.sh)";
        startHost();
    }
};

} // namespace

// A track adapter registered twice is told of the console's touch twice, with message 1 and the
// adapter; the project's removal tells it twice at once with 2 or 3 and ends the registrations, so
// a later removeDependent finds nothing and nothing more comes. The factory, a transport adapter
// (the transport starts meanwhile) and a proxy of the client's own object register nothing: their
// dependents hear nothing.
TEST_F(HostProjectDependents, ATrackAdapterFollowsTheConsolesTouchAndItsProjectsRemoval)
{
    Session session(m_port, kClientNode,
        steps({
            createStep(kInformation, "information"), // 0
            step("information", kInformation, 2, "[]", R"(,"save":"project")"), // 1: getActiveProject
            step("project", kProjectObject, 26, "[]", R"(,"save":"tracks")"), // 2: getChildren
            createStep(kUpdateHandler, "updates"), // 3
            createStep(kTransportDevice, "transport"), // 4
            addDependent(R"({"$ref":"tracks0"})", kTrackDependent), // 5
            addDependent(R"({"$ref":"tracks0"})", kTrackDependent), // 6
            addDependent(R"({"$server":")" + kFactoryObject + R"("})", kFactoryDependent), // 7
            addDependent(R"({"$ref":"transport"})", kTransportDependent), // 8
            addDependent(clientReference(kClientObject, kProjectObject), kProxyDependent), // 9
            step("information", kInformation, 0), // 10: a reply: the registrations before it are done
            R"({"pause":2000})", // 11: the console touches the track
            step("information", kInformation, 0), // 12
            R"({"pause":2000})", // 13: the console removes the project
            step("updates", kUpdateHandler, 1,
                R"([{"$ref":"tracks0"},)" + clientReference(kTrackDependent, kDependent) + "]",
                R"(,"oneWay":true)"), // 14: removeDependent
            step("information", kInformation, 0), // 15
            R"({"pause":1500})", // 16: a push after the removal
        }));
    ASSERT_TRUE(session.waitFor("step 11 paused")) << session.output();
    const std::string track = objectIDIn(session.output().substr(session.output().find("step 2 reply")));
    ASSERT_EQ(track.size(), 32u) << session.output();

    // The transport changes too: a transport adapter registered would hear it.
    m_host->write("transport start\nproject.touch P1.t1\n");
    ASSERT_TRUE(m_host->waitForOutput("P1.t1 touched", 5s)) << m_host->output();
    ASSERT_TRUE(session.waitFor("step 13 paused")) << session.output();
    const std::vector<std::string> touched = updatesTo(session.output(), kTrackDependent);
    EXPECT_EQ(touched, (std::vector<std::string> { track + " 1", track + " 1" })) << session.output();

    const auto removing = std::chrono::steady_clock::now();
    m_host->write("project.remove P1\n");
    ASSERT_TRUE(m_host->waitForOutput("project P1 removed", 5s)) << m_host->output();
    while (updatesTo(session.output(), kTrackDependent).size() < 4 && session.waitFor("\nclosed\n", 50ms) == false
        && std::chrono::steady_clock::now() - removing < 5s) { }
    // Told from the removal itself, not after a time-out or the session's end.
    EXPECT_LT(std::chrono::steady_clock::now() - removing, 2s) << "told at once";
    EXPECT_EQ(session.reply(15), "0") << session.output();
    const std::vector<std::string> told = updatesTo(session.output(), kTrackDependent);
    ASSERT_EQ(told.size(), 4u) << "twice touched, twice removed, then nothing: " << session.output();
    for (std::size_t index : { 2u, 3u })
        EXPECT_TRUE(told[index] == track + " 2" || told[index] == track + " 3") << told[index];
    for (const std::string& other : { kFactoryDependent, kTransportDependent, kProxyDependent })
        EXPECT_EQ(occurrences(session.output(), other), 0u) << other << " registered nothing: " << session.output();
    m_host->write("status\n");
    EXPECT_TRUE(m_host->waitForOutput("projects: 0", 5s)) << m_host->output();
}

// Every root class the factory offers makes, over WebSocket, an object whose type information
// names the class's interface.
TEST_F(HostProjectDependents, EveryRootClassMakesAnObjectAnsweringItsInterface)
{
    struct Case {
        const char* name;
        std::string classID;
        std::string interface;
    };
    const std::vector<Case> cases {
        { "transport", kTransportDevice, kTransportDevice },
        { "arranger", kArrangerDevice, kArrangerDevice },
        { "login", kLogin, kLogin },
        { "value", kValue, kValue },
        { "commands", kActionManager, kActionManager },
        { "projects", kInformation, kInformation },
        { "devices", kDeviceList, kDeviceList },
        { "updates", kUpdateHandler, kUpdateHandler },
    };
    std::vector<std::string> list;
    for (const Case& entry : cases)
        list.push_back(createStep(entry.classID, entry.name));
    Session session(m_port, kClientNode, steps(list));
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const std::string reply = session.reply(static_cast<int>(index));
        EXPECT_EQ(objectIDIn(reply).size(), 32u) << cases[index].name << ": " << reply;
        const std::size_t typeInfo = reply.find("typeInfo");
        ASSERT_NE(typeInfo, std::string::npos) << cases[index].name << ": " << reply;
        EXPECT_NE(reply.find(cases[index].interface, typeInfo), std::string::npos)
            << cases[index].name << ": " << reply;
    }
}
