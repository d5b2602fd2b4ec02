/*
 * Sends requests to the file handler over a real folder and over a mounted archive, and checks
 * result codes, heads and bodies. Each fixture builds its files in a temporary folder, with a
 * secret outside the served root, and the handlers answer below the prefix /app. Result 0 means
 * that an answer was written, which may be an error status; 1 means that nothing was written and
 * the request is left to others.
 */
#include "net/http/SimpleFileRequestHandler.h"

#include "../../support/TemporaryFolder.h"
#include "../support/HandlerExchange.h"

#include "core/text/IString.h"
#include "files/archives/FArchiveManager.h"
#include "files/archives/FResourceArchive.h"
#include "files/paths/FNPath.h"
#include "tests/files/CompressionTestSupport.h"
#include "tests/files/ResourceArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <filesystem>
#include <fstream>
#include <string>

using HTTP::SimpleFileRequestHandler;
using NetTestSupport::exchange;
using NetTestSupport::splitAnswer;

namespace {

// 2020-02-03 04:05:06 UTC.
constexpr time_t kModified = 1580702706;
constexpr const char* kModifiedText = "Mon, 03 Feb 2020 04:05:06 GMT";
const std::string kSecret = "the secret next to the root";

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    // The stream is a temporary and has closed by now, so no later write can replace the fixed
    // time that the expected LAST-MODIFIED fields rely on.
    const timeval times[2] = { { kModified, 0 }, { kModified, 0 } };
    ::utimes(path.c_str(), times);
}

IPtr<FNPath> folderPath(const std::filesystem::path& path)
{
    const std::u16string text = path.u16string();
    return makeObject<FNPath>(text.c_str(), FPath::kFolder);
}

// Allows everything but "blocked.txt"; names a type of its own for ".special"; gives a sheet.
class TestModifier : public FObject, public HTTP::IFileRequestModifier {
    DECLARE_FOBJECT_CLASS(TestModifier, FObject, "TestModifier")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<HTTP::IFileRequestModifier>(this, iid, object))
            return kResultOk;
        return FObject::queryInterface(iid, object);
    }
    // compare gives 0 for equal names, and only the name is looked at, so the folder a file lies
    // in makes no difference.
    bool isAllowed(FPath& path) override { return path.getName().compare(ConstString(u"blocked.txt")) != 0; }
    const char* getMimeType(FPath& path) override
    {
        // Null leaves the choice to the handler, which is how img.png still gets image/png with
        // this modifier in place.
        String extension;
        return path.getExtension(extension) && extension.compare(ConstString(u"special")) == 0 ? "application/x-special"
                                                                                               : nullptr;
    }
    std::uint8_t getTypeFlag(const char*) override { return 0; }
    std::int32_t getStyleSheet(IString& sheet) override
    {
        sheet.setText8("body{color:red}");
        return 0;
    }
};

class SimpleFileRequestHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With an empty path, site would be a relative path and the files would land in the
        // working directory.
        ASSERT_FALSE(m_folder.path().empty());
        const auto site = m_folder.path() / "site";
        writeFile(site / "A.js", "alert(1)");
        writeFile(site / "x.js", "plain text of x");
        // Not real gzip data: the two bytes only have to differ from x.js in content and length to
        // show which file was sent.
        writeFile(site / "x.js.gz", "GZ");
        writeFile(site / "img.png", "\x89PNG....");
        writeFile(site / ".hidden", "h");
        // This name needs escaping in a listing, both in the link and in the visible text.
        writeFile(site / "<b>&.txt", "b");
        writeFile(site / "blocked.txt", "no");
        writeFile(site / "data.special", "s");
        writeFile(site / "sub" / "inner.txt", "inner");
        writeFile(m_folder.path() / "secret.txt", kSecret);
        // The name site2 begins with the root's own name, so a check that only compared the start
        // of the full path as text would let this file through.
        writeFile(m_folder.path() / "site2" / "x", kSecret);
        m_root = folderPath(site);
    }

    // Each call makes a new handler, so nothing kept from one request can reach the next. A test
    // about repeated requests has to hold on to one handler instead.
    IPtr<SimpleFileRequestHandler> handler(std::uint32_t options = 0, HTTP::IFileRequestModifier* modifier = nullptr)
    {
        return makeObject<SimpleFileRequestHandler>(m_root.get(), "/app", options, modifier);
    }

    TestSupport::TemporaryFolder m_folder;
    IPtr<FNPath> m_root;
};

