// The host's devices as web clients reach them: the stand-in host runs the bundle, web clients
// (Node's ws, tests/peers/node/call-session.js) call the device list and the devices it gives,
// and the host's console removes devices and reports what the host saw.
#include "core/base/FUID.h"
#include "remote/factory/RemoteFactoryInterfaces.h"
#include "remote/interfaces/HostInterfaces.h"
#include "tests/host/support/ServingHostTest.h"
#include "tests/host/support/Session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace HostTest;
using namespace std::chrono_literals;

// The device list's and the devices' methods.
constexpr int kGetDeviceCount = 0, kGetDevice = 1, kGetNumberFor = 2;
// The device list and the devices number their methods separately: 2 is kGetNumberFor on the list
// but kGetNumber on a device. Each constant therefore belongs with its own helper, list() or
// device().
constexpr int kGetName = 0, kGetTitle = 1, kGetNumber = 2, kGetTextAt = 4, kGetChildCount = 7, kGetChild = 8,
              kGetPath = 9, kGetTextAtPair = 10, kGetChildren = 11, kFindChild = 12, kGetMeters = 13;
// The value's value as a fraction of its range.
constexpr int kGetNormalized = 22;

// The save member of a call that keeps the reference its reply returns; none without a name.
std::string saveAs(const std::string& name)
{
    // The leading comma lets the text be appended to the members of a step: "mixer" gives
    // ,"save":"mixer" and an empty name adds nothing.
    return name.empty() ? "" : R"(,"save":")" + name + "\"";
}

// One call on a device, as a step of a session. The target is a name that an earlier step of the
// same session saved, and args is a JSON array as text: device("mixer", kGetChild, "[0]", "first")
// asks for child 0 and keeps it as "first".
std::string device(const std::string& target, int method, const std::string& args = "[]", const std::string& save = "")
{
    return step(target, RemoteVUX::IDevice2::iid, method, args, saveAs(save));
}

// Calls go to the object saved as "list", so createList() has to come earlier in the same session.
std::string list(int method, const std::string& args = "[]", const std::string& save = "")
{
    return step("list", RemoteVUX::IDeviceList::iid, method, args, saveAs(save));
}

std::string createList()
{
    return createStep(RemoteVUX::IDeviceList::iid, "list");
}

// The object IDs a reply names, in order (a reference or a list of them).
std::vector<std::string> objectIds(const std::string& reply)
{
    // Matches both forms an ID takes in a reply, "objectID":"..." and "objectID":{"GUID":"..."},
    // and captures just the 32 digits.
    static const std::regex id(R"re("objectID":(?:\{"GUID":)?"([0-9A-Fa-f]{32})")re");
    std::vector<std::string> ids;
    for (auto match = std::sregex_iterator(reply.begin(), reply.end(), id); match != std::sregex_iterator(); ++match)
        ids.push_back((*match)[1]);
    return ids;
}

// When a reply does not name exactly one object, returns the reply itself in angle brackets. A
// null reply becomes "<null>", which fails a check for 32 characters and shows in the failure
// message what came back.
std::string onlyId(const std::string& reply)
{
    const std::vector<std::string> ids = objectIds(reply);
    return ids.size() == 1 ? ids[0] : "<" + reply + ">";
}

// The four fixed characters and 28 padded digits make 32, and the terminator fills the 33rd place.
// Client 0 ends in 1, client 9 in A. Clients on one host need different numbers to count as
// different nodes.
std::string nodeId(int client)
{
    char text[33];
    std::snprintf(text, sizeof text, "D0C0%028X", client + 1);
    return text;
}

// The stand-in host serving the bundle, its console at hand.
class DeviceServer : public ServingHostTest {
protected:
    void startHost(const std::vector<std::string>& options = {}) { ServingHostTest::startHost({ .options = options }); }
    // Runs the console command and waits for its answer.
    std::string console(const std::string& command, const std::string& answer)
    {
        m_host->write(command + "\n");
        // EXPECT, because ASSERT cannot be used in a function that returns a value. The text
        // returned is the host's output so far, not just this answer.
        EXPECT_TRUE(m_host->waitForOutput(answer, 20s)) << command << ": " << m_host->output();
        return m_host->output();
    }
    // The host is stopped here and the result handed to the sanitizer check, so a test can still
    // fail after its own expectations held.
    void TearDown() override { expectNoSanitizerReport(stopHost()); }
};

