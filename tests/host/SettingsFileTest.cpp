/*
 * Checks the settings store against files in a temporary folder: what one store writes a second
 * one reads back, a failed write leaves both the values in memory and the file as they were, and a
 * file that cannot be understood makes load fail and later writes be refused. The stores are
 * opened through one helper that also checks the result of load. A record in the file is one line
 * of four fields parted by tabs: section, key, a letter for the kind, and the value.
 */
#include "host/SettingsFile.h"

#include "host/HostOperations.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path)
{
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// Loading succeeds when no file exists yet, so a fresh folder needs no special case; expectLoads
// is false only for the malformed files.
HostRef<SettingsFile> openStore(const fs::path& path, bool expectLoads = true)
{
    auto store = HostRef<SettingsFile>::adopt(new SettingsFile(path.string()));
    std::string error;
    EXPECT_EQ(store->load(error), expectLoads) << error;
    return store;
}

TEST(SettingsFile, ValuesComeBackFromTheFile)
{
    TestSupport::TemporaryFolder folder;
    // The inner scope ends the first store, so the values read after it come from the disk.
    const fs::path path = folder.path() / "settings.txt";
    {
        auto store = openStore(path);
        EXPECT_TRUE(store->setInt("Section", "number", -42));
        // Tabs, line breaks and backslashes would break up the record unless they are escaped, in
        // the key as well as in the value.
        EXPECT_TRUE(store->setString("Section", "text\twith\\tab", "line one\nline two\t\\"));
        EXPECT_TRUE(store->setWideString("Other", "wide", u"Gr\u00FC\u00DFe \U0001F600"));
        EXPECT_TRUE(store->setFloat("Other", "float", 0.1));
    }
    auto store = openStore(path);
    std::int32_t number = 0;
    EXPECT_TRUE(store->getInt("Section", "number", &number));
    EXPECT_EQ(number, -42);
    EXPECT_STREQ(store->getString("Section", "text\twith\\tab"), "line one\nline two\t\\");
    EXPECT_EQ(std::u16string(store->getWideString("Other", "wide")), u"Gr\u00FC\u00DFe \U0001F600");
    double value = 0;
    EXPECT_TRUE(store->getFloat("Other", "float", &value));
    EXPECT_EQ(value, 0.1);
    // Absent keys and keys of another kind.
    EXPECT_EQ(store->getString("Section", "missing"), nullptr);
    EXPECT_FALSE(store->getInt("Section", "text\twith\\tab", &number));
    // Null clears a 16-bit text.
    EXPECT_TRUE(store->setWideString("Other", "wide", nullptr));
    EXPECT_EQ(store->getWideString("Other", "wide"), nullptr);
    // Writes go through a temporary file of this name, which must not remain after them.
    EXPECT_FALSE(fs::exists(path.string() + ".new"));
}

TEST(SettingsFile, AFailedWriteChangesNothing)
{
    TestSupport::TemporaryFolder folder;
    const fs::path path = folder.path() / "settings.txt";
    auto store = openStore(path);
    ASSERT_TRUE(store->setString("S", "k", "old"));
    // The temporary file cannot be made: a folder stands in its place.
    fs::create_directory(path.string() + ".new");
    // One write replaces a key and the other adds one, so undoing them differs: back to "old", and
    // back to absent.
    EXPECT_FALSE(store->setString("S", "k", "new"));
    EXPECT_FALSE(store->setString("S", "added", "x"));
    EXPECT_STREQ(store->getString("S", "k"), "old");
    EXPECT_EQ(store->getString("S", "added"), nullptr);
    EXPECT_EQ(readFile(path), "S\tk\ts\told\n");
}

TEST(SettingsFile, AnUnreadableFileIsNeverWrittenOver)
{
    TestSupport::TemporaryFolder folder;
    struct Case {
        const char* what;
        std::string content;
    };
    const Case cases[] = {
        { "a line without fields", "just text\n" },
        { "an unknown kind", "S\tk\tz\tv\n" },
        { "a bad escape", "S\tk\ts\t\\q\n" },
        { "malformed UTF-8 in a 16-bit text", "S\tk\tw\t\xC3\n" },
        { "a file past the limit", std::string(HostOperations::kMaxSettingsBytes + 1, 'x') },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = folder.path() / "settings.txt";
        // The unnamed stream closes at the end of the statement, so the bytes are in the file
        // before the store opens it.
        std::ofstream(path, std::ios::binary) << c.content;
        auto store = openStore(path, false);
        EXPECT_FALSE(store->setString("S", "k", "v"));
        EXPECT_EQ(readFile(path), c.content);
    }
}

} // namespace