TEST_F(SimpleFileRequestHandlerTest, ServesAFileWithTheFullHead)
{
    // %41 is the letter A, so the file is found only after decoding, and CONTENT-DISPOSITION shows
    // the decoded name.
    const auto answer = exchange(*handler(), "GET", "/app/%41.js");
    EXPECT_EQ(answer.result, 0);
    const auto [head, body] = splitAnswer(answer.written);
    EXPECT_EQ(head,
        std::string("HTTP/1.1 200 OK\r\n"
                    "CACHE-CONTROL: public, max-age=30758400\r\n"
                    "CONTENT-DISPOSITION: filename=A.js\r\n"
                    "CONTENT-LENGTH: 8\r\n"
                    "CONTENT-TYPE: text/javascript\r\n"
                    "LAST-MODIFIED: ")
            + kModifiedText + "\r\n\r\n");
    EXPECT_EQ(body, "alert(1)");
    // The head from splitAnswer compared equal without a DATE field, so the presence of that field
    // is checked in the raw answer. Its value changes from run to run.
    EXPECT_NE(answer.written.find("\r\nDATE: "), std::string::npos);
}

TEST_F(SimpleFileRequestHandlerTest, ContentTypeComesFromTheModifierElseTheFileType)
{
    const auto modifier = makeObject<TestModifier>();
    const std::pair<const char*, const char*> cases[] = {
        { "/app/img.png", "CONTENT-TYPE: image/png\r\n" },
        { "/app/data.special", "CONTENT-TYPE: application/x-special\r\n" },
        { "/app/sub/inner.txt", "CONTENT-TYPE: text/plain\r\n" },
    };
    for (const auto& [target, field] : cases) {
        SCOPED_TRACE(target);
        const auto answer = exchange(*handler(0, modifier.get()), "GET", target);
        EXPECT_EQ(answer.result, 0);
        // The searched text includes the line end, so a type followed by a parameter such as a
        // charset would not match.
        EXPECT_NE(answer.written.find(field), std::string::npos);
    }
}

TEST_F(SimpleFileRequestHandlerTest, SendsTheGzipVariantUnderTheRequestedName)
{
    // gzip stands second in the list, so the field has to be searched and not compared as a whole.
    const auto answer = exchange(*handler(), "GET", "/app/x.js", { { "Accept-Encoding", "deflate, gzip" } });
    EXPECT_EQ(answer.result, 0);
    const auto [head, body] = splitAnswer(answer.written);
    // Name and type are those of x.js, while the length of 2 is that of x.js.gz. Both files carry
    // the same time, so LAST-MODIFIED does not tell them apart.
    EXPECT_EQ(head,
        std::string("HTTP/1.1 200 OK\r\n"
                    "CACHE-CONTROL: public, max-age=30758400\r\n"
                    "CONTENT-DISPOSITION: filename=x.js\r\n"
                    "CONTENT-ENCODING: gzip\r\n"
                    "CONTENT-LENGTH: 2\r\n"
                    "CONTENT-TYPE: text/javascript\r\n"
                    "LAST-MODIFIED: ")
            + kModifiedText + "\r\n\r\n");
    EXPECT_EQ(body, "GZ");

    // Without gzip accepted, or without a variant, the plain file goes out.
    for (const auto& [target, encoding] : { std::pair("/app/x.js", "deflate"), std::pair("/app/A.js", "gzip") }) {
        const auto plain = exchange(*handler(), "GET", target, { { "Accept-Encoding", encoding } });
        EXPECT_EQ(plain.written.find("CONTENT-ENCODING"), std::string::npos) << target;
    }
}

TEST_F(SimpleFileRequestHandlerTest, HeadSendsTheHeadOnlyAndOptionsDropCaching)
{
    const auto answer = exchange(*handler(SimpleFileRequestHandler::kNoCacheControl), "HEAD", "/app/x.js");
    EXPECT_EQ(answer.result, 0);
    const auto [head, body] = splitAnswer(answer.written);
    // No Accept-Encoding is sent, so this is the length of the plain x.js, 15 bytes, although no
    // body follows.
    EXPECT_NE(head.find("CONTENT-LENGTH: 15\r\n"), std::string::npos);
    EXPECT_EQ(head.find("CACHE-CONTROL"), std::string::npos);
    EXPECT_EQ(body, "");
}

