/*
 * Checks the start page that lists the web apps: which request targets mean the page, the exact
 * head and HTML for GET and HEAD, and what is left for the server when there are no apps. Further
 * tests cover the web-app host's table of types and its choice of binding. The page tests use no
 * network: handler() builds a catalog over the temporary folder, and exchange() passes one request
 * through the handler and keeps what it wrote. Archives have to be in the folder before that,
 * since a catalog looks for its apps once.
 */
#include "plugin/webapps/StartPageRequestHandler.h"

#include "core/base/OneTimeProcedure.h"
#include "files/paths/FNPath.h"
#include "net/http/IRequestHandler.h"
#include "plugin/PluginClass.h"
#include "plugin/webapps/WebAppCatalog.h"
#include "plugin/webapps/WebSocketDUVEVI.h"
#include "remote/bindings/HttpBinding.h"
#include "remote/node/NodeManager.h"
#include "services/ServicesLibrary.h"
#include "tests/net/support/HandlerExchange.h"
#include "tests/plugin/webapps/WebAppFixtures.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

using NetTestSupport::exchange;
using NetTestSupport::splitAnswer;
using RemoteVUX::StartPageRequestHandler;
using RemoteVUX::WebAppCatalog;
using RemoteVUX::WebSocketDUVEVI;
using WebAppTest::manifest;
using WebAppTest::writeApp;

namespace {

class StartPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A catalog over an empty path finds no apps, so without this check a failed temporary
        // folder would show up as confusing failures later.
        ASSERT_FALSE(m_folder.path().empty());
        Services::registerLibrary();
        ASSERT_TRUE(runInitProcedures(RemoteVUX::kInitPriorityLimit));
    }
    void TearDown() override
    {
        // No manager or binding choice is left for the tests that follow.
        Remote::NodeManager::terminate();
        // The binding name and worker count are static and survive terminate(), so they are put
        // back by hand.
        Remote::NodeManager::setBindingClassName(nullptr);
        Remote::HttpBinding::workerThreadCount = 2;
        static_cast<void>(runTermProcedures());
    }

    // Each call makes a new catalog and a new handler and replaces m_catalog. A test that wants to
    // compare the answer with the catalog behind it must use m_catalog before it calls this again.
    IPtr<StartPageRequestHandler> handler()
    {
        m_catalog = makeObject<WebAppCatalog>(m_folder.path());
        return makeObject<StartPageRequestHandler>(m_catalog.get());
    }

    TestSupport::TemporaryFolder m_folder;
    IPtr<WebAppCatalog> m_catalog;
};

} // namespace

