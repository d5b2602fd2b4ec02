// The host's projects as web clients see them: the project information, the project's methods
// and the notices of projects the console adds, activates and removes.
#include "tests/host/support/ServingHostTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace HostTest;
using namespace std::chrono_literals;

const std::string kClient = std::string(PEERS_PATH) + "/node/project-client.js";

bool nodeWsInstalled()
{
    return std::system(
               ("node -e \"require('" + std::string(PEERS_PATH) + "/node/node_modules/ws')\" 2>/dev/null").c_str())
        == 0;
}

// tests/peers/node/project-client.js run in the background; its lines collected as they come.
class ProjectClient {
public:
    ProjectClient(int port, const std::string& arguments)
    {
        const std::string command
            = "node " + kClient + " ws://localhost:" + std::to_string(port) + "/ " + arguments + " 2>&1";
        m_reader = std::thread([this, command] {
            if (FILE* pipe = ::popen(command.c_str(), "r")) {
                char buffer[1024];
                while (std::fgets(buffer, sizeof buffer, pipe)) {
                    std::lock_guard locked(m_lock);
                    m_output += buffer;
                    m_changed.notify_all();
                }
                ::pclose(pipe);
            }
            std::lock_guard locked(m_lock);
            m_ended = true;
            m_changed.notify_all();
        });
    }
    ~ProjectClient() { finish(); }