TEST_F(SimpleFileRequestHandlerTest, RequestsThatAreNotForAFileHere)
{
    const auto modifier = makeObject<TestModifier>();
    // Missing: a 404 is prepared for the server, nothing sent, later handlers may answer.
    const auto missing = exchange(*handler(), "GET", "/app/none.txt");
    EXPECT_EQ(missing.result, 1);
    EXPECT_EQ(missing.written, "");
    EXPECT_EQ(missing.response->getStatus(), 404);
    EXPECT_STREQ(missing.response->getReason(), "Request Not Found");
    EXPECT_TRUE(missing.response->isConnectionClose());

    // A.js exists, so the 4 is due to the method. The path outside /app on the next line gives 1,
    // as a missing file does.
    EXPECT_EQ(exchange(*handler(), "POST", "/app/A.js").result, 4);
    EXPECT_EQ(exchange(*handler(), "GET", "/other/A.js").result, 1);

    // A file that the modifier refuses is answered here with a result of 0, so unlike a missing
    // one it is not left to later handlers.
    const auto blocked = exchange(*handler(0, modifier.get()), "GET", "/app/blocked.txt");
    EXPECT_EQ(blocked.result, 0);
    EXPECT_EQ(
        splitAnswer(blocked.written).first, "HTTP/1.1 403 Forbidden\r\nCONNECTION: close\r\nCONTENT-LENGTH: 0\r\n\r\n");
}

TEST_F(SimpleFileRequestHandlerTest, AFileReplacedOrRemovedBetweenRequestsIsServedAsItIsNow)
{
    // All three requests go to this one handler: a new one for each would have nothing stale to
    // serve, and the test would prove nothing.
    const auto files = handler();
    EXPECT_EQ(splitAnswer(exchange(*files, "GET", "/app/A.js").written).second, "alert(1)");
    const auto site = m_folder.path() / "site";
    // writeFile gives the new file the same time as the old one and the rename keeps it, so a
    // handler that compared times alone would miss the change.
    writeFile(site / "A.js.new", "alert('replaced')");
    std::filesystem::rename(site / "A.js.new", site / "A.js");
    const auto replaced = exchange(*files, "GET", "/app/A.js");
    EXPECT_EQ(replaced.result, 0);
    const auto [head, body] = splitAnswer(replaced.written);
    EXPECT_EQ(body, "alert('replaced')");
    // The length goes from 8 to 17, so a head kept from the first request would show here.
    EXPECT_NE(head.find("CONTENT-LENGTH: 17\r\n"), std::string::npos) << head;
    std::filesystem::remove(site / "A.js");
    const auto removed = exchange(*files, "GET", "/app/A.js");
    EXPECT_EQ(removed.result, 1);
    EXPECT_EQ(removed.written, "");
    EXPECT_EQ(removed.response->getStatus(), 404);
}

TEST_F(SimpleFileRequestHandlerTest, ALinkIsRefusedEvenWhenItPointsAtAFileInside)
{
    // The target is served under its own name, so the 500 is due to the link alone.
    std::filesystem::create_symlink(m_folder.path() / "site" / "A.js", m_folder.path() / "site" / "link.js");
    const auto answer = exchange(*handler(), "GET", "/app/link.js");
    EXPECT_EQ(answer.result, 0);
    EXPECT_EQ(splitAnswer(answer.written).first,
        "HTTP/1.1 500 FileSystem links not supported\r\nCONNECTION: close\r\nCONTENT-LENGTH: 0\r\n\r\n");
}

