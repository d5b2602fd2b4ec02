#pragma once

#include <optional>
#include <string>

class HostCommandManager;

// The console's command-list commands (see HostOperations.h): "command" lists the table, "command
// CATEGORY NAME..." runs a command as a client would.
namespace CommandListCommands {

// The same with the console's session's object; nothing without a session.
[[nodiscard]] std::optional<std::string> run(const std::string& line);

// What the command prints (lines ending in "\n"), or nothing when the line is no such command.
[[nodiscard]] std::optional<std::string> run(HostCommandManager& manager, const std::string& line);

// The console's session: while it lives, run(line) acts on this command manager and every line it
// logs is printed. One at a time, main thread.
class Session {
public:
    explicit Session(HostCommandManager& manager);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    HostCommandManager& m_manager;
};

} // namespace CommandListCommands
