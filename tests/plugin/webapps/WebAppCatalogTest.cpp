#include "plugin/webapps/WebAppCatalog.h"

#include "core/base/OneTimeProcedure.h"
#include "files/filesystem/FNFileSystem.h"
#include "files/paths/FNPath.h"
#include "files/streams/FStream.h"
#include "plugin/PluginClass.h"
#include "services/ServicesLibrary.h"
#include "tests/plugin/webapps/WebAppFixtures.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using RemoteVUX::WebApp;
using RemoteVUX::WebAppCatalog;
using WebAppTest::manifest;
using WebAppTest::writeApp;

namespace {

// Keeps the catalog's order, so comparing the result checks the order of the apps along with their
// names.
std::vector<std::string> namesOf(const std::vector<WebApp>& apps)
{
    std::vector<std::string> names;
    for (const WebApp& app : apps)
        names.push_back(app.name);
    return names;
}

std::string readByUrl(const char16_t* url)
{
    FNPath path(url, FPath::kFile);
    FNFileSystem& fileSystem = nativeFileSystem();
    FStream* stream = fileSystem.openStream(&path, FFileSystem::kModeRead, nullptr);
    if (!stream)
        return "<none>";
    // The buffer takes the size the file system reports and is cut to the count actually read. A
    // failed or short read therefore shows up as missing text rather than as zero bytes at the
    // end.
    std::string bytes(static_cast<std::size_t>(fileSystem.getStreamFileSize(stream)), '\0');
    std::int32_t read = 0;
    static_cast<void>(stream->read(bytes.data(), static_cast<std::int32_t>(bytes.size()), &read));
    static_cast<void>(fileSystem.closeStream(stream));
    bytes.resize(static_cast<std::size_t>(read));
    return bytes;
}

// The module's init procedures for the test's life, as the plug-in's first device runs them.
class WebAppCatalogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.path().empty());
        Services::registerLibrary();
        ASSERT_TRUE(runInitProcedures(RemoteVUX::kInitPriorityLimit));
    }
    // Catalogs are local to the test bodies and so are destroyed before this runs. The term
    // procedures must not come while one still has archives mounted.
    void TearDown() override { static_cast<void>(runTermProcedures()); }

    [[nodiscard]] const std::filesystem::path& folder() const { return m_folder.path(); }

    TestSupport::TemporaryFolder m_folder;
};

} // namespace

TEST_F(WebAppCatalogTest, MountsEveryAppUnderItsNameInFileNameOrder)
{
    // Written in the order b, a, with names that sort the other way round: "beta" before "remote".
    // The expected list remote, beta can thus come from neither the order of writing nor the app
    // names, just from the file names.
    ASSERT_TRUE(
        writeApp(folder(), "b.zpk", { { "manifest.json", manifest("beta", "start.html") }, { "start.html", "B" } }));
    ASSERT_TRUE(writeApp(folder(), "a.zpk",
        { { "manifest.json", manifest("remote", "index.html") }, { "index.html", "A page" },
            { "js/app.js", "A script" } }));
    // Not archives by name: never opened.
    std::ofstream(folder() / "notes.txt") << "not an app";
    // A folder with the archive ending is passed over as well, and without a message.
    std::filesystem::create_directories(folder() / "folder.zpk");
    {
        // The block ends the catalog's life before the last check, which needs the archives
        // unmounted.
        auto catalog = makeObject<WebAppCatalog>(folder());
        const auto& apps = catalog->apps();
        EXPECT_EQ(namesOf(apps), (std::vector<std::string> { "remote", "beta" }));
        ASSERT_EQ(apps.size(), 2u);
        EXPECT_EQ(apps[0].startUrl, "index.html");
        EXPECT_EQ(readByUrl(u"zpk://remote/index.html"), "A page");
        EXPECT_EQ(readByUrl(u"zpk://remote/js/app.js"), "A script");
        EXPECT_EQ(readByUrl(u"zpk://beta/start.html"), "B");
        EXPECT_TRUE(catalog->messages().empty());
        // A second call must return the same vector, not search again. The reference taken above
        // stays usable because of that.
        EXPECT_EQ(&catalog->apps(), &apps) << "found once";
    }
    EXPECT_EQ(readByUrl(u"zpk://remote/index.html"), "<none>") << "unmounted when the catalog went";
}

