#pragma once

#include "attributes/preferences/FPlugDefaults.h"
#include "files/environment/ApplicationEnvironment.h"
#include "files/paths/FNPath.h"
#include "tests/services/modules/bundle/TestBundleInterface.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace TestBundle {

// A test's own world of modules: a temporary folder with "Components" (where the test puts copies
// of the built test bundles), "Outside" (another folder), "prefs" (the preferences folder, which
// keeps the module cache file) and the bundles' call log.
class ModuleFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_root.path().empty());
        // The module cache is a pool the class registry makes: its record must be linked in.
        ASSERT_NE(FPlugDefaults::kInterfaceRecord.getCreateFunction(), nullptr);
        for (const char* name : { "Components", "Outside", "prefs" })
            std::filesystem::create_directory(m_root.path() / name);
        m_log = m_root.path() / "bundle.log";
        ::setenv(kLogVariable, m_log.c_str(), 1);
        m_previousPreferences.assign(ApplicationEnvironment::instance().getFolders().applicationPreferences);
        ApplicationEnvironment::instance().setPreferencesFolder(*nativeFolder(m_root.path() / "prefs"));
    }
    void TearDown() override
    {
        ApplicationEnvironment::instance().setPreferencesFolder(m_previousPreferences);
        ::unsetenv(kLogVariable);
    }

    [[nodiscard]] std::filesystem::path components() const { return m_root.path() / "Components"; }
    [[nodiscard]] std::filesystem::path outside() const { return m_root.path() / "Outside"; }
    [[nodiscard]] std::filesystem::path preferences() const { return m_root.path() / "prefs"; }
    [[nodiscard]] const std::filesystem::path& logFile() const { return m_log; }

    // Copies the built bundle of that name into the folder as NAME.bundle (or as the given name):
    // the copy's bundle folder.
    static std::filesystem::path copyBundle(
        const char* name, const std::filesystem::path& folder, const std::string& copyName = {})
    {
        const std::filesystem::path source
            = std::filesystem::path(TEST_BUNDLES_FOLDER) / (std::string(name) + ".bundle");
        const std::string stem = copyName.empty() ? std::string(name) : copyName;
        const std::filesystem::path target = folder / (stem + ".bundle");
        std::filesystem::create_directories(target / "Contents" / "Linux");
        std::filesystem::copy_file(source / "Contents" / "Linux" / (std::string(name) + ".so"),
            target / "Contents" / "Linux" / (stem + ".so"), std::filesystem::copy_options::overwrite_existing);
        return target;
    }
    static std::filesystem::path binaryOf(const std::filesystem::path& bundle)
    {
        return bundle / "Contents" / "Linux" / (bundle.stem().string() + ".so");
    }
    static IPtr<FNPath> nativeFolder(const std::filesystem::path& folder)
    {
        auto path = makeObject<FNPath>(FPath::kFolder);
        path->setPosixPath(folder.c_str());
        path->setKind(FPath::kFolder);
        return path;
    }

    // The log's lines, in order.
    [[nodiscard]] std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_log);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // How many lines are exactly the line.
    [[nodiscard]] long countLog(const std::string& line) const
    {
        const std::vector<std::string> lines = logLines();
        return std::count(lines.begin(), lines.end(), line);
    }

private:
    TestSupport::TemporaryFolder m_root;
    std::filesystem::path m_log;
    FNPath m_previousPreferences { FPath::kFolder };
};

// Takes what the process writes to its standard error output into a file while it lives.
class StandardErrorCapture {
public:
    explicit StandardErrorCapture(std::filesystem::path file)
        : m_file(std::move(file))
    {
        std::fflush(stderr);
        const int capture = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        m_saved = capture >= 0 ? ::dup(STDERR_FILENO) : -1;
        if (m_saved >= 0)
            static_cast<void>(::dup2(capture, STDERR_FILENO)); // a failure shows as missing lines
        if (capture >= 0)
            ::close(capture);
    }
    ~StandardErrorCapture() { restore(); }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // Ends the capture; the lines written meanwhile.
    [[nodiscard]] std::vector<std::string> lines()
    {
        restore();
        std::vector<std::string> lines;
        std::ifstream in(m_file);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        static_cast<void>(::dup2(m_saved, STDERR_FILENO)); // the test's own output goes on as before
        ::close(m_saved);
        m_saved = -1;
    }

    std::filesystem::path m_file;
    int m_saved = -1;
};

} // namespace TestBundle