TEST_F(DeviceServer, TheDeviceListAndItsDevicesAnswerAWebClient)
{
    startHost();
    // Replies are looked up by the position of their step, which the numbers beside the steps
    // give. Inserting a step shifts every later reply.
    Session session(m_port, nodeId(0),
        steps({
            createList(), // 0
            list(kGetDeviceCount), // 1
            list(kGetDevice, "[0]", "mixer"), // 2
            list(kGetDevice, "[0]"), // 3
            list(kGetNumberFor, "[5]"), // 4: a number where a text belongs
            list(kGetNumberFor, R"(["Mixer"])"), // 5
            device("mixer", kGetChild, "[0]", "first"), // 6
            device("mixer", kGetChild, "[0]"), // 7
            device("mixer", kGetChildren), // 8
            device("mixer", kGetChild, "[2]"), // 9
            device("mixer", kGetTitle), // 10
            device("mixer", kGetTextAt, "[1]"), // 11
            device("first", kGetPath), // 12
        }));
    EXPECT_NE(session.reply(0).find("objectID"), std::string::npos) << session.output();
    EXPECT_EQ(session.reply(1), "2");
    const std::string mixer = onlyId(session.reply(2));
    EXPECT_NE(mixer, onlyId(session.reply(3))) << "every getDevice makes a new adapter";
    // A number in place of the name is answered with 0 without asking the host. That is why the
    // console check at the end counts one question for two getNumberFor steps.
    EXPECT_EQ(session.reply(4), "0");
    EXPECT_EQ(session.reply(5), "1");
    const std::string first = onlyId(session.reply(6));
    EXPECT_EQ(onlyId(session.reply(7)), first) << "one adapter per child and client";
    const std::vector<std::string> children = objectIds(session.reply(8));
    // Indices 0 and 2 hold children and index 1 is empty, so the list has two entries and its
    // second is the child at index 2.
    ASSERT_EQ(children.size(), 2u) << "the empty second slot is left out: " << session.reply(8);
    EXPECT_EQ(children[0], first);
    EXPECT_EQ(children[1], onlyId(session.reply(9))) << "the third child, the same adapter again";
    EXPECT_NE(session.reply(10).find(R"("s":"Main Mixer")"), std::string::npos) << session.reply(10);
    EXPECT_NE(session.reply(11).find(R"("s":"Right")"), std::string::npos) << session.reply(11);
    EXPECT_NE(session.reply(12).find(R"("s":"Mixer/Channel 1")"), std::string::npos) << session.reply(12);
    // The number text never reached the host: only the name did.
    console("device.check", "numbers asked 1 times");
}

TEST_F(DeviceServer, TwoClientsGetTheirOwnChildAdapters)
{
    startHost();
    // The pause keeps this client connected while the second one asks for the same child, so both
    // adapters exist at the same time.
    Session first(m_port, nodeId(1),
        steps({ createList(), list(kGetDevice, "[0]", "mixer"), device("mixer", kGetChild, "[0]"), pauseStep(4000) }));
    // Step 3 is the pause: once it is reported, the first client already has its child.
    ASSERT_TRUE(first.waitFor("step 3 paused")) << first.output();
    Session second(m_port, nodeId(2),
        steps({ createList(), list(kGetDevice, "[0]", "mixer"), device("mixer", kGetChild, "[0]") }));
    const std::string ofSecond = onlyId(second.reply(2));
    const std::string ofFirst = onlyId(first.reply(2));
    // Both lengths are checked first, because two failed replies could differ as well and satisfy
    // the comparison below.
    EXPECT_EQ(ofFirst.size(), 32u) << first.output();
    EXPECT_EQ(ofSecond.size(), 32u) << second.output();
    EXPECT_NE(ofFirst, ofSecond) << "a child adapter belongs to one client";
}

