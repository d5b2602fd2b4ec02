/*
 * Runs the packarchive program as a child process and checks its exit status, its printed listing
 * and the archive it writes. The fixture builds a small site in a temporary folder: a page, a
 * script of 4000 equal bytes and an empty folder. The tests pack it with and without compression
 * and read it back through the archive classes, list its tree, and try wrong arguments.
 */
#include "files/compression/ZLibEngine.h"

#include "tests/files/ResourceArchiveContents.h"
#include "tests/files/ResourceArchiveTestSupport.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace TestSupport;

namespace {

struct ToolRun {
    int status;
    std::string output;
};

// Runs packarchive with the arguments (each quoted); its exit status and standard output.
ToolRun packarchive(const std::vector<std::string>& arguments)
{
    std::string command = PACKARCHIVE_PATH;
    // The single quotes keep spaces and shell signs in a path literal, so an argument must not
    // contain a single quote itself.
    for (const std::string& argument : arguments)
        command += " '" + argument + "'";
    command += " 2>/dev/null";
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
    if (!pipe)
        return { -1, "" };
    std::string output;
    char buffer[4096];
    while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe.get()))
        output.append(buffer, count);
    // release comes first so that the deleter does not close the pipe a second time. The explicit
    // pclose is needed for its return value, the wait status; a process ended by a signal has no
    // exit status and gives -1, as a failed popen does.
    const int status = ::pclose(pipe.release());
    return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, output };
}

class PackArchive : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.path().empty());
        ASSERT_TRUE(ZLib::ZLibEngine::registerEngine());
        std::filesystem::create_directories(site() / "js");
        writeFile(site() / "index.html", "<html>app</html>");
        writeFile(site() / "js" / "app.js", std::string(4000, 'a'));
        std::filesystem::create_directories(site() / "unused");
    }
    [[nodiscard]] std::filesystem::path site() const { return m_folder.path() / "site"; }
    [[nodiscard]] std::string archive() const { return (m_folder.path() / "site.zpk").string(); }

    TemporaryFolder m_folder;
};

} // namespace

TEST_F(PackArchive, PacksAFolderThatReadsBackWhole)
{
    // The folder "unused" is absent here because the tool leaves out empty folders unless it is
    // told to keep them.
    const std::map<std::string, std::string> expected
        = { { "/index.html", "<html>app</html>" }, { "/js/", "" }, { "/js/app.js", std::string(4000, 'a') } };
    for (const bool compress : { false, true }) {
        std::vector<std::string> arguments = { site().string(), archive() };
        // The option goes in front of the two paths. The second pass packs to the same archive
        // path as the first.
        if (compress)
            arguments.insert(arguments.begin(), "--compress");
        ASSERT_EQ(packarchive(arguments).status, 0);
        IPtr<FResourceArchive> packed = openArchive(archive());
        ASSERT_TRUE(packed);
        EXPECT_EQ(membersOf(*packed), expected) << compress;
        const auto* script = static_cast<const FResourceEntry*>(packed->findNode(member(u"/js/app.js")));
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(script->isCompressed(), compress);
    }
}

TEST_F(PackArchive, ListsTheTreeAndKeepsEmptyFoldersWhenAsked)
{
    const ToolRun run = packarchive({ "--list", "--keep-empty-folders", site().string(), archive() });
    ASSERT_EQ(run.status, 0);
    EXPECT_TRUE(run.output.starts_with("<root>\n")) << run.output;
    EXPECT_NE(run.output.find("\t<unused>\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\t\t\"app.js\" size = 4000 Bytes, offset = "), std::string::npos) << run.output;
}

TEST_F(PackArchive, RefusesWrongArgumentsAndMissingFolders)
{
    EXPECT_EQ(packarchive({}).status, 2);
    EXPECT_EQ(packarchive({ "--unknown", site().string(), archive() }).status, 2);
    EXPECT_EQ(packarchive({ (m_folder.path() / "missing").string(), archive() }).status, 1);
    // Each test has a fresh temporary folder, so an archive found here could come only from one of
    // the refused runs.
    EXPECT_FALSE(std::filesystem::exists(archive()));
}
