#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace HostTest {

// The text quoted for the shell (single quotes).
[[nodiscard]] std::string shellQuoted(const std::string& text);

// One step of tests/peers/node/call-session.js: a call of the method to the saved target ("factory"
// for the remote factory); extra members follow the arguments (",\"save\":\"name\"" and the like).
[[nodiscard]] std::string step(const std::string& target, const std::string& iid, int dispatchID,
    const std::string& args = "[]", const std::string& extra = "");
// A step that makes an instance of the class through the factory and saves its reference.
[[nodiscard]] std::string createStep(const std::string& classID, const std::string& name);

// How many times the part occurs in the text.
[[nodiscard]] std::size_t occurrences(const std::string& text, const std::string& part);

// A web client running its steps (tests/peers/node/call-session.js) as a child, read as it writes.
class Session {
public:
    Session(int port, const std::string& nodeID, const std::vector<std::string>& steps);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Reads until the output holds the text or the time passes; whether it does.
    bool waitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // The reply of step N, once the session ended; "<none>" without one.
    [[nodiscard]] std::string reply(int index);
    // The calls the server sent so far (the text after "call "), in order.
    [[nodiscard]] std::vector<std::string> calls() const;
    [[nodiscard]] const std::string& output() const { return m_output; }

private:
    bool readSome();

    FILE* m_pipe = nullptr;
    std::string m_output;
};

} // namespace HostTest
