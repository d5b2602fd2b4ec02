#include "net/urls/FUrl.h"

#include "attributes/FAttributes.h"
#include "core/streaming/IBStreamer.h"
#include "files/archives/FArchiveManager.h"
#include "files/archives/FSimpleArchive.h"
#include "files/streams/FMemoryStream.h"
#include "net/urls/FUrlHandler.h"
#include "net/urls/detail/Utf8Text.h"
#include "objects/StringRecord.h"

#include <gtest/gtest.h>

#include <string>

using Net::detail::utf8Of;

namespace {

std::string folderOf(const FUrl& url)
{
    return utf8Of(url.getFolder());
}

std::string nameOf(const FUrl& url)
{
    return utf8Of(url.getName());
}

std::string fullPathOf(const FUrl& url)
{
    String text;
    url.getFullPath(text);
    return utf8Of(text);
}

struct ParseCase {
    const char* text;
    const char* protocol;
    const char* host;
    std::uint16_t port;
    const char* file;
    const char* user;
    const char* password;
    const char* printed;
};

TEST(FUrl, ParsesTheUsualTextForms)
{
    const ParseCase cases[] = {
        // User information is parsed but never printed.
        { "http://someone:secret@host1:8080/a/b.txt", "http", "host1", 8080, "a/b.txt", "someone", "secret",
            "http://host1:8080/a/b.txt" },
        // A registered scheme without a port gets its default port, which is then printed.
        { "http://host1/a/", "http", "host1", 80, "a/", "", "", "http://host1:80/a/" },
        { "  https://host1/x  ", "https", "host1", 443, "x", "", "", "https://host1:443/x" },
        { "file:///Users/x/doc.txt", "file", "", 0, "/Users/x/doc.txt", "", "", "file:///Users/x/doc.txt" },
        // No "://": no protocol and no default port.
        { "host1:81", "", "host1", 81, "", "", "", "://host1:81/" },
        // User information without ":" leaves user and password empty.
        { "http://someone@host1/x", "http", "host1", 80, "x", "", "", "http://host1:80/x" },
        { "http://host1:45000/", "http", "host1", 45000, "", "", "", "http://host1:45000/" },
        // The file is kept unescaped and escaped again when printed.
        { "http://host1/a%20b/%C3%BC", "http", "host1", 80, "a b/\xC3\xBC", "", "", "http://host1:80/a%20b/%c3%bc" },
        { "gopher://host1/x", "gopher", "host1", 0, "x", "", "", "gopher://host1/x" },
        // Escapes that give no text stay as written, so that no path is cut at a NUL.
        { "file:///tmp/a%00b", "file", "", 0, "/tmp/a%00b", "", "", "file:///tmp/a%2500b" },
        { "http://host1/%ff", "http", "host1", 80, "%ff", "", "", "http://host1:80/%25ff" },
        // A port above 65535 is refused with its host, never wrapped into another port (70000 is
        // 4464 modulo 65536): such a URL opens nothing.
        { "http://h:70000/x", "http", "", 0, "x", "", "", "http:///x" },
        { "http://h:65536/", "http", "", 0, "", "", "", "http://" },
        { "http://h:99999999999999999999/", "http", "", 0, "", "", "", "http://" },
        { "http://h:65535/", "http", "h", 65535, "", "", "", "http://h:65535/" },
    };
    for (const ParseCase& test : cases) {
        SCOPED_TRACE(test.text);
        const FUrl url(test.text);
        EXPECT_EQ(url.getProtocol(), test.protocol);
        EXPECT_EQ(url.getHost(), test.host);
        EXPECT_EQ(url.getPort(), test.port);
        EXPECT_EQ(url.getFile(), test.file);
        EXPECT_EQ(url.getUser(), test.user);
        EXPECT_EQ(url.getPassword(), test.password);
        EXPECT_EQ(url.toText(), test.printed);
        String printed;
        EXPECT_TRUE(url.toString(printed));
        EXPECT_EQ(utf8Of(printed), test.printed);
    }
}

TEST(FUrl, PathViewFollowsTheFields)
{
    const FUrl file("http://someone:secret@host1:8080/a/b.txt");
    EXPECT_EQ(folderOf(file), "http://host1:8080/a/");
    EXPECT_EQ(nameOf(file), "b.txt");
    EXPECT_TRUE(file.isFile());
    EXPECT_EQ(fullPathOf(file), file.toText());

    const FUrl folder("http://host1/a/");
    EXPECT_TRUE(folder.isFolder());
    EXPECT_EQ(nameOf(folder), "a");
    EXPECT_EQ(folderOf(folder), "http://host1:80/");

    const FUrl local("file:///Users/x/doc.txt");
    EXPECT_EQ(folderOf(local), "file:///Users/x/");
    EXPECT_EQ(nameOf(local), "doc.txt");
}

TEST(FUrl, PartsTakeTheDefaultPortAndTrimHostAndFile)
{
    const FUrl url("http", " host1 ", " a b.html ");
    EXPECT_EQ(url.getHost(), "host1");
    EXPECT_EQ(url.getFile(), "a b.html");
    EXPECT_EQ(url.getPort(), 80);
    EXPECT_EQ(FUrl("unknown", "host1", "x").getPort(), 0);
}

TEST(FUrl, EscapesAndUnescapesBothWays)
{
    struct Case {
        const char* plain;
        const char* escaped;
    };
    const Case cases[] = {
        { "a b/\xC3\xBC", "a%20b/%c3%bc" },
        { "-._~&+=?/AZaz09", "-._~&+=?/AZaz09" },
        { ":@#%\r\n", "%3a%40%23%25%0d%0a" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.plain);
        EXPECT_EQ(FUrl::escape(test.plain), test.escaped);
        EXPECT_EQ(FUrl::unescape(test.escaped), test.plain);
        String text;
        ASSERT_TRUE(Net::detail::stringOfUtf8(test.plain, text));
        FUrl::escape(text);
        EXPECT_EQ(utf8Of(text), test.escaped);
        ASSERT_TRUE(FUrl::unescape(text));
        EXPECT_EQ(utf8Of(text), test.plain);
    }
}

TEST(FUrl, UnescapingReadsOddDigitsAsZero)
{
    EXPECT_EQ(FUrl::unescape("%4g"), "@");
    EXPECT_EQ(FUrl::unescape("%41%4"), "A@") << "a missing second digit counts as 0";
    EXPECT_EQ(FUrl::unescape("a%4"), "a@");
    EXPECT_EQ(FUrl::unescape("a%"), std::string("a\0", 2));
    EXPECT_EQ(FUrl::unescape("x%g1"), std::string("x\x01"));
}

TEST(FUrl, UnescapingTextRefusesWhatIsNoText)
{
    for (const char* escaped : { "a%00b", "a%", "%ff", "%c3" }) {
        SCOPED_TRACE(escaped);
        String text(escaped);
        EXPECT_FALSE(FUrl::unescape(text));
        EXPECT_EQ(utf8Of(text), escaped);
    }
}

TEST(FUrl, HandlersComeFromTheSchemeRegistry)
{
    const std::pair<const char*, const char*> cases[] = {
        { "http://host1/x", "FUrlHttpHandler" },
        { "https://host1/x", "FUrlHttpsHandler" },
        { "file:///tmp/x", "FUrlFileHandler" },
    };
    for (const auto& [text, handlerClass] : cases) {
        SCOPED_TRACE(text);
        FUrl url(text);
        ASSERT_TRUE(url.findHandler());
        EXPECT_STREQ(url.getHandler()->getClassName(), handlerClass);
        EXPECT_EQ(url.getHandler()->getUrl(), &url);
        EXPECT_EQ(url.asUrl()->findHandler(), url.getHandler());
    }
    FUrl unknown("gopher://host1/x");
    EXPECT_FALSE(unknown.findHandler());
    EXPECT_EQ(unknown.asUrl()->findHandler(), nullptr);
}

TEST(FUrl, CopiesGetAHandlerOfTheirOwnAndAssignmentKeepsOne)
{
    FUrl source("http://host1/x");
    ASSERT_TRUE(source.findHandler());
    const FUrl copy(source);
    ASSERT_NE(copy.getHandler(), nullptr);
    EXPECT_NE(copy.getHandler(), source.getHandler());
    EXPECT_EQ(copy.getHandler()->getUrl(), &copy);
    EXPECT_TRUE(copy.isEqual(&source));

    FUrl target("http://host2/y");
    ASSERT_TRUE(target.findHandler());
    FUrlHandler* kept = target.getHandler();
    target = FUrl("http://host3/z");
    EXPECT_EQ(target.getHandler(), kept);
    EXPECT_EQ(target.getHost(), "host3");
    EXPECT_EQ(folderOf(target), "http://host3:80/");
}

TEST(FUrl, EqualityComparesEveryField)
{
    const FUrl url("http://a:b@host1:81/x");
    EXPECT_TRUE(url.isEqual(FUrl("http://a:b@host1:81/x").clone().get()));
    for (const char* other : { "http://a:c@host1:81/x", "http://z:b@host1:81/x", "http://a:b@HOST1:81/x",
             "http://a:b@host1:82/x", "http://a:b@host1:81/X", "HTTP://a:b@host1:81/x" }) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(url.isEqual(FUrl(other).clone().get()));
    }
    const FPath path(u"http://host1:81/x", FPath::kFile);
    EXPECT_FALSE(url.isEqual(&path));
}

