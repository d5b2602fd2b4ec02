/*
 * Runs the host program as a child process on the plug-in's bundle and checks its exit status, its
 * output and the settings file it leaves. Most tests use runHost, which takes the arguments and
 * the console input and returns the status and output of the ended run. The interrupt test uses
 * HostProcess instead, because it has to act while the program is running. Settings and damaged
 * copies of the bundle live in a temporary folder.
 */
#include "tests/host/support/HostProcess.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace HostTest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Tests that need a damaged bundle work on a copyBundle, not on this folder.
const std::string kBundle = PLUGIN_BUNDLE_FOLDER;

// A file that cannot be opened gives an empty string, so in the callers it shows as text not
// found.
std::string readFile(const fs::path& path)
{
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

void writeFile(const fs::path& path, const std::string& content)
{
    // The unnamed stream is destroyed at the end of the statement, so the file is written and
    // closed before a host is started on it.
    std::ofstream(path) << content;
}

// A copy of the plug-in's bundle whose skin can be changed or taken away.
fs::path copyBundle(const fs::path& folder)
{
    // The folder must exist already, because the copy creates only the bundle's own level below
    // it.
    const fs::path copy = folder / "VUXRemote.bundle";
    fs::copy(kBundle, copy, fs::copy_options::recursive);
    return copy;
}

TEST(HostProgram, ListWalksTheFactory)
{
    const HostRun run = runHost({ "--list", kBundle });
    EXPECT_EQ(run.status, 0) << run.output;
    // The factory has one class, so the indexes 1 and -1 lie just outside it. They and the null
    // records are answered with 2, yet the run as a whole still ends with 0. Each line may stand
    // anywhere in the output; the order is not checked.
    const char* expected[] = {
        "vendor \"Tressvale\"",
        "flags 24",
        "classes: 1",
        "class 0: result 0, id F665026374E64D5A9E90ACD1544C1198, cardinality 1, category \"Device Class\", "
        "name \"Tressvale VUX Remote\", flags 0",
        "version \"1.0.8\"",
        "class 0 (16-bit): result 0, id F665026374E64D5A9E90ACD1544C1198, cardinality 1, category \"Device Class\", "
        "name \"Tressvale VUX Remote\", vendor \"\", version \"1.0.8\"",
        "basic record of index 1: 2",
        "basic record of index -1: 2",
        "basic record into null: 2",
        "16-bit record of index 1: 2",
        "16-bit record into null: 2",
    };
    for (const char* line : expected)
        EXPECT_NE(run.output.find(line), std::string::npos) << "missing: " << line << "\n" << run.output;
}

TEST(HostProgram, BadInputIsReportedAndEndsWithFailure)
{
    TestSupport::TemporaryFolder folder;
    const fs::path withoutSkin = folder.path() / "without";
    fs::create_directory(withoutSkin);
    fs::remove(copyBundle(withoutSkin) / "Contents/Resources/skin.xml");
    const fs::path badSkin = folder.path() / "bad";
    fs::create_directory(badSkin);
    writeFile(copyBundle(badSkin) / "Contents/Resources/skin.xml", "<Skin><View name=\"SetupView\"></Skin>");
    const std::string settings = (folder.path() / "settings.txt").string();

    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        int status;
        const char* says;
    };
    // The status tells how far the host got: 1 for wrong arguments, 2 for a bundle that is not
    // there, 3 for a plug-in that was found but did not start.
    const Case cases[] = {
        { "no bundle", { (folder.path() / "Missing.bundle").string() }, 2, "no plug-in bundle" },
        { "no arguments", {}, 1, "usage" },
        { "no skin.xml", { "--settings", settings, (withoutSkin / "VUXRemote.bundle").string() }, 3,
            "initialize answered 4" },
        { "a malformed skin.xml", { "--settings", settings, (badSkin / "VUXRemote.bundle").string() }, 3,
            "mismatched tag" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The quit line ends a host that starts after all, so a wrong success shows as a wrong
        // status and not as a hang.
        const HostRun run = runHost(c.arguments, "quit\n");
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
    // The skin's file is named in the report.
    const HostRun run = runHost({ "--settings", settings, (withoutSkin / "VUXRemote.bundle").string() });
    EXPECT_NE(run.output.find("skin.xml"), std::string::npos) << run.output;
}

TEST(HostProgram, QuitEndsCleanlyAndKeepsTheNodeId)
{
    TestSupport::TemporaryFolder folder;
    const fs::path settings = folder.path() / "settings.txt";
    const std::string digits = "0123456789abcdef0123456789abcdef";
    struct Case {
        std::string stored;
        bool kept;
    };
    // A stored ID of 32 hex digits is kept and comes back in capitals. One of 31 digits is not
    // accepted: the host saves a new ID, of which only the length and the digits can be checked.
    for (const Case& c : { Case { digits, true }, Case { digits.substr(0, 31), false } }) {
        SCOPED_TRACE("stored " + c.stored);
        writeFile(settings, "Tressvale Remote VUX\tlocalNodeID\ts\t" + c.stored + "\n");
        const HostRun run = runHost({ "--settings", settings.string(), kBundle }, "device\nquit\n");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("device type \"Remote Devices\""), std::string::npos) << run.output;
        const std::string saved = readFile(settings);
        const std::string prefix = "Tressvale Remote VUX\tlocalNodeID\ts\t";
        const std::size_t at = saved.find(prefix);
        ASSERT_NE(at, std::string::npos) << saved;
        // The ID runs from the end of the prefix to the end of its line. With the line at 0 and a
        // prefix of 35 characters, the line break is at 67, and 67 - 0 - 35 leaves 32.
        const std::string id = saved.substr(at + prefix.size(), saved.find('\n', at) - at - prefix.size());
        ASSERT_EQ(id.size(), 32u) << saved;
        if (c.kept)
            EXPECT_EQ(id, "0123456789ABCDEF0123456789ABCDEF");
        else
            EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
        // The device's own section keeps the login state, and no password.
        EXPECT_NE(saved.find("VUX Remote Device\tNeeds Authentication\ti\t0\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("VUX Remote Device\tPasswordDigest\ts\t" + std::string(32, '0') + "\n"), std::string::npos)
            << saved;
        EXPECT_EQ(saved.find("\tPassword\t"), std::string::npos) << saved;
        // No second settings file with the added ending may be left beside the real one.
        EXPECT_FALSE(fs::exists(settings.string() + ".new"));
    }
}

TEST(HostProgram, AnInterruptEndsCleanly)
{
    TestSupport::TemporaryFolder folder;
    const std::string settings = (folder.path() / "settings.txt").string();
    for (int signal : { SIGINT, SIGTERM }) {
        SCOPED_TRACE(signal);
        HostProcess host({ "--settings", settings, kBundle });
        ASSERT_TRUE(host.started());
        // The signal has to wait for this text: sent during startup, it could arrive before the
        // host handles it and end the process with no clean exit.
        ASSERT_TRUE(host.waitForOutput("to end", 30s)) << host.output();
        host.signal(signal);
        EXPECT_EQ(host.wait(30s), 0) << host.output();
        EXPECT_NE(host.output().find("ending"), std::string::npos);
        // An interrupted host must write its settings too, just as one ended by quit does.
        EXPECT_NE(readFile(settings).find("localNodeID"), std::string::npos);
    }
}

TEST(HostProgram, TheConsoleAnswersAndSurvivesBadLines)
{
    TestSupport::TemporaryFolder folder;
    const std::string settings = (folder.path() / "settings.txt").string();
    // The bad lines come first and quit last, so the host has to report an unknown word and a line
    // of 5000 characters and still go on to a clean end.
    const HostRun run
        = runHost({ "--settings", settings, kBundle }, "help\nnonsense\n" + std::string(5000, 'x') + "\nquit\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("commands: quit"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("unknown command \"nonsense\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("command too long"), std::string::npos) << run.output;
}

} // namespace