TEST_F(DeviceServer, PathsAndNamesKeepTheirBackslashes)
{
    startHost();
    // Child names are looked up in the same encoded form that paths use, with &backslash standing
    // for the character.
    Session session(m_port, nodeId(3),
        steps({
            createList(), // 0
            list(kGetDevice, "[1]", "slashed"), // 1
            device("slashed", kGetPath), // 2
            device("slashed", kFindChild, R"(["x&backslashy"])", "xy"), // 3
            device("xy", kGetPath), // 4
            device("xy", kGetName), // 5
            device("slashed", kFindChild, R"(["X&backslashY"])"), // 6
            device("slashed", kFindChild, R"(["CASE"])"), // 7
            device("slashed", kFindChild, R"(["Dup"])", "dup"), // 8
            device("dup", kGetNumber), // 9
            device("slashed", kFindChild, R"(["case"])", "lower"), // 10
            device("lower", kGetNumber), // 11
            device("slashed", kFindChild, "[7]"), // 12
        }));
    EXPECT_EQ(session.reply(2), R"({"s":"a&backslashb","_cID":"CmString"})") << session.output();
    EXPECT_EQ(onlyId(session.reply(3)).size(), 32u) << session.output();
    // Each part of the path is encoded by itself, then joined to its parent's with a slash.
    EXPECT_EQ(session.reply(4), R"({"s":"a&backslashb/x&backslashy","_cID":"CmString"})");
    // The plain name, unlike the path, keeps its backslash; the two shown here are JSON's escape
    // for one.
    EXPECT_EQ(session.reply(5), R"({"s":"x\\y","_cID":"CmString"})");
    EXPECT_EQ(session.reply(6), "null") << "names differing in case are other names";
    // A child named "case" exists, as step 10 shows, so this null is about letter case and not
    // about an absent name.
    EXPECT_EQ(session.reply(7), "null");
    EXPECT_EQ(session.reply(9), "6") << "of two equal names the lower index";
    EXPECT_EQ(session.reply(11), "8");
    EXPECT_EQ(session.reply(12), "null") << "a number is no name";
}

TEST_F(DeviceServer, MetersReadOnTheOwnScale)
{
    startHost();
    Session session(m_port, nodeId(4),
        steps({
            createList(), // 0
            list(kGetDevice, "[0]", "mixer"), // 1
            device("mixer", kGetMeters), // 2: a meter list without meters
            device("mixer", kGetChild, "[0]", "first"), // 3
            device("first", kGetMeters, "[]", "meter"), // 4
            step("meter0", RemoteVUX::IValue2::iid, kGetNormalized), // 5
            step("meter1", RemoteVUX::IValue2::iid, kGetNormalized), // 6
            device("mixer", kGetChild, "[2]", "second"), // 7
            device("second", kGetMeters), // 8: no meters at all
        }));
    // An empty list means the device has a meter list with nothing in it; null, as in step 8,
    // means it has no such list.
    EXPECT_EQ(session.reply(2), "[]") << session.output();
    EXPECT_EQ(objectIds(session.reply(4)).size(), 2u) << session.reply(4);
    EXPECT_NEAR(std::stod(session.reply(5)), 0.924186, 1e-6) << "a reading of 1";
    EXPECT_EQ(std::stod(session.reply(6)), 0.0) << "a reading of 0";
    EXPECT_EQ(session.reply(8), "null");
}

TEST_F(DeviceServer, WithTheHostsMeterScaleMetersReadOnIt)
{
    // With this option the host supplies its own scale, so the same two readings must give other
    // fractions than on the built-in one.
    startHost({ "--meter-scale" });
    Session session(m_port, nodeId(5),
        steps({
            createList(), list(kGetDevice, "[0]", "mixer"), device("mixer", kGetChild, "[0]", "first"),
            device("first", kGetMeters, "[]", "meter"), step("meter0", RemoteVUX::IValue2::iid, kGetNormalized), // 4
            step("meter1", RemoteVUX::IValue2::iid, kGetNormalized), // 5
        }));
    // The host's scale answers r / 2 + 0.25 for the arguments (7, 0) and -1 for any other.
    EXPECT_EQ(session.reply(4), "0.75") << session.output();
    EXPECT_EQ(session.reply(5), "0.25") << session.output();
}

TEST_F(DeviceServer, ARemovedDeviceAnswersEmpty)
{
    startHost();
    Session session(m_port, nodeId(6),
        steps({
            createList(), // 0
            list(kGetDevice, "[0]", "mixer"), // 1
            device("mixer", kGetChild, "[0]", "first"), // 2
            device("first", kGetName), // 3
            pauseStep(5000), // 4: the host removes the device meanwhile
            device("first", kGetName), // 5
            device("first", kGetChildCount), // 6
            device("first", kGetTitle), // 7
            device("first", kGetMeters), // 8
            device("mixer", kGetChildCount), // 9
            device("mixer", kGetChild, "[0]"), // 10
        }));
    // The removal has to fall inside the five-second pause: after the child has answered with its
    // name in step 3, and before step 5 asks again.
    ASSERT_TRUE(session.waitFor("step 4 paused")) << session.output();
    console("device.remove Mixer/Channel 1", "device Mixer/Channel 1 removed");
    EXPECT_EQ(session.reply(3), R"({"s":"Channel 1","_cID":"CmString"})") << session.output();
    EXPECT_EQ(session.reply(5), "null");
    EXPECT_EQ(session.reply(6), "0");
    EXPECT_EQ(session.reply(7), "null");
    EXPECT_EQ(session.reply(8), "null");
    // The parent is still there and keeps answering; only the adapter of the removed child has
    // gone empty.
    EXPECT_EQ(session.reply(9), "2");
    EXPECT_NE(onlyId(session.reply(10)), onlyId(session.reply(2))) << "the slot now holds another device";
    console("device.remove Mixer/Channel 1", "no device Mixer/Channel 1");
}

