/*
 * Composes JSON steps, passes them to one of two Node clients run through the shell, and gathers
 * the client's output. Reading happens only inside waitFor(), which finish() and reply() use to
 * reach the client's end; calls() and output() show what has been read by then. All of them work
 * on the one growing m_output, so text found once can be found again.
 */
#include "tests/host/support/Session.h"

#include <poll.h>
#include <sstream>
#include <unistd.h>

namespace HostTest {

namespace {

// The remote factory's interface, as the call messages write it.
constexpr const char* kFactoryIid = "FA36374D30D84D048E455B892F1D3905";
constexpr int kCreateInstance = 1;

} // namespace

std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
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
    // For class "AB" and name "x" the step ends in "args":[{"$uid":"AB"}],"save":"x"}, so later
    // steps can use "x" as their target.
    return step(
        "factory", kFactoryIid, kCreateInstance, R"([{"$uid":")" + classID + R"("}])", R"(,"save":")" + name + R"(")");
}

std::string pauseStep(int ms)
{
    return R"({"pause":)" + std::to_string(ms) + "}";
}

std::string steps(const std::vector<std::string>& list)
{
    std::string joined = "[";
    // The opening bracket already makes the size 1, so the first item gets no comma; an empty list
    // gives "[]".
    for (const std::string& item : list)
        joined += (joined.size() > 1 ? "," : "") + item;
    return joined + "]";
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    // Matches don't overlap here, as the search resumes behind the part: "aa" occurs once in
    // "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

Session::Session(int port, const std::string& nodeID, const std::string& stepsJson, Client client)
{
    const std::string script = client == Client::Slave ? "slave-session.js" : "call-session.js";
    // The redirection sends the client's error messages into the same pipe, so they show up in
    // m_output too.
    const std::string command = "node " + shellQuoted(std::string(PEERS_PATH) + "/node/" + script)
        + " ws://127.0.0.1:" + std::to_string(port) + "/ " + nodeID + " " + shellQuoted(stepsJson) + " 2>&1";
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
    // Text already read is found without touching the pipe. The end of output stops the loop
    // before the deadline, so a client that dies early costs no waiting.
    while (m_output.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline && readSome()) { }
    return m_output.find(text) != std::string::npos;
}

const std::string& Session::finish()
{
    // Beyond the clients' own bound (a minute), so that a client's end is always read.
    static_cast<void>(waitFor("\nclosed\n", std::chrono::seconds(70)));
    return m_output;
}

std::string Session::reply(int index)
{
    finish();
    const std::string replied = "step " + std::to_string(index) + " reply ";
    const std::size_t at = m_output.find(replied);
    if (at != std::string::npos) {
        const std::size_t from = at + replied.size();
        // Without a line break the count is huge and substr() takes the rest of the text.
        return m_output.substr(from, m_output.find('\n', from) - from);
    }
    // A line "step 3 closed" has a space before the word, so finish() doesn't take it for the
    // client's closing line.
    return m_output.find("step " + std::to_string(index) + " closed\n") != std::string::npos ? "closed" : "<none>";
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
    if (::poll(&input, 1, 50) <= 0)
        return true;
    char buffer[4096];
    // Reading the descriptor directly leaves the FILE's buffer unused; bytes held in that buffer
    // would be invisible to poll().
    const ssize_t got = ::read(::fileno(m_pipe), buffer, sizeof buffer);
    if (got <= 0)
        return false;
    m_output.append(buffer, static_cast<std::size_t>(got));
    return true;
}

} // namespace HostTest