    // Whether the output holds the text within the time.
    bool waitFor(const std::string& text, std::chrono::milliseconds timeout)
    {
        std::unique_lock locked(m_lock);
        return m_changed.wait_for(locked, timeout, [&] { return m_output.find(text) != std::string::npos; });
    }
    // Waits for the client's end (it ends by itself): its whole output.
    std::string finish()
    {
        if (m_reader.joinable())
            m_reader.join();
        std::lock_guard locked(m_lock);
        return m_output;
    }
    // The "notice" lines so far.
    std::vector<std::string> notices()
    {
        std::lock_guard locked(m_lock);
        std::vector<std::string> lines;
        std::istringstream input(m_output);
        for (std::string line; std::getline(input, line);)
            if (line.rfind("notice ", 0) == 0)
                lines.push_back(line.substr(7));
        return lines;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::string m_output;
    bool m_ended = false;
    std::thread m_reader;
};

class HostProjects : public ServingHostTest {
protected:
    void SetUp() override
    {
        if (!nodeWsInstalled())
            GTEST_SKIP() << "Node's ws package is not installed (scripts/setup.sh)";
        startHost();
    }
};

// The second word of each notice line: the methods in order.
std::vector<std::string> methods(const std::vector<std::string>& notices)
{
    std::vector<std::string> names;
    for (const std::string& notice : notices)
        names.push_back(notice.substr(0, notice.find(' ')));
    return names;
}

template <typename Condition> bool waitUntil(Condition condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

std::string objectOf(const std::string& notice)
{
    return notice.substr(notice.find(' ') + 1);
}

} // namespace

// Two creations give one object; the count, the active project and a bad index are the host's;
// a client asking twice for the tempo track gets one adapter; contexts only for project objects;
// convert without a converter keeps the value; the project's children are reused; a text reaches
// the host as UTF-16; getContext runs on the host's main thread.
TEST_F(HostProjects, TheProjectInformationAndItsProjectsOverWebSocket)
{
    ProjectClient client(m_port, "objects");
    const std::string output = client.finish();
    for (const char* expected : { "same-information true\n", "count 1\n", "active-is-project0 true\n",
             "bad-index null\n", "tempo-same true\n", "context-null set\n", "context-foreign null\n", "convert 3.5\n",
             "children-same true\n", "kind audio|track\n", "colour #123456ff\n", "sent\n" })
        EXPECT_NE(output.find(expected), std::string::npos) << expected << " in:\n" << output;
    EXPECT_TRUE(m_host->waitForOutput("project P1: sendText \"hello\"", 5s)) << m_host->output();
    EXPECT_EQ(m_host->output().find("off the main thread"), std::string::npos) << m_host->output();
}

// A sink hears the console's projects in order, every notice of P2 with its one adapter, the active
// P2 deactivated before it is removed; a sink registered twice hears everything twice.
TEST_F(HostProjects, SinksHearTheProjectsTheConsoleAddsActivatesAndRemoves)
{
    ProjectClient once(m_port, "sink --stay=4000");
    ProjectClient twice(m_port, "sink --twice --stay=4000");
    ASSERT_TRUE(once.waitFor("ready", 10s)) << once.finish();
    ASSERT_TRUE(twice.waitFor("ready", 10s)) << twice.finish();
    m_host->write("project.add P2\nproject.activate P2\nproject.remove P2\n");
    ASSERT_TRUE(m_host->waitForOutput("project P2 removed", 5s)) << m_host->output();
    ASSERT_TRUE(once.waitFor("notice removed", 5s)) << once.finish();
    ASSERT_TRUE(twice.waitFor("notice removed", 5s)) << twice.finish();
    std::this_thread::sleep_for(300ms); // the second listing's last notice
    const std::vector<std::string> heard = once.notices();
    ASSERT_EQ(
        methods(heard), (std::vector<std::string> { "added", "deactivated", "activated", "deactivated", "removed" }))
        << once.finish();
    const std::string p2 = objectOf(heard[0]);
    EXPECT_NE(p2, "null");
    EXPECT_NE(objectOf(heard[1]), p2) << "P1 is deactivated first";
    for (const std::size_t index : { 2u, 3u, 4u })
        EXPECT_EQ(objectOf(heard[index]), p2) << index;
    EXPECT_EQ(methods(twice.notices()),
        (std::vector<std::string> { "added", "added", "deactivated", "deactivated", "activated", "activated",
            "deactivated", "deactivated", "removed", "removed" }))
        << twice.finish();
    m_host->write("status\n");
    EXPECT_TRUE(m_host->waitForOutput("projects: 1, active none, sinks 1", 5s)) << m_host->output();
    // The console's mistakes are named; the host runs on.
    m_host->write("project.touch P1.t1\nproject.touch P7.t1\nproject.add\nproject.add P1\nproject.remove P2\n"
                  "project.activate P1\n");
    for (const char* answer : { "P1.t1 touched\n", "no object P7.t1\n", "usage: project.add NAME",
             "project P1 is open already\n", "no project P2\n", "project P1 activated\n" })
        EXPECT_TRUE(m_host->waitForOutput(answer, 5s)) << answer << " in:\n" << m_host->output();
}

// A sink that never answers: the console still answers at once while notices are due, the other
// client gets its notices, and the silent client's notices go on after the call time-out.
TEST_F(HostProjects, ASilentSinkStallsNeitherTheConsoleNorOtherClients)
{
    ProjectClient silent(m_port, "sink --silent --stay=6000");
    ProjectClient other(m_port, "sink --stay=3000");
    ASSERT_TRUE(silent.waitFor("ready", 10s)) << silent.finish();
    ASSERT_TRUE(other.waitFor("ready", 10s)) << other.finish();
    const auto start = std::chrono::steady_clock::now();
    m_host->write("project.add P2\nproject.add P3\nstatus\n");
    EXPECT_TRUE(m_host->waitForOutput("projects: 3, active P1", 1s)) << m_host->output();
    EXPECT_TRUE(waitUntil([&] { return other.notices().size() >= 2; }, 1500ms)) << other.finish();
    ASSERT_TRUE(waitUntil([&] { return !silent.notices().empty(); }, 1500ms)) << silent.finish();
    if (std::chrono::steady_clock::now() - start < 1800ms) {
        EXPECT_EQ(silent.notices().size(), 1u) << "the second notice waits for the first call's time-out";
    }
    ASSERT_TRUE(waitUntil([&] { return silent.notices().size() >= 2; }, 6s)) << silent.finish();
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1900ms);
    EXPECT_EQ(methods(other.notices()), (std::vector<std::string> { "added", "added" })) << other.finish();
    EXPECT_EQ(methods(silent.notices()), (std::vector<std::string> { "added", "added" })) << silent.finish();
}
