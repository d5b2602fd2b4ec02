/*
 * Table-driven checks of the static functions that take archive URLs apart: scheme, mount key, vfs
 * archive path, volume name and inner path, and the tests for archive URLs, roots and browsable
 * paths. Nothing is mounted, so the answers come from the text alone. Functions that fill an
 * out-string and return a bool are turned into optional strings, so one table can hold both
 * results and refusals. A small URL class covers paths whose full text is escaped.
 */
#include "files/archives/FArchiveManager.h"
#include "files/paths/FPath.h"
#include "files/paths/IUrlPath.h"

#include "tests/files/FakeArchiveFileSystem.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using TestSupport::utf8Of;

// The conversion changes a string in place, so it works on a copy and leaves the caller's text as
// it was.
std::string utf8(const String& text)
{
    String copy(text);
    static_cast<void>(copy.convertTo8Bit(CodePage::UTF8));
    return copy.text8();
}

// The answer of a text operation: the out-text, or nothing on failure.
using TextOperation = bool (*)(const String&, String&);
std::optional<std::string> answer(TextOperation operation, const char16_t* text)
{
    String out;
    // The condition runs the operation before the chosen branch reads the out-string, so the text
    // is filled in by then. On failure the out-string is ignored.
    return operation(String(text), out) ? std::optional(utf8(out)) : std::nullopt;
}

struct TextCase {
    const char16_t* text;
    std::optional<std::string> expected;
};

