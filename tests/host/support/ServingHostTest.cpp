/*
 * Starts the host on the test's settings file, finds the port in its output and ends it through
 * its console. startHost() must come before a test uses m_host or m_port; stopHost() may be called
 * early, as the call from TearDown() then finds no host and returns at once.
 */
#include "tests/host/support/ServingHostTest.h"

#include <fstream>
#include <sstream>

namespace HostTest {

namespace {

using namespace std::chrono_literals;

constexpr const char* kServing = "serving at http://localhost:";

} // namespace

void ServingHostTest::startHost(const HostStart& start)
{
    if (start.settingsLines && !std::filesystem::exists(m_settings))
        std::ofstream(m_settings) << *start.settingsLines;
    std::vector<std::string> arguments = start.options;
    arguments.insert(arguments.end(), { "--settings", m_settings.string(), PLUGIN_BUNDLE_FOLDER });
    m_host = std::make_unique<HostProcess>(start.launcher, arguments);
    m_port = 0;
    ASSERT_TRUE(m_host->started());
    ASSERT_TRUE(m_host->waitForOutput("type \"quit\"", 60s)) << m_host->output();
    const std::string& output = m_host->output();
    const std::size_t at = output.find(kServing);
    if (start.serving == HostStart::Serving::Required) {
        ASSERT_NE(at, std::string::npos) << output;
    }
    // stoi() stops at the first character that is no digit, so "8080/" after the prefix gives
    // 8080.
    if (at != std::string::npos)
        m_port = static_cast<std::uint16_t>(std::stoi(output.substr(at + std::string(kServing).size())));
}

std::string ServingHostTest::stopHost()
{
    if (!m_host)
        return {};
    m_host->write("quit\n");
    EXPECT_EQ(m_host->wait(60s), 0) << m_host->output();
    // The text is copied because the host owns it and reset() destroys the host.
    const std::string output = m_host->output();
    m_host.reset();
    return output;
}

std::string ServingHostTest::settingsText() const
{
    std::ifstream file(m_settings);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

std::string storedValue(const std::string& settings, const std::string& key, const std::string& section)
{
    const std::string prefix = section + "\t" + key + "\t";
    const std::size_t at = settings.find(prefix);
    if (at == std::string::npos)
        return {};
    // The search from the end of the prefix skips the kind: in "S<TAB>K<TAB>int<TAB>5" it finds
    // the tab after "int", and the value starts at "5".
    const std::size_t value = settings.find('\t', at + prefix.size()) + 1;
    return settings.substr(value, settings.find('\n', value) - value);
}

void expectNoSanitizerReport(const std::string& output)
{
    EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
    // Undefined-behaviour reports can say "runtime error" without naming a sanitizer, so both
    // texts are looked for.
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

} // namespace HostTest
