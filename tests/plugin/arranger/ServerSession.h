#pragma once

#include "core/base/FUID.h"
#include "tests/host/support/HostProcess.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

// The stand-in host with the plug-in, and web clients (tests/peers/node/slave-session.js) that call
// it and serve their own objects, for the server tests of the arranger and the command list.
namespace BridgeServerTest {

using namespace std::chrono_literals;

inline std::string hexOf(const FUID& id)
{
    char text[FUID::kPlainTextSize] = {};
    id.toString(text);
    return text;
}

inline std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A call step of a session.
inline std::string call(const std::string& target, const FUID& iid, int dispatchID, const std::string& args = "[]",
    const std::string& extra = "")
{
    return R"({"target":")" + target + R"(","iid":")" + hexOf(iid) + R"(","dispatchID":)" + std::to_string(dispatchID)
        + R"(,"args":)" + args + extra + "}";
}

inline std::string steps(const std::vector<std::string>& list)
{
    std::string joined = "[";
    for (const std::string& item : list)
        joined += (joined.size() > 1 ? "," : "") + item;
    return joined + "]";
}

// The number of times the text occurs.
inline std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// A web client running its steps as a child; its output read as it comes.
class Session {
public:
    Session(std::uint16_t port, const FUID& nodeID, const std::string& stepsJson)
    {
        const std::string command = "node " + shellQuoted(std::string(PEERS_PATH) + "/node/slave-session.js")
            + " ws://127.0.0.1:" + std::to_string(port) + "/ " + hexOf(nodeID) + " " + shellQuoted(stepsJson) + " 2>&1";
        m_pipe = ::popen(command.c_str(), "r");
    }
    ~Session()
    {
        if (m_pipe)
            ::pclose(m_pipe);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Reads until the output holds the text, the session ended or the time passed.
    bool waitFor(const std::string& text, std::chrono::milliseconds timeout = 30s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (m_output.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline && readSome()) {
        }
        return m_output.find(text) != std::string::npos;
    }
    // The whole output once the session ended.
    const std::string& finish()
    {
        static_cast<void>(waitFor("\nclosed\n", 60s));
        return m_output;
    }
    // The reply of step N, "<none>" when it did not come.
    std::string reply(int index)
    {
        finish();
        const std::string replied = "step " + std::to_string(index) + " reply ";
        std::size_t at = m_output.find(replied);
        if (at == std::string::npos)
            return "<none>";
        at += replied.size();
        return m_output.substr(at, m_output.find('\n', at) - at);
    }
    const std::string& output() const { return m_output; }

private:
    bool readSome()
    {
        if (!m_pipe)
            return false;
        pollfd input { ::fileno(m_pipe), POLLIN, 0 };
        if (::poll(&input, 1, 50) <= 0)
            return true;
        char buffer[4096];
        const ssize_t got = ::read(::fileno(m_pipe), buffer, sizeof buffer);
        if (got <= 0)
            return false;
        m_output.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    FILE* m_pipe = nullptr;
    std::string m_output;
};

// Runs the stand-in host with the bundle for a test; ended with "quit", which must end it cleanly.
class HostFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_host = std::make_unique<HostTest::HostProcess>(std::vector<std::string> {
            "--settings", (m_folder.path() / "settings.txt").string(), PLUGIN_BUNDLE_FOLDER });
        ASSERT_TRUE(m_host->started());
        ASSERT_TRUE(m_host->waitForOutput("type \"quit\"", 60s)) << m_host->output();
        const std::string& output = m_host->output();
        const std::string serving = "serving at http://localhost:";
        const std::size_t at = output.find(serving);
        ASSERT_NE(at, std::string::npos) << output;
        m_port = static_cast<std::uint16_t>(std::stoi(output.substr(at + serving.size())));
    }
    void TearDown() override
    {
        if (m_host) {
            m_host->write("quit\n");
            EXPECT_EQ(m_host->wait(60s), 0) << m_host->output();
            EXPECT_EQ(m_host->output().find("Sanitizer"), std::string::npos) << m_host->output();
            EXPECT_EQ(m_host->output().find("runtime error"), std::string::npos) << m_host->output();
        }
    }
    void console(const std::string& line) { m_host->write(line + "\n"); }

    TestSupport::TemporaryFolder m_folder;
    std::unique_ptr<HostTest::HostProcess> m_host;
    std::uint16_t m_port = 0;
};

} // namespace BridgeServerTest
