#pragma once

#include <optional>
#include <string>

class HostTransport;

// The console's transport commands (see HostOperations.h): "transport" (its state), "transport
// start", "stop", "locate SECONDS", "loop START END", "tempo BPM", and "cycle", "record",
// "metronome", "preroll", "precount" each with "on" or "off".
namespace TransportCommands {

// What the command prints (lines ending in "\n"), or nothing when the line is no transport command.
[[nodiscard]] std::optional<std::string> run(HostTransport& transport, const std::string& line);

// The state line: "transport: stopped at 0:02.500 (2.1.1), tempo 120, loop 0:00.000-0:04.000,
// cycle off, record off, metronome off, preroll off, precount off; slaves 1 (2.5); displays 0".
[[nodiscard]] std::string status(HostTransport& transport);

} // namespace TransportCommands
