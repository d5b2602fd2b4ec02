#pragma once

#include <optional>
#include <string>

class HostDeviceTree;

// The console's device commands (see HostOperations.h): "device.remove PATH" and "device.check".
namespace DeviceCommands {

// What the command prints (lines ending in "\n"), or nothing when the line is no device command.
[[nodiscard]] std::optional<std::string> run(HostDeviceTree& devices, const std::string& line);

} // namespace DeviceCommands