TEST_F(SimpleFileRequestHandlerTest, NoRequestPathLeavesTheRoot)
{
    // The rows cover parents written plainly, encoded once and encoded twice, backslashes, an
    // encoded null byte, broken escapes and a byte that is not valid UTF-8. In /app../site2/x,
    // cutting off /app as mere text would leave ../site2/x. In /app/%252e%252e/secret.txt, one
    // decoding gives the harmless name %2e%2e, and only a second one would give a parent.
    const char* const targets[] = {
        "/app/../secret.txt",
        "/app../secret.txt",
        "/app../site2/x",
        "/app/%2e%2e/secret.txt",
        "/app/%2E%2E%2Fsecret.txt",
        "/app/..%5csecret.txt",
        "/app/%5c..%5c..%5csecret.txt",
        "/app\\..\\secret.txt",
        "/app/%252e%252e/secret.txt",
        "/app/sub/../../secret.txt",
        "/app/./../secret.txt",
        "/app/A.js%00.png",
        "/app/%zz",
        "/app/%2",
        "/app/%",
        "/app/%ff",
        "/../secret.txt",
        "/app/...",
    };
    for (const char* target : targets) {
        SCOPED_TRACE(target);
        // Listings are allowed so that a path wrongly resolved to a folder would also be answered,
        // and fail the check for 1.
        const auto answer = exchange(*handler(SimpleFileRequestHandler::kAllowListings), "GET", target);
        EXPECT_EQ(answer.result, 1);
        EXPECT_EQ(answer.written, "");
    }
}

TEST_F(SimpleFileRequestHandlerTest, ListsFoldersWithEscapedNamesWhenAllowed)
{
    // Without the option a folder gives 1, and with it a HEAD request for the folder still does.
    EXPECT_EQ(exchange(*handler(), "GET", "/app/").result, 1);
    EXPECT_EQ(exchange(*handler(SimpleFileRequestHandler::kAllowListings), "HEAD", "/app/").result, 1);

    const auto modifier = makeObject<TestModifier>();
    const auto answer = exchange(*handler(SimpleFileRequestHandler::kAllowListings, modifier.get()), "GET", "/app/");
    EXPECT_EQ(answer.result, 0);
    const auto [head, body] = splitAnswer(answer.written);
    EXPECT_NE(head.find("CONTENT-TYPE: text/html\r\n"), std::string::npos);
    EXPECT_NE(head.find("CONTENT-LENGTH: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
    // Position 0 ties this text to the start of the page. The title is the request path, and the
    // style is what the modifier wrote into the sheet.
    EXPECT_EQ(body.find("<html><head><title>/app/</title><style>body{color:red}</style></head><body>"
                        "<div class=\"DirectoryListing\">"),
        0u);
    EXPECT_NE(body.find("<div class=\"DirectorySubdirEntry\"><a href=\"sub/\">sub/</a></div>"), std::string::npos);
    EXPECT_NE(body.find("<div class=\"DirectoryFileEntry\"><a href=\"A.js\">A.js</a></div>"), std::string::npos);
    // The link is percent-encoded and the text is HTML-escaped: < becomes %3c in the first and
    // &lt; in the second, while & becomes &amp; in both.
    EXPECT_NE(body.find("<a href=\"%3cb%3e&amp;.txt\">&lt;b&gt;&amp;.txt</a>"), std::string::npos);
    EXPECT_EQ(body.find("<b>"), std::string::npos);
    EXPECT_EQ(body.find(".hidden"), std::string::npos);
    // The three closing tags are 6, 7 and 7 characters long, 20 together, so nothing may follow
    // them.
    EXPECT_EQ(body.substr(body.size() - 20), "</div></body></html>");

    const auto all
        = exchange(*handler(SimpleFileRequestHandler::kAllowListings | SimpleFileRequestHandler::kListHiddenEntries),
            "GET", "/app");
    EXPECT_NE(all.written.find("<a href=\".hidden\">.hidden</a>"), std::string::npos);
}

// The same handler over a compressed resource archive mounted as a web app is.
class ArchiveFileRequestHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.path().empty());
        ASSERT_TRUE(TestSupport::writeArchive(m_folder.path() / "app.zpk", true,
            { { u"/index.html", m_page }, { u"/img.png", "\x89PNG" }, { u"/sub/inner.txt", "inner" } }));
        // The secret lies beside the archive file and not in it, so a path would have to leave the
        // mounted file system to reach it.
        writeFile(m_folder.path() / "secret.txt", kSecret);
        FNPath file = TestSupport::nativePath(m_folder.path() / "app.zpk");
        m_archive = FResourceArchive::openPath(&file);
        ASSERT_TRUE(m_archive);
        ASSERT_TRUE(FArchiveManager::instance()->mount(m_archive.get(), String(u"zpk"), String(u"HandlerTest")));
        // The case differs from the name given to mount, and the two must still match.
        m_root = makeObject<FNPath>(u"zpk://handlertest/", FPath::kFolder);
    }
    void TearDown() override
    {
        // The mount is held by the shared manager and would outlast the fixture. TearDown also
        // runs after a failed assertion in SetUp, when the archive may still be null.
        if (m_archive)
            static_cast<void>(FArchiveManager::instance()->unmountFileSystem(m_archive.get()));
    }

    TestSupport::TemporaryFolder m_folder;
    // Compressed in the archive, so a length taken from the stored size would not be the 40000
    // that the test expects.
    const std::string m_page = TestSupport::compressibleBytes(40000);
    IPtr<FResourceArchive> m_archive;
    IPtr<FNPath> m_root;
};

