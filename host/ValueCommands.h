#pragma once

#include <optional>
#include <string>

class FreeValue;
class HostValues;

// The console's value commands (see HostOperations.h): "value", "value set X", "value N set X".
namespace ValueCommands {

// What the command prints (lines ending in "\n"), or nothing when the line is no value command.
[[nodiscard]] std::optional<std::string> run(HostValues& values, const std::string& line);

// The line printed when a client changed a value.
[[nodiscard]] std::string clientChange(FreeValue& value);

} // namespace ValueCommands