TEST(FUrl, DescendAndAscendWorkOnTheFile)
{
    FUrl url("http", "host1", 0, "a");
    url.descend(u"b c", FPath::kFolder);
    EXPECT_EQ(url.getFile(), "a/b c/");
    EXPECT_EQ(nameOf(url), "b%20c");
    url.descend(u"d", FPath::kFile);
    EXPECT_EQ(url.getFile(), "a/b c/d");
    EXPECT_TRUE(url.isFile());
    EXPECT_TRUE(url.ascend());
    EXPECT_EQ(url.getFile(), "a/b c/");
    EXPECT_TRUE(url.ascend());
    EXPECT_EQ(url.getFile(), "a/");
    EXPECT_TRUE(url.ascend());
    EXPECT_EQ(url.getFile(), "");
    EXPECT_FALSE(url.ascend());
    EXPECT_TRUE(url.isFolder());
}

TEST(FUrl, SetNameEscapesIntoThePathViewOnly)
{
    FUrl url("http://host1/a/b");
    url.setName(u"x y");
    EXPECT_EQ(nameOf(url), "x%20y");
    EXPECT_EQ(url.getFile(), "a/b");
}

TEST(FUrl, UnescapingTextDecodesTheUtf8Form)
{
    const std::pair<const char*, const char*> cases[] = {
        { "/a%20b/c%2Fd", "/a b/c/d" },
        { "caf%C3%A9", "caf\xC3\xA9" },
        { "\xC3\xA9%41",
            "\xC3\xA9"
            "A" },
    };
    for (const auto& [escaped, plain] : cases) {
        SCOPED_TRACE(escaped);
        String text;
        ASSERT_TRUE(Net::detail::stringOfUtf8(escaped, text));
        ASSERT_TRUE(FUrl::unescape(text));
        EXPECT_EQ(utf8Of(text), plain);
    }
}

