#pragma once

// What the load benchmarks share: loopback ports, child programs, wrk runs and an nginx of their
// own. wrk and nginx come from the setup script.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace HTTP {
class IRequestHandler;
}

namespace LoadRun {

constexpr int kWorkers = 8;
constexpr int kConnections = 64;
constexpr int kSeconds = 5;

// A loopback port nothing listens on at the moment.
[[nodiscard]] std::uint16_t sparePort();

// Starts the program with its standard output in the file; -1 when it cannot start.
[[nodiscard]] pid_t spawn(const std::vector<std::string>& arguments, const char* outputPath);

// wrk against the path on the port: requests per second, or nothing when wrk failed or saw socket
// errors or answers other than 2xx.
[[nodiscard]] std::optional<double> measure(
    const std::filesystem::path& folder, std::uint16_t port, const std::string& path);

// Runs the work while our server with kWorkers workers and the handlers is up on a spare loopback
// port; false when it did not come up.
[[nodiscard]] bool withServer(
    const std::vector<HTTP::IRequestHandler*>& handlers, const std::function<void(std::uint16_t port)>& work);

// Our server with kWorkers workers and the handlers on a spare port, measured on the path.
[[nodiscard]] std::optional<double> measureServer(
    const std::filesystem::path& folder, const std::vector<HTTP::IRequestHandler*>& handlers, const std::string& path);

// nginx with kWorkers workers on a spare port with the server block's locations, measured on the
// path; stopped afterwards.
[[nodiscard]] std::optional<double> measureNginx(
    const std::filesystem::path& folder, const std::string& locations, const std::string& path);

} // namespace LoadRun