TEST_F(ArchiveFileRequestHandlerTest, ServesMembersAtTheirRealLength)
{
    const auto handler = makeObject<SimpleFileRequestHandler>(m_root.get(), "/app", 0, nullptr);
    const auto answer = exchange(*handler, "GET", "/app/index.html");
    EXPECT_EQ(answer.result, 0);
    const auto [head, body] = splitAnswer(answer.written);
    EXPECT_NE(head.find("CONTENT-LENGTH: 40000\r\n"), std::string::npos);
    EXPECT_NE(head.find("CONTENT-TYPE: text/html\r\n"), std::string::npos);
    EXPECT_NE(head.find("CONTENT-DISPOSITION: filename=index.html\r\n"), std::string::npos);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both pages; the message gives the
    // size instead.
    EXPECT_TRUE(body == m_page) << "body of " << body.size() << " bytes";

    const auto png = exchange(*handler, "HEAD", "/app/img.png");
    EXPECT_NE(png.written.find("CONTENT-TYPE: image/png\r\n"), std::string::npos);
    // P is not a hex digit, so the escape in the member's bytes ends after 89 and leaves four
    // bytes.
    EXPECT_NE(png.written.find("CONTENT-LENGTH: 4\r\n"), std::string::npos);
    EXPECT_EQ(exchange(*handler, "GET", "/app/none.html").result, 1);
}

TEST_F(ArchiveFileRequestHandlerTest, ListsTheArchivesFolders)
{
    const auto handler
        = makeObject<SimpleFileRequestHandler>(m_root.get(), "/app", SimpleFileRequestHandler::kAllowListings, nullptr);
    for (const char* target : { "/app", "/app/" }) {
        const auto root = exchange(*handler, "GET", target);
        EXPECT_EQ(root.result, 0) << target;
        EXPECT_NE(root.written.find("<a href=\"sub/\">sub/</a>"), std::string::npos) << target;
        EXPECT_NE(root.written.find("<a href=\"index.html\">index.html</a>"), std::string::npos) << target;
    }
    const auto sub = exchange(*handler, "GET", "/app/sub");
    EXPECT_NE(sub.written.find("<a href=\"inner.txt\">inner.txt</a>"), std::string::npos);
    // The root's index.html must be absent, since a listing covers the requested folder and not
    // the whole archive.
    EXPECT_EQ(sub.written.find("index.html"), std::string::npos);
}

TEST_F(ArchiveFileRequestHandlerTest, NoRequestPathLeavesTheArchive)
{
    const auto handler
        = makeObject<SimpleFileRequestHandler>(m_root.get(), "/app", SimpleFileRequestHandler::kAllowListings, nullptr);
    // The last target climbs twice from sub: the first parent leads to the root, and the second
    // would leave it.
    for (const char* target :
        { "/app/../secret.txt", "/app../secret.txt", "/app/%2e%2e/secret.txt", "/app/..%5csecret.txt",
            "/app/%5c..%5csecret.txt", "/app/index.html%00.png", "/app/sub/%2e%2e/%2e%2e/secret.txt" }) {
        SCOPED_TRACE(target);
        const auto answer = exchange(*handler, "GET", target);
        EXPECT_EQ(answer.result, 1);
        // Adds nothing when the answer is empty, but on a failure it tells whether the secret
        // itself was sent or something else.
        EXPECT_EQ(answer.written.find(kSecret), std::string::npos);
        EXPECT_EQ(answer.written, "");
    }
}

} // namespace