// The file layer reads URLs through their view: the unescaped path and plain text.
TEST(FUrl, TheFileLayerReadsTheUnescapedTexts)
{
    FUrl member("zpk://web%20app/css/a%2Bb.css");
    IUrlPath* view = member.asUrl();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(utf8Of(view->getProtocol()), "zpk");
    EXPECT_EQ(utf8Of(view->getUrlPath()), "css/a+b.css");
    EXPECT_EQ(utf8Of(view->getPlainText()), "zpk://web app/css/a+b.css");
    String key;
    ASSERT_TRUE(FArchiveManager::getArchiveKey(&member, key));
    EXPECT_EQ(utf8Of(key), "WEB APP");
    const IPtr<FPath> inner = FArchiveManager::getInnerPath(&member);
    ASSERT_TRUE(inner);
    String innerText;
    inner->getFullPath(innerText);
    EXPECT_EQ(utf8Of(innerText), "/css/a+b.css");
    EXPECT_EQ(utf8Of(FUrl("file:///tmp/a%20b.txt").asUrl()->getPlainText()), "file:///tmp/a b.txt");
}

TEST(FUrl, BinaryFormKeepsEverythingButThePassword)
{
    const FUrl url("http://someone:secret@host1:45000/a b");
    FMemoryStream stream;
    {
        FSimpleArchive writer(stream, FArchive::kWriting);
        ASSERT_TRUE(writer.writeObject(&url, false));
    }
    const std::string bytes(reinterpret_cast<const char*>(stream.getData()), std::size_t(stream.getSize()));
    EXPECT_EQ(bytes.find("secret"), std::string::npos);
    EXPECT_NE(bytes.find("someone"), std::string::npos);

    stream.rewind();
    FSimpleArchive reader(stream, FArchive::kReading, { FUrl::kClassName });
    const IPtr<CmObject> read = reader.readObject(FUrl::kClassName, false);
    ASSERT_TRUE(read);
    const auto& back = static_cast<const FUrl&>(*read);
    EXPECT_EQ(back.toText(), "http://host1:45000/a%20b");
    EXPECT_EQ(back.getUser(), "someone");
    EXPECT_EQ(back.getPassword(), "");
}

