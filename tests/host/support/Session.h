#pragma once

#include "core/base/FUID.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

// A scripted web client of the host's remote-call server (a Node client of tests/peers/node run as a
// child), and the steps it runs. The steps are JSON texts; the scripts' own comments list their
// kinds.
namespace HostTest {

// The text quoted for the shell (single quotes).
[[nodiscard]] std::string shellQuoted(const std::string& text);

// The ID as the call messages write it: 32 hexadecimal digits.
[[nodiscard]] inline std::string hexOf(const FUID& id)
{
    char text[FUID::kPlainTextSize] = {};
    id.toString(text);
    return text;
}

// A call of the method to the saved target ("factory" for the remote factory); extra members follow
// the arguments (",\"save\":\"name\"", ",\"oneWay\":true" and the like).
[[nodiscard]] std::string step(const std::string& target, const std::string& iid, int dispatchID,
    const std::string& args = "[]", const std::string& extra = "");
[[nodiscard]] inline std::string step(const std::string& target, const FUID& iid, int dispatchID,
    const std::string& args = "[]", const std::string& extra = "")
{
    return step(target, hexOf(iid), dispatchID, args, extra);
}
// A call that makes an instance of the class through the factory and saves its reference.
[[nodiscard]] std::string createStep(const std::string& classID, const std::string& name);
[[nodiscard]] inline std::string createStep(const FUID& classID, const std::string& name)
{
    return createStep(hexOf(classID), name);
}
// Waits that long before the next step, the connection open.
[[nodiscard]] std::string pauseStep(int ms);
// The steps as the JSON list the client takes.
[[nodiscard]] std::string steps(const std::vector<std::string>& list);

// How many times the part occurs in the text.
[[nodiscard]] std::size_t occurrences(const std::string& text, const std::string& part);

// A web client running its steps as a child, its output (standard error too) read as it writes.
class Session {
public:
    // Which client runs the steps.
    enum class Client {
        Calls, // call-session.js ("Session Client"): calls the server and prints what it is sent
        Slave, // slave-session.js ("Slave Client"): calls the server and serves objects of its own
    };

    Session(int port, const std::string& nodeID, const std::string& stepsJson, Client client = Client::Calls);
    Session(int port, const FUID& nodeID, const std::string& stepsJson, Client client = Client::Calls)
        : Session(port, hexOf(nodeID), stepsJson, client)
    { }
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Reads until the output holds the text, the client ended or the time passed; whether it does.
    bool waitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // The whole output once the client ended (it gives up by itself within a minute).
    const std::string& finish();
    // The reply of step N, once the client ended: "closed" when the connection ended at that step,
    // "<none>" when neither came.
    [[nodiscard]] std::string reply(int index);
    // The calls the server sent so far (the text after "call "), in order.
    [[nodiscard]] std::vector<std::string> calls() const;
    [[nodiscard]] const std::string& output() const { return m_output; }

private:
    // One poll and read; false at the end of the output.
    bool readSome();

    FILE* m_pipe = nullptr;
    std::string m_output;
};

} // namespace HostTest
