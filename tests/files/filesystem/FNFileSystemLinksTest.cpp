/*
 * Exercises the symbolic-link side of the native file system against real files in a test folder.
 * Each fixture-based test first builds files and links with the standard library or ::symlink,
 * then asks fileSystem about them through FNPath objects. Resolving rewrites the path object it is
 * given, so the tests compare its text and kind before and after the call. CurrentFolderScope
 * changes state of the whole process, which is why it restores the earlier folder when it goes out
 * of scope.
 */
#include "files/filesystem/FNFileSystem.h"

#include "files/paths/FNPath.h"
#include "tests/files/NativeFolderFixture.h"

#include "core/text/String.h"
#include "platform/NativeFiles.h"
#include "platform/SymbolicLinks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using Links = TestSupport::NativeFolderTest;

// Runs in another current folder and goes back to the one before.
class CurrentFolderScope {
public:
    // The earlier folder is saved before the body changes it. If the change throws, the object was
    // not constructed, its destructor does not run and the current folder stays as it was.
    explicit CurrentFolderScope(const std::filesystem::path& folder)
        : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~CurrentFolderScope() { std::filesystem::current_path(m_previous); }
    CurrentFolderScope(const CurrentFolderScope&) = delete;
    CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

private:
    std::filesystem::path m_previous;
};

std::string resolved(const std::string& path)
{
    return Platform::resolvedPath(path.c_str());
}

TEST_F(Links, ARelativeLinkResolvesFromItsOwnFolderWhateverTheCurrentFolder)
{
    std::filesystem::create_directories(at("sub"));
    std::filesystem::create_directories(at("elsewhere/sub"));
    std::ofstream(at("t")) << "target";
    std::ofstream(at("elsewhere/t")) << "decoy";
    std::filesystem::create_symlink("../t", at("sub/l"));
    // From here "../t" read against the current folder would give elsewhere/t, the decoy. Read
    // against the link's own folder sub it gives t.
    const CurrentFolderScope inElsewhere(at("elsewhere/sub"));

    FNPath link = pathTo("sub/l");
    EXPECT_TRUE(fileSystem.resolveAlias(&link));
    EXPECT_EQ(link.getPosixText(), resolved(at("t")));
    EXPECT_TRUE(link.isFile());
}

TEST_F(Links, ALinkToAFolderResolvesToAFolderPath)
{
    std::filesystem::create_directories(at("data/inner"));
    std::filesystem::create_symlink(at("data"), at("shortcut"));
    // The path starts out as a file path, so the folder kind checked below has to come from
    // resolving.
    FNPath link = pathTo("shortcut");
    EXPECT_TRUE(fileSystem.resolveAlias(&link));
    EXPECT_EQ(link.getPosixText(), at("data"));
    EXPECT_TRUE(link.isFolder());
}

TEST_F(Links, WhatCannotBeResolvedAnswersFalseAndChangesNothing)
{
    std::ofstream(at("plain.txt")) << "x";
    std::filesystem::create_symlink("no-such-target", at("dangling"));
    std::filesystem::create_symlink(at("gone/away"), at("dangling-absolute"));
    // Two broken links, a file that is no link and an absent name fail alike, keeping both text
    // and file kind.
    for (const char* name : { "dangling", "dangling-absolute", "plain.txt", "missing" }) {
        FNPath path = pathTo(name);
        const std::string before = path.getPosixText();
        EXPECT_FALSE(fileSystem.resolveAlias(&path)) << name;
        EXPECT_EQ(path.getPosixText(), before) << name;
        EXPECT_TRUE(path.isFile()) << name;
    }
    FPath portable(u"dangling", u"/", FPath::kFile);
    EXPECT_FALSE(fileSystem.resolveAlias(&portable)) << "only native paths";
    EXPECT_FALSE(fileSystem.resolveAlias(nullptr));
}

TEST_F(Links, MakesReadsAndTellsLinks)
{
    std::ofstream(at("target.txt")) << "x";
    FNPath target = pathTo("target.txt");
    FNPath link = pathTo("link");
    ASSERT_TRUE(fileSystem.createSymbolicLink(&target, &link));
    EXPECT_FALSE(fileSystem.createSymbolicLink(&target, &link)) << "the name is taken";
    // Two calls but one notice: the refused second call posts nothing.
    ASSERT_EQ(messenger.notices.size(), 1u);
    EXPECT_EQ(messenger.notices[0].kind, FileSystemChange::Kind::Created);
    EXPECT_EQ(messenger.notices[0].path, at("link"));

    EXPECT_TRUE(fileSystem.isSymbolicLink(&link));
    EXPECT_FALSE(fileSystem.isSymbolicLink(&target));
    String text;
    ASSERT_TRUE(fileSystem.readSymbolicLink(&link, text));
    // The link stores the target's full path, so its text can be compared with at() directly.
    EXPECT_EQ(FNPath(text.text16(), FPath::kFile).getPosixText(), at("target.txt"));
    EXPECT_FALSE(fileSystem.readSymbolicLink(&target, text));

    FNPath missing = pathTo("missing");
    // Both paths have to exist; an absent one in either position gives false.
    EXPECT_TRUE(fileSystem.canCreateAlias(&link, &target));
    EXPECT_FALSE(fileSystem.canCreateAlias(&missing, &target));
    EXPECT_FALSE(fileSystem.canCreateAlias(&target, &missing));
}

TEST_F(Links, ALinkTextLongerThanTheLimitIsNotRead)
{
    // Tests both sides of the limit: one byte over is refused, exactly the limit is read whole.
    // The targets need not exist, because ::symlink stores the text unchecked.
    const std::string longText(Platform::kMaxLinkTextBytes + 1, 'a');
    ASSERT_EQ(::symlink(longText.c_str(), at("long").c_str()), 0);
    std::string exact(Platform::kMaxLinkTextBytes, 'b');
    ASSERT_EQ(::symlink(exact.c_str(), at("exact").c_str()), 0);
    FNPath tooLong = pathTo("long");
    FNPath fits = pathTo("exact");
    String text;
    EXPECT_FALSE(fileSystem.readSymbolicLink(&tooLong, text));
    EXPECT_TRUE(fileSystem.readSymbolicLink(&fits, text));
    EXPECT_EQ(text.length(), std::int32_t(Platform::kMaxLinkTextBytes));
}

TEST_F(Links, DocumentsAndRevealingAreNotAvailable)
{
    // The document exists, so the refusals below are not due to a missing file.
    std::ofstream(at("doc.txt")) << "x";
    FNPath document = pathTo("doc.txt");
    EXPECT_FALSE(fileSystem.openDocument(nullptr, &document));
    EXPECT_FALSE(fileSystem.openDocument(u"/usr/bin/true", &document));
    EXPECT_FALSE(fileSystem.revealInFinder(&document));
}

} // namespace
