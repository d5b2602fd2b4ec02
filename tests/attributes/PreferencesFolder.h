#pragma once

#include "files/environment/ApplicationEnvironment.h"
#include "files/paths/FNPath.h"

#include "tests/support/EnvironmentScope.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Points the application's preferences folder at a private folder inside a temporary one (whose
// other content tells whether anything outside was touched) for one test, and back afterwards. The
// user's data folder, and with it the trash that pools move their old files to, is another
// temporary folder for the test's lifetime.
class PreferencesFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_root.path().empty());
        m_folder = m_root.path() / "prefs";
        std::filesystem::create_directory(m_folder);
        m_previous.assign(ApplicationEnvironment::instance().getFolders().applicationPreferences);
        FNPath folder(u"", FPath::kFolder);
        folder.setPosixPath(m_folder.c_str());
        folder.setKind(FPath::kFolder);
        ApplicationEnvironment::instance().setPreferencesFolder(folder);
    }
    void TearDown() override { ApplicationEnvironment::instance().setPreferencesFolder(m_previous); }

    [[nodiscard]] const std::filesystem::path& folder() const { return m_folder; }
    [[nodiscard]] const std::filesystem::path& root() const { return m_root.path(); }

    static std::string contentOf(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void write(const std::filesystem::path& file, const std::string& content)
    {
        std::ofstream(file, std::ios::binary) << content;
    }
    // The names in the folder, sorted.
    static std::string namesIn(const std::filesystem::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& item : std::filesystem::directory_iterator(folder))
            names.push_back(item.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string joined;
        for (const auto& name : names)
            joined += (joined.empty() ? "" : "|") + name;
        return joined;
    }

private:
    TestSupport::TemporaryFolder m_dataHome;
    TestSupport::EnvironmentScope m_dataHomeScope { "XDG_DATA_HOME", m_dataHome.path().c_str() };
    TestSupport::TemporaryFolder m_root;
    std::filesystem::path m_folder;
    FNPath m_previous { FPath::kFolder };
};