TEST_F(DeviceServer, IndicesTheHostLacksNeverReachIt)
{
    startHost();
    // Below zero, far above any count, one past the two devices, and the lowest 32-bit number. The
    // 2 is out of range for the list but valid among the mixer's children.
    const std::vector<std::string> indices = { "-1", "1073741824", "2", "-2147483648" };
    std::vector<std::string> calls = { createList(), list(kGetDevice, "[0]", "mixer") };
    for (const std::string& index : indices) {
        calls.push_back(list(kGetDevice, "[" + index + "]"));
        calls.push_back(device("mixer", kGetChild, "[" + index + "]"));
        calls.push_back(device("mixer", 6, "[" + index + "]")); // getValueAt
    }
    calls.push_back(device("mixer", 6, "[0]")); // the one value the host has
    Session session(m_port, nodeId(7), steps(calls));
    session.finish();
    for (std::size_t at = 0; at < indices.size(); ++at) {
        for (int method = 0; method < 3; ++method) {
            // Two setup steps come first, then three calls for each index. For 1073741824 (at 1)
            // and getValueAt (method 2) this is 2 + 3 + 2 = 7.
            const int index = 2 + static_cast<int>(at) * 3 + method;
            // The exception is reply 2 + 6 + 1 = 9, the mixer's third child.
            if (indices[at] == "2" && method == 1)
                EXPECT_EQ(onlyId(session.reply(index)).size(), 32u) << "the third child is there";
            else
                EXPECT_EQ(session.reply(index), "null") << indices[at] << " method " << method << session.output();
        }
    }
    EXPECT_EQ(onlyId(session.reply(static_cast<int>(calls.size()) - 1)).size(), 32u) << session.output();
    const std::string output = console("device.check", "devices: ");
    // A null reply alone would not tell who refused the index. The host's output must hold no
    // complaint, which shows the bad indices were stopped before it.
    EXPECT_EQ(output.find("no such index"), std::string::npos) << output;
}

TEST_F(DeviceServer, EightClientsAtOnceNeverOverlapInTheHostsTextBuffer)
{
    startHost();
    constexpr int kClients = 8;
    constexpr int kRounds = 15;
    std::vector<std::unique_ptr<Session>> sessions;
    for (int client = 0; client < kClients; ++client) {
        std::vector<std::string> calls
            = { createList(), list(kGetDevice, "[0]", "mixer"), device("mixer", kGetChild, "[0]", "first") };
        for (int round = 0; round < kRounds; ++round) {
            // Alternates between two devices' titles, so consecutive rounds send different texts
            // through the host's buffer.
            calls.push_back(device(round % 2 ? "mixer" : "first", kGetTitle));
            calls.push_back(device("mixer", kGetTextAt, "[0]"));
            calls.push_back(device("first", kGetPath));
            calls.push_back(device("mixer", kGetTextAtPair, "[3,4]"));
        }
        // All sessions are started before any reply is read, so the clients run side by side.
        sessions.push_back(std::make_unique<Session>(m_port, nodeId(10 + client), steps(calls)));
    }
    // Three setup steps and 15 rounds of 4 make 63 steps, so the last is number 62, the
    // kGetTextAtPair call of the final round.
    const int last = 3 + kRounds * 4 - 1;
    for (std::unique_ptr<Session>& session : sessions) {
        EXPECT_NE(session->reply(last).find(R"("s":"Mixer 3,4")"), std::string::npos) << session->output();
        // Reply 5 is the third call of the first round, the path of "first".
        EXPECT_NE(session->reply(5).find(R"("s":"Mixer/Channel 1")"), std::string::npos) << session->output();
    }
    const std::string output = console("device.check", "devices: ");
    // Right texts alone could be luck of timing, so the host's own count of overlapping calls must
    // be zero as well.
    EXPECT_NE(output.find("devices: 0 overlapping shared-buffer calls"), std::string::npos) << output;
    EXPECT_EQ(output.find("host: overlapping"), std::string::npos) << output;
}

} // namespace