TEST_F(StartPageTest, OnlyTheRootIsThePage)
{
    // The query is cut off, escapes are decoded, backslashes count as slashes and dot segments are
    // resolved before the comparison with "/". So "/a/%2e%2e/" becomes "/a/../" and then "/",
    // which is the page, while "/.." climbs above the root and is not.
    const struct {
        const char* target;
        bool page;
    } cases[] = {
        { "/", true },
        { "/?app=remote", true },
        { "/a/../", true },
        { "/a/%2e%2e/", true },
        { "\\", true },
        { "/a/..", false }, // the parent and its child both go: nothing is left
        { "/%2F", false }, // "//" once decoded
        { "/index.html", false },
        { "/remote", false },
        { "//", false },
        { "/..", false },
        { "", false },
        { "/remote/../..", false },
        { "%2F", true },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(StartPageRequestHandler::isStartPageTarget(entry.target), entry.page) << entry.target;
    // A request without a target is refused rather than read.
    EXPECT_FALSE(StartPageRequestHandler::isStartPageTarget(nullptr));
}

TEST_F(StartPageTest, ListsEveryAppWithItsStartUrlFirstIconAndEscapedTexts)
{
    // The raw string holds a JSON escape: icon\".png in the manifest is the name icon".png, which
    // the page must write as icon&quot;.png. The start URL brings &, < and > into the same check.
    ASSERT_TRUE(writeApp(m_folder.path(), "1.zpk",
        { { "manifest.json",
            manifest("remote", "index.html?a=1&b=<2>",
                R"(, "icons": [{"src": "icon\".png", "sizes": "48x48", "density": "1"}])") } }));
    // The density is a JSON number here, and the catalog accepts it just as text, so this app ends
    // up without icons.
    ASSERT_TRUE(writeApp(m_folder.path(), "2.zpk",
        { { "manifest.json",
            manifest("mixer", "start.html", R"(, "icons": [{"src": "x.png", "sizes": "1", "density": 1}])") } }));
    // The handler is a temporary that is gone after this statement, so the checks below work on
    // what the exchange kept.
    const auto answer = exchange(*handler(), "GET", "/?from=test");
    EXPECT_EQ(answer.result, HTTP::IRequestHandler::kHandled);
    const auto [head, body] = splitAnswer(answer.written);
    // The head is compared whole, up to and including its blank line, so an added, missing or
    // reordered field fails. The length is taken from the body received.
    EXPECT_EQ(head,
        "HTTP/1.1 200 OK\r\nCONTENT-LENGTH: " + std::to_string(body.size())
            + "\r\nCONTENT-TYPE: text/html; charset=utf-8\r\n\r\n");
    // rfind with position 0 can match at the very start alone, which makes it a test for a prefix.
    EXPECT_EQ(body.rfind("\r\n\t<html lang=\"en\">\r\n\t<head>\r\n\t<meta charset=\"utf-8\" />\r\n", 0), 0u);
    EXPECT_NE(body.find("\t.box {\r\n\t\tfloat: left;\r\n"), std::string::npos);
    // The end of the page byte for byte, with the apps in file-name order: 1.zpk before 2.zpk,
    // although "mixer" sorts before "remote".
    const std::string boxes = "\t<div class=\"wrap\">\r\n"
                              "\r\n\t<div class=\"box\"><div class=\"boxInner\">"
                              "\r\n\t<a href=\"/remote/index.html?a=1&amp;b=&lt;2&gt;\">"
                              "\r\n\t<img src=\"/remote/icon&quot;.png\" />"
                              "\r\n\t<div class=\"titleBox\">remote</div>"
                              "\r\n\t</a>"
                              "\r\n\t</div></div>\r\n"
                              "\r\n\t<div class=\"box\"><div class=\"boxInner\">"
                              "\r\n\t<a href=\"/mixer/start.html\">"
                              "\r\n\t<img src=\"/mixer/\" />" // its only icon was left out
                              "\r\n\t<div class=\"titleBox\">mixer</div>"
                              "\r\n\t</a>"
                              "\r\n\t</div></div>\r\n"
                              "</div></body></html>";
    // With a shorter body the subtraction below would wrap around and substr would throw, hiding
    // the real failure.
    ASSERT_GE(body.size(), boxes.size());
    EXPECT_EQ(body.substr(body.size() - boxes.size()), boxes);
}

TEST_F(StartPageTest, HeadGetsTheHeadAlone)
{
    ASSERT_TRUE(writeApp(m_folder.path(), "1.zpk", { { "manifest.json", manifest("remote", "index.html") } }));
    const auto answer = exchange(*handler(), "HEAD", "/");
    EXPECT_EQ(answer.result, HTTP::IRequestHandler::kHandled);
    const auto [head, body] = splitAnswer(answer.written);
    EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_EQ(body, "");
    // HEAD must announce the length a GET would send. The expected number comes from building the
    // page again from the catalog that handler() stored a few lines up.
    EXPECT_NE(head.find("CONTENT-LENGTH: " + std::to_string(StartPageRequestHandler::buildPage(*m_catalog).size())),
        std::string::npos);
}

TEST_F(StartPageTest, WithoutAppsTheRootIsLeftAsNotFound)
{
    // The request uses HTTP/1.0 so that the version check below can tell a copied version from a
    // fixed HTTP/1.1.
    const auto answer = exchange(*handler(), "GET", "/", {}, "HTTP/1.0");
    // The handler sets the 404 on the response but still answers that the request is not its own,
    // which leaves later handlers a chance at the root.
    EXPECT_EQ(answer.result, HTTP::IRequestHandler::kNotMine);
    EXPECT_EQ(answer.written, "") << "the server sends it when no later handler takes the request";
    EXPECT_EQ(answer.response->getStatus(), 404);
    EXPECT_STREQ(answer.response->getReason(), "Request Not Found");
    EXPECT_STREQ(answer.response->getVersion(), "HTTP/1.0");

    const auto other = exchange(*handler(), "GET", "/elsewhere");
    EXPECT_EQ(other.result, HTTP::IRequestHandler::kNotMine);
    EXPECT_NE(other.response->getStatus(), 404) << "only the root is answered";
}

TEST_F(StartPageTest, ModifierNamesTheTypesOfItsTableCaseSensitively)
{
    // The catalog is a temporary whose reference ends with this statement, so the host has to hold
    // its own if it is to use the catalog afterwards.
    auto host = makeObject<WebSocketDUVEVI>(makeObject<WebAppCatalog>(m_folder.path()).get());
    // A null type means that the table has no entry. The part after the last dot decides, in exact
    // case: "INDEX.HTML" finds nothing, and "app.js.map" is looked up as map, not js.
    const struct {
        const char16_t* path;
        const char* mimeType;
    } cases[] = {
        { u"zpk://remote/index.html", "text/html" },
        { u"zpk://remote/data/feed.xml", "text/xml" },
        { u"zpk://remote/js/app.js", "application/javascript" },
        { u"zpk://remote/style.css", "text/css" },
        { u"zpk://remote/INDEX.HTML", nullptr },
        { u"zpk://remote/icon.png", nullptr },
        { u"zpk://remote/app.js.map", nullptr },
        { u"zpk://remote/README", nullptr },
    };
    for (const auto& entry : cases) {
        FNPath path(entry.path, FPath::kFile);
        const char* type = host->getMimeType(path);
        if (entry.mimeType)
            EXPECT_STREQ(type, entry.mimeType);
        else
            EXPECT_EQ(type, nullptr) << type;
        // Being allowed does not depend on the type: paths without an entry in the table pass too.
        EXPECT_TRUE(host->isAllowed(path));
    }
    // The flag is 1 for a type in the table and 0 for anything else tried here, including another
    // case and null.
    EXPECT_EQ(host->getTypeFlag("text/css"), 1);
    EXPECT_EQ(host->getTypeFlag("application/javascript"), 1);
    EXPECT_EQ(host->getTypeFlag("TEXT/CSS"), 0);
    EXPECT_EQ(host->getTypeFlag("image/png"), 0);
    EXPECT_EQ(host->getTypeFlag(nullptr), 0);
}

TEST_F(StartPageTest, HostChoosesTheWebSocketBindingAndNeedsItsServer)
{
    // Puts the settings to values other than the expected ones, so that the two checks after the
    // host is made prove that making it changed them: no name to "WebSocketBinding", 2 workers to
    // 8.
    Remote::NodeManager::terminate();
    Remote::NodeManager::setBindingClassName(nullptr);
    Remote::HttpBinding::workerThreadCount = 2;
    auto host = makeObject<WebSocketDUVEVI>(makeObject<WebAppCatalog>(m_folder.path()).get());
    EXPECT_EQ(Remote::NodeManager::getBindingClassName(), "WebSocketBinding");
    EXPECT_EQ(Remote::HttpBinding::workerThreadCount.load(), 8);
    EXPECT_FALSE(host->startWebApps()) << "no node manager";
    // A binding without network: no WebSocket binding, nothing to serve on.
    Remote::NodeManager::setBindingClassName("ProtocolHandler");
    ASSERT_NE(Remote::NodeManager::instance(), nullptr);
    EXPECT_FALSE(host->startWebApps());
}
