#pragma once

#include "tests/host/support/HostProcess.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace HostTest {

// How a test starts the stand-in host with the plug-in's bundle.
struct HostStart {
    // Written to the settings file when given and the file is not there yet (a restart keeps it).
    std::optional<std::string> settingsLines {};
    // Host options before the settings file and the bundle ("--meter-scale").
    std::vector<std::string> options {};
    // Words the host is started under (a network namespace of the test's).
    std::vector<std::string> launcher {};
    // Whether the host must serve (a test of a failing start says no).
    enum class Serving { Required, Optional };
    Serving serving = Serving::Required;
};

// A test that runs the stand-in host with the plug-in, a settings file in a folder of the test's
// own, and talks to the server the plug-in starts. The host is ended with "quit" after the test;
// it must end cleanly.
class ServingHostTest : public ::testing::Test {
protected:
    void TearDown() override { stopHost(); }

    // Starts the host and waits for its console; m_port is the port it serves at (0 when it does
    // not serve).
    void startHost(const HostStart& start = {});
    // Ends the host with "quit" (expecting a clean end): its whole output. Empty when none runs.
    std::string stopHost();
    // The settings file's text as it is now.
    [[nodiscard]] std::string settingsText() const;

    TestSupport::TemporaryFolder m_folder;
    std::filesystem::path m_settings = m_folder.path() / "settings.txt";
    std::unique_ptr<HostProcess> m_host;
    std::uint16_t m_port = 0;
};

// The value of a settings line "section<TAB>key<TAB>kind<TAB>value"; empty when absent.
[[nodiscard]] std::string storedValue(
    const std::string& settings, const std::string& key, const std::string& section = "VUX Remote Device");

// Fails the test when the output holds a sanitizer's report or a runtime error.
void expectNoSanitizerReport(const std::string& output);

} // namespace HostTest