TEST(FUrl, BinaryFormOfVersionZeroEndsWithTheFile)
{
    // The class as stored before user and password joined it, followed by an unrelated value.
    FMemoryStream stream;
    {
        IBStreamer streamer(&stream);
        ASSERT_TRUE(streamer.writeInt32(FSimpleArchive::kNewClassTag));
        ASSERT_TRUE(streamer.writeSizedString8(FUrl::kClassName));
        ASSERT_TRUE(streamer.writeInt16(0));
        ASSERT_TRUE(writeString(streamer, String("http")) && writeString(streamer, String("host1")));
        ASSERT_TRUE(streamer.writeUInt16(8080));
        ASSERT_TRUE(writeString(streamer, String("a")));
        ASSERT_TRUE(streamer.writeInt32(0x5EED));
    }
    stream.rewind();
    FSimpleArchive reader(stream, FArchive::kReading, { FUrl::kClassName });
    const IPtr<CmObject> read = reader.readObject(FUrl::kClassName, false);
    ASSERT_TRUE(read);
    EXPECT_EQ(static_cast<const FUrl&>(*read).toText(), "http://host1:8080/a");
    EXPECT_EQ(static_cast<const FUrl&>(*read).getUser(), "");
    std::int32_t next = 0;
    ASSERT_TRUE(reader.getStreamer().readInt32(next));
    EXPECT_EQ(next, 0x5EED);
}

TEST(FUrl, AttributeFormLeavesOutThePasswordAndEmptyParts)
{
    const FUrl url("http://someone:secret@host1:45000/a b");
    FAttributes stored;
    ASSERT_TRUE(url.storeAttributes(stored));
    String text;
    std::int64_t port = 0;
    ASSERT_TRUE(stored.getText("Protocol", text));
    EXPECT_EQ(utf8Of(text), "http");
    ASSERT_TRUE(stored.getText("Host", text));
    EXPECT_EQ(utf8Of(text), "host1");
    ASSERT_TRUE(stored.getInt("Port", port));
    EXPECT_EQ(port, 45000);
    ASSERT_TRUE(stored.getText("File", text));
    EXPECT_EQ(utf8Of(text), "a b");
    ASSERT_TRUE(stored.getText("User", text));
    EXPECT_EQ(utf8Of(text), "someone");
    EXPECT_FALSE(stored.getText("Password", text));

    FAttributes bare;
    ASSERT_TRUE(FUrl("duomp://10.0.0.9").storeAttributes(bare));
    EXPECT_FALSE(bare.getText("File", text));
    EXPECT_FALSE(bare.getText("User", text));
    ASSERT_TRUE(bare.getInt("Port", port));
    EXPECT_EQ(port, 6991);

    FUrl back("file:///old");
    ASSERT_TRUE(back.restoreAttributes(stored));
    EXPECT_EQ(back.toText(), "http://host1:45000/a%20b");
    EXPECT_EQ(back.getUser(), "someone");
    EXPECT_EQ(back.getPassword(), "");
    EXPECT_EQ(fullPathOf(back), "http://host1:45000/a%20b");
}

TEST(FUrl, RestoringTakesAStoredPasswordAndRefusesABadPort)
{
    FAttributes attributes;
    EXPECT_TRUE(attributes.setText("Protocol", String("http")));
    EXPECT_TRUE(attributes.setText("Host", String("host2")));
    EXPECT_TRUE(attributes.setInt("Port", 8080, 0));
    EXPECT_TRUE(attributes.setText("Password", String("pw")));
    FUrl url;
    ASSERT_TRUE(url.restoreAttributes(attributes));
    EXPECT_EQ(url.getPassword(), "pw");
    EXPECT_EQ(url.toText(), "http://host2:8080/");

    for (const std::int64_t badPort : { std::int64_t(-1), std::int64_t(65536) }) {
        SCOPED_TRACE(badPort);
        EXPECT_TRUE(attributes.setInt("Port", badPort, 0));
        EXPECT_FALSE(url.restoreAttributes(attributes));
        EXPECT_EQ(url.toText(), "http://host2:8080/") << "a refused set changes nothing";
    }
}

TEST(FUrl, RootIsAnEmptyFileAlsoThroughThePath)
{
    const std::pair<const char*, bool> cases[] = {
        { "http://host1/", true },
        { "http://host1:8080", true },
        { "duomp://10.0.0.9", true },
        { "http://host1/a/", false },
        { "http://host1/a", false },
    };
    for (const auto& [text, root] : cases) {
        SCOPED_TRACE(text);
        const FUrl url(text);
        const FPath& path = url;
        EXPECT_EQ(path.isRoot(), root);
    }
}

} // namespace
