#pragma once

#include <optional>
#include <string>

class HostArranger;

// The console's arranger commands (see HostOperations.h): "arranger", "arranger sections N",
// "arranger add NAME COLOUR REPEATS", "arranger change".
namespace ArrangerCommands {

// The same with the console's session's object; nothing without a session.
[[nodiscard]] std::optional<std::string> run(const std::string& line);

// What the command prints (lines ending in "\n"), or nothing when the line is no arranger command.
[[nodiscard]] std::optional<std::string> run(HostArranger& arranger, const std::string& line);

// The console's session: while it lives, run(line) acts on this arranger and a client's change of
// one of its values is printed ("arranger NAME set by a client: N"). One at a time, main thread.
class Session {
public:
    explicit Session(HostArranger& arranger);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    HostArranger& m_arranger;
};

} // namespace ArrangerCommands
