/*
 * Builds the JSON steps of a scripted web client, runs them in a Node child started through the
 * shell, and collects what the child prints. The constructor joins the steps into one array and
 * opens the pipe; waitFor() then pulls output through readSome() into m_output, which reply() and
 * calls() search. Nothing reads in the background, so calls() sees only what an earlier waitFor()
 * or reply() has read.
 */
#include "tests/host/support/CallSession.h"

#include <poll.h>
#include <sstream>
#include <unistd.h>

namespace HostTest {

std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    // Single quotes allow no escape inside them, so a quote in the text ends the quoted part, adds
    // an escaped quote and starts a new part: it's becomes 'it'\''s'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string step(const std::string& target, const std::string& iid, int dispatchID, const std::string& args,
    const std::string& extra)
{
    return R"({"target":")" + target + R"(","iid":")" + iid + R"(","dispatchID":)" + std::to_string(dispatchID)
        + R"(,"args":)" + args + extra + "}";
}

std::string createStep(const std::string& classID, const std::string& name)
{
    return step("factory", "FA36374D30D84D048E455B892F1D3905", 1, R"([{"$uid":")" + classID + R"("}])",
        R"(,"save":")" + name + R"(")");
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    // The search goes on one character later, so overlapping matches count: "aa" occurs twice in
    // "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

Session::Session(int port, const std::string& nodeID, const std::vector<std::string>& steps)
{
    std::string joined = "[";
    for (const std::string& item : steps)
        joined += (joined.size() > 1 ? "," : "") + item;
    joined += "]";
    const std::string command = "node " + shellQuoted(std::string(PEERS_PATH) + "/node/call-session.js")
        + " ws://127.0.0.1:" + std::to_string(port) + "/ " + nodeID + " " + shellQuoted(joined) + " 2>&1";
    m_pipe = ::popen(command.c_str(), "r");
}

Session::~Session()
{
    if (m_pipe)
        ::pclose(m_pipe);
}

bool Session::waitFor(const std::string& text, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (m_output.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline && readSome()) { }
    return m_output.find(text) != std::string::npos;
}

std::string Session::reply(int index)
{
    // The line break before "closed" makes this match only a line that is exactly that word.
    static_cast<void>(waitFor("\nclosed\n", std::chrono::seconds(30)));
    const std::string replied = "step " + std::to_string(index) + " reply ";
    const std::size_t at = m_output.find(replied);
    if (at == std::string::npos)
        return "<none>";
    const std::size_t from = at + replied.size();
    return m_output.substr(from, m_output.find('\n', from) - from);
}

std::vector<std::string> Session::calls() const
{
    std::vector<std::string> found;
    std::istringstream input(m_output);
    for (std::string line; std::getline(input, line);)
        if (line.rfind("call ", 0) == 0)
            found.push_back(line.substr(5));
    return found;
}

bool Session::readSome()
{
    if (!m_pipe)
        return false;
    pollfd input { ::fileno(m_pipe), POLLIN, 0 };
    // Silence for 50 ms is not the end: true lets waitFor() check its deadline and try again.
    if (::poll(&input, 1, 50) <= 0)
        return true;
    char buffer[4096];
    const ssize_t got = ::read(::fileno(m_pipe), buffer, sizeof buffer);
    if (got <= 0)
        return false;
    m_output.append(buffer, static_cast<std::size_t>(got));
    return true;
}

} // namespace HostTest