TEST_F(WebAppCatalogTest, AppNamesAreCheckedLikeFileNames)
{
    // Accepted names here use ASCII letters, digits, dash, underscore and dot. Dots alone are
    // refused just for "." and "..", which would mean a folder in a URL, so "..." passes. The
    // percent sign is refused, so no name can turn into another one by decoding.
    const struct {
        const char* name;
        bool valid;
    } cases[] = {
        { "remote", true },
        { "My-App_2.0", true },
        { "a", true },
        { ".hidden", true },
        { "...", true },
        { "", false },
        { ".", false },
        { "..", false },
        { "a/b", false },
        { "a\\b", false },
        { "a b", false },
        { "caf\xC3\xA9", false },
        { "<b>", false },
        { "a%2e", false },
        { "a\nb", false },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(WebAppCatalog::isValidAppName(entry.name), entry.valid) << "\"" << entry.name << "\"";
    // The limit itself is still valid, and one character more is not.
    EXPECT_TRUE(WebAppCatalog::isValidAppName(std::string(WebAppCatalog::kMaxNameLength, 'x')));
    EXPECT_FALSE(WebAppCatalog::isValidAppName(std::string(WebAppCatalog::kMaxNameLength + 1, 'x')));
}

// Each bad archive beside a good one: the bad one is left out with a message naming its file and
// why, the good one still serves.
TEST_F(WebAppCatalogTest, BadAppsAreLeftOutWithAMessageWhileTheRestServe)
{
    const struct {
        const char* label;
        WebAppTest::AppFiles files; // empty: a file that is no archive
        // A part of the message that tells this case from the others. The size and nesting rows
        // aim at different checks: the padding of 1 << 20, or 1048576, bytes passes the limit of
        // 65536, while the nested brackets come to 60000 bytes, stay below it, and have to be
        // refused by the parser.
        const char* reason;
    } cases[] = {
        { "dot-dot name", { { "manifest.json", manifest("..", "index.html") } }, "its name \"..\" is not" },
        { "dot name", { { "manifest.json", manifest(".", "index.html") } }, "its name \".\" is not" },
        { "slash in name", { { "manifest.json", manifest("a/b", "index.html") } }, "its name \"a/b\" is not" },
        { "escaped name", { { "manifest.json", manifest("%2e%2e", "index.html") } }, "its name \"%2e%2e\" is not" },
        { "not JSON", { { "manifest.json", "name: remote" } }, "its manifest.json is no JSON object" },
        { "JSON array", { { "manifest.json", "[\"remote\", \"index.html\"]" } },
            "its manifest.json is no JSON object" },
        { "trailing bytes", { { "manifest.json", manifest("x", "i.html") + "}" } }, "is no JSON object" },
        { "1 MB manifest",
            { { "manifest.json", manifest("big", "index.html", ", \"pad\": \"" + std::string(1 << 20, 'p') + "\"") } },
            "its manifest.json is larger than 65536 bytes" },
        { "deeply nested", { { "manifest.json", std::string(30000, '[') + std::string(30000, ']') } },
            "is no JSON object" },
        { "number name", { { "manifest.json", "{\"name\": 5, \"start_url\": \"index.html\"}" } },
            "lacks the texts \"name\" and \"start_url\"" },
        { "no start URL", { { "manifest.json", "{\"name\": \"x\"}" } }, "lacks the texts" },
        { "start URL list", { { "manifest.json", "{\"name\": \"x\", \"start_url\": [\"a\"]}" } }, "lacks the texts" },
        { "no manifest", { { "index.html", "page" } }, "it has no manifest.json" },
        { "name taken in other case", { { "manifest.json", manifest("GOOD", "index.html") } },
            "an app named \"GOOD\" was found before" },
        { "no archive", {}, "it is no resource archive" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.label);
        // A new folder for each row, hiding the fixture's, so that the single message expected
        // below belongs to this row. It is declared before the catalog and therefore destroyed
        // after it: the archives are unmounted, and the name "good" is free again, before the
        // files go.
        TestSupport::TemporaryFolder folder;
        // "a-good.zpk" sorts before "bad.zpk", so the good app is found first. The row with the
        // name "GOOD" depends on this, because the later of two equal names is the one left out.
        ASSERT_TRUE(writeApp(folder.path(), "a-good.zpk",
            { { "manifest.json", manifest("good", "index.html") }, { "index.html", "good page" } }));
        // writeApp makes real archives, so the file that is none is written directly.
        if (entry.files.empty())
            std::ofstream(folder.path() / "bad.zpk") << "Tressvale Resource File\r\nnothing more";
        else
            ASSERT_TRUE(writeApp(folder.path(), "bad.zpk", entry.files));
        auto catalog = makeObject<WebAppCatalog>(folder.path());
        EXPECT_EQ(namesOf(catalog->apps()), std::vector<std::string> { "good" });
        EXPECT_EQ(readByUrl(u"zpk://good/index.html"), "good page");
        const std::vector<std::string> messages = catalog->messages();
        // Has to stop the test on another count, because the checks below read the first message.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind("Web app bad.zpk left out: ", 0), 0u) << messages[0];
        EXPECT_NE(messages[0].find(entry.reason), std::string::npos) << messages[0];
    }
}

TEST_F(WebAppCatalogTest, ANameMountedElsewhereIsNotTakenOver)
{
    ASSERT_TRUE(writeApp(
        folder(), "a.zpk", { { "manifest.json", manifest("remote", "index.html") }, { "index.html", "first" } }));
    TestSupport::TemporaryFolder other;
    ASSERT_TRUE(writeApp(
        other.path(), "a.zpk", { { "manifest.json", manifest("Remote", "index.html") }, { "index.html", "second" } }));
    // Both catalogs live side by side on purpose. If the first were gone, its name would be free
    // and the second could mount it.
    auto first = makeObject<WebAppCatalog>(folder());
    auto second = makeObject<WebAppCatalog>(other.path());
    EXPECT_EQ(first->apps().size(), 1u);
    EXPECT_TRUE(second->apps().empty());
    ASSERT_EQ(second->messages().size(), 1u);
    EXPECT_NE(second->messages()[0].find("the name \"Remote\" is mounted already"), std::string::npos);
    // The URL still reads the first catalog's file: the refused mount replaced nothing. "Remote"
    // and "remote" count as the same name.
    EXPECT_EQ(readByUrl(u"zpk://remote/index.html"), "first");
}

TEST_F(WebAppCatalogTest, IconsNeedTextDensitySizesAndSource)
{
    // Seven entries of which two are complete. The others have a density that is a number, no
    // sizes, no source, a source that is a number, or are a plain text instead of an object; they
    // are dropped while the app itself stays.
    const std::string icons = R"(, "icons": [
        {"src": "a.png", "sizes": "48x48", "density": "1.5", "type": "image/png"},
        {"src": "b.png", "sizes": "96x96", "density": 2},
        {"src": "c.png", "density": "2"},
        {"sizes": "16x16", "density": "1"},
        {"src": 7, "sizes": "16x16", "density": "1"},
        "d.png",
        {"src": "e.png", "sizes": "192x192", "density": "4"}
    ])";
    ASSERT_TRUE(writeApp(folder(), "a.zpk", { { "manifest.json", manifest("remote", "index.html", icons) } }));
    auto catalog = makeObject<WebAppCatalog>(folder());
    ASSERT_EQ(catalog->apps().size(), 1u);
    const auto& found = catalog->apps()[0].icons;
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].src, "a.png");
    EXPECT_EQ(found[0].sizes, "48x48");
    EXPECT_EQ(found[0].type, "image/png");
    EXPECT_DOUBLE_EQ(found[0].density, 1.5);
    EXPECT_EQ(found[1].src, "e.png");
    // The type is optional: without it the icon is kept with an empty text.
    EXPECT_EQ(found[1].type, "");
    EXPECT_DOUBLE_EQ(found[1].density, 4.0);
}

TEST_F(WebAppCatalogTest, AMissingFolderOrNoneFindsNoApps)
{
    // Neither a folder that does not exist nor an empty path is an error: the catalog is just
    // empty.
    auto missing = makeObject<WebAppCatalog>(folder() / "absent");
    EXPECT_TRUE(missing->apps().empty());
    auto none = makeObject<WebAppCatalog>(std::filesystem::path());
    EXPECT_TRUE(none->apps().empty());
    EXPECT_TRUE(none->messages().empty());
}
