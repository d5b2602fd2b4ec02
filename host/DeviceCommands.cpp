/*
 * Answers two console lines from a HostDeviceTree, one reporting its counters and one removing the
 * device at a path, and gives nothing for other lines.
 */
#include "host/DeviceCommands.h"

#include "host/HostDevices.h"

namespace DeviceCommands {

namespace {
constexpr const char* kRemove = "device.remove ";
} // namespace

std::optional<std::string> run(HostDeviceTree& devices, const std::string& line)
{
    if (line == "device.check")
        return "devices: " + std::to_string(devices.overlapCount()) + " overlapping shared-buffer calls, numbers asked "
            + std::to_string(devices.numberForCalls()) + " times\n";
    // Searching at position 0 only makes this a prefix test. The prefix ends in a space, so a bare
    // "device.remove" doesn't match.
    if (line.rfind(kRemove, 0) != 0)
        return std::nullopt;
    const std::string path = line.substr(std::char_traits<char>::length(kRemove));
    if (path.empty())
        return std::string("usage: device.remove PATH (names from the top joined by \"/\")\n");
    if (!devices.remove(path))
        return "no device " + path + "\n";
    return "device " + path + " removed\n";
}

} // namespace DeviceCommands