TEST(FArchiveManagerUrl, SchemeOfText)
{
    // A scheme may have up to 12 characters: "abcdefghijkl" has 12 and passes, one letter more is
    // refused. An empty scheme is refused too.
    const TextCase cases[] = {
        { u"zpk://webapp/x", "zpk" },
        { u"tonecradle://a", "tonecradle" },
        { u"abcdefghijkl://key", "abcdefghijkl" },
        { u"abcdefghijklm://key", std::nullopt },
        { u"://key", std::nullopt },
        { u"no scheme", std::nullopt },
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(answer(&FArchiveManager::getSchemeOfText, c.text), c.expected) << utf8(String(c.text));
}

TEST(FArchiveManagerUrl, MountKeyOfText)
{
    const TextCase cases[] = {
        { u"zpk://webapp/css/", "WEBAPP" },
        { u"zpk://WebApp", "WEBAPP" },
        { u"archive://k", "K" },
        { u"zpk://", std::nullopt },
        { u"zpk:///x", std::nullopt },
        { u"abcdefghijklm://key/", std::nullopt },
        { u"a/b://key/", std::nullopt },
        { u"zpk:/webapp", std::nullopt },
        { u"vfs:///Users/x/a.zip//docs/", "/Users/x/a.zip" },
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(answer(&FArchiveManager::getMountKey, c.text), c.expected) << utf8(String(c.text));
}

TEST(FArchiveManagerUrl, VfsArchivePath)
{
    const TextCase cases[] = {
        { u"vfs:///Users/x/a.zip//docs/readme.txt", "/Users/x/a.zip" },
        { u"vfs:////server/a.zip//b", "//server/a.zip" },
        { u"vfs:///a.zip//b.zip//c.txt", "vfs:///a.zip//b.zip" },
        { u"vfs:///a.zip//b.zip//c.zip//d.txt", "vfs:///a.zip//b.zip//c.zip" },
        { u"vfs:///only.zip", "/only.zip" },
        { u"vfs://", std::nullopt },
        { u"vfs:/x//y", std::nullopt },
        { u"xfs:///a.zip//b", std::nullopt },
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(answer(&FArchiveManager::getVfsArchivePath, c.text), c.expected) << utf8(String(c.text));
}

// One path and the three answers expected for it; an empty optional means that the function
// refuses the path.
struct PathCase {
    const char16_t* name;
    const char16_t* folder;
    std::optional<std::string> key;
    std::optional<std::string> volume;
    std::optional<std::string> inner;
};

TEST(FArchiveManagerUrl, KeysVolumesAndInnerPathsOfPaths)
{
    const PathCase cases[] = {
        { u"site.css", u"zpk://webapp/css/", "WEBAPP", "zpk://WEBAPP", "/css/site.css" },
        { u"zpk://webapp", u"", "WEBAPP", "zpk://WEBAPP", "/" },
        { u"webapp", u"zpk://", std::nullopt, std::nullopt, std::nullopt },
        { u"readme.txt", u"vfs:///Users/x/a.zip//docs/", "/Users/x/a.zip", "vfs:///Users/x/a.zip",
            "vfs:///Users/x/a.zip//docs/readme.txt" },
        { u"b", u"vfs:////server/a.zip//", "//server/a.zip", "vfs:////server/a.zip", "vfs:////server/a.zip//b" },
        { u"c.txt", u"vfs:///a.zip//b.zip//", "vfs:///a.zip//b.zip", "vfs://vfs:///a.zip//b.zip",
            "vfs:///a.zip//b.zip//c.txt" },
        { u"x.txt", u"/Users/x/", std::nullopt, std::nullopt, std::nullopt },
    };
    for (const PathCase& c : cases) {
        FPath path(c.name, c.folder, FPath::kFile);
        String key;
        String volume;
        IPtr<FPath> inner = FArchiveManager::getInnerPath(&path);
        SCOPED_TRACE(utf8Of(path));
        EXPECT_EQ(FArchiveManager::getArchiveKey(&path, key) ? std::optional(utf8(key)) : std::nullopt, c.key);
        EXPECT_EQ(FArchiveManager::getVolumeName(&path, volume) ? std::optional(utf8(volume)) : std::nullopt, c.volume);
        EXPECT_EQ(inner ? std::optional(utf8Of(*inner)) : std::nullopt, c.inner);
    }
}

TEST(FArchiveManagerUrl, InnerPathKeepsTheKind)
{
    // The inner text "/css" has no closing slash, so only the path's kind still says that it is a
    // folder.
    FPath folder(u"css", u"zpk://webapp/", FPath::kFolder);
    IPtr<FPath> inner = FArchiveManager::getInnerPath(&folder);
    ASSERT_TRUE(inner);
    EXPECT_TRUE(inner->isFolder());
    EXPECT_EQ(utf8Of(*inner), "/css");
}

// A URL object as the network layer makes them: its full text is the escaped URL, its plain text
// the decoded one.
class TestUrl : public FPath, public IUrlPath {
public:
    TestUrl(const char16_t* text, const char16_t* plain)
        : FPath(text, FPath::kFile)
        , m_protocol(u"zpk")
        , m_plain(plain)
    { }
    // Code that holds a plain FPath reaches the decoded text through this call, without a cast.
    IUrlPath* asUrl() override { return this; }
    const String& getProtocol() const override { return m_protocol; }
    const String& getUrlPath() const override { return m_protocol; }
    String getPlainText() const override { return m_plain; }
    IUrlHandler* findHandler() override { return nullptr; }

private:
    // Stored as a member because its getter returns a reference.
    String m_protocol;
    String m_plain;
};

TEST(FArchiveManagerUrl, UrlObjectsAreReadByTheirPlainText)
{
    // The escaped text would give the key "WEB%20APP"; the decoded one gives "WEB APP". In the
    // second URL "%2B" must arrive as a plus sign in the inner path.
    TestUrl root(u"zpk://web%20app", u"zpk://web app");
    TestUrl member(u"zpk://web%20app/css/a%2Bb.css", u"zpk://web app/css/a+b.css");
    String key;
    ASSERT_TRUE(FArchiveManager::getArchiveKey(&root, key));
    EXPECT_EQ(utf8(key), "WEB APP");
    IPtr<FPath> rootInner = FArchiveManager::getInnerPath(&root);
    IPtr<FPath> memberInner = FArchiveManager::getInnerPath(&member);
    ASSERT_TRUE(rootInner && memberInner);
    EXPECT_EQ(utf8Of(*rootInner), "/");
    EXPECT_EQ(utf8Of(*memberInner), "/css/a+b.css");
}

TEST(FArchiveManagerUrl, ArchiveUrlsNeedAKnownSchemeInItsCase)
{
    // The scheme must match in its exact case, unlike the key, so "ZPK" fails. Having the form of
    // a URL is not enough either, as "http" shows.
    const std::pair<const char16_t*, bool> cases[] = {
        { u"zpk://app/", true },
        { u"pxasound://x/", true },
        { u"tonecradle://x/", true },
        { u"archive://x/", true },
        { u"vfs:///a.zip//", true },
        { u"ZPK://app/", false },
        { u"http://host/", false },
        { u"/Users/x/", false },
    };
    for (const auto& [folder, expected] : cases) {
        FPath path(u"f.txt", folder, FPath::kFile);
        EXPECT_EQ(FArchiveManager::isArchiveUrl(&path), expected) << utf8(String(folder));
    }
    // Only the folder part is looked at here, so a full URL held in the name does not count,
    // although the key functions accept one there.
    FPath nameOnly(u"zpk://app/f.txt", u"", FPath::kFile);
    EXPECT_FALSE(FArchiveManager::isArchiveUrl(&nameOnly));
    EXPECT_FALSE(FArchiveManager::isArchiveUrl(nullptr));
}

TEST(FArchiveManagerUrl, ArchiveRootsAndBrowsableUrls)
{
    // A root has a key and at most one closing slash after it; without a key there is no root.
    EXPECT_TRUE(FArchiveManager::isArchiveRoot(String(u"zpk://app")));
    EXPECT_TRUE(FArchiveManager::isArchiveRoot(String(u"zpk://app/")));
    EXPECT_FALSE(FArchiveManager::isArchiveRoot(String(u"zpk://app/x")));
    EXPECT_FALSE(FArchiveManager::isArchiveRoot(String(u"zpk://")));

    // Only the endings "aaf" and "mxf" inside a vfs archive are refused. The ending is compared
    // with case, so "MXF" passes, and the same "clip.aaf" under zpk is browsable.
    const std::pair<FPath, bool> cases[] = {
        { FPath(u"clip.aaf", u"vfs:///a.zip//", FPath::kFile), false },
        { FPath(u"clip.mxf", u"vfs:///a.zip//", FPath::kFile), false },
        { FPath(u"clip.MXF", u"vfs:///a.zip//", FPath::kFile), true },
        { FPath(u"clip.txt", u"vfs:///a.zip//", FPath::kFile), true },
        { FPath(u"clip.aaf", u"zpk://app/", FPath::kFile), true },
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(FArchiveManager::isBrowsableUrl(const_cast<FPath*>(&path)), expected) << utf8Of(path);
    // Null counts as browsable, whereas the archive URL test answers false for it.
    EXPECT_TRUE(FArchiveManager::isBrowsableUrl(nullptr));
}

} // namespace
