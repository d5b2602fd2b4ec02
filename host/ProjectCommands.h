#pragma once

#include <optional>
#include <string>

class HostProjectInformation;

// The console's project commands (see HostOperations.h): "project.add P", "project.activate P",
// "project.remove P", "project.touch OBJ", "status".
namespace ProjectCommands {

// The projects the commands act on (borrowed; null: none). The scratch operations the plug-in
// calls on them are printed from then on.
void install(HostProjectInformation* projects);

// What the command prints (lines ending in "\n"), or nothing when the line is no project command.
[[nodiscard]] std::optional<std::string> run(const std::string& line);

} // namespace ProjectCommands
