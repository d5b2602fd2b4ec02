/*
 * Runs the native folder iterator over real files, folders, links and a pipe made in the fixture's
 * folder. The names are gathered when the iterator is made, while each entry is looked at again as
 * next() reaches it, so the tests change the folder between those two moments to tell them apart.
 * They also cover names that are not UTF-8, links followed or left alone, clones, and the two
 * other ways to get an iterator: from the native file system, and by class ID through the
 * interface, where open() must come before any listing.
 */
#include "files/filesystem/FNFileIterator.h"

#include "files/filesystem/FNFileSystem.h"
#include "files/filesystem/IFileIterator.h"
#include "files/paths/FFileType.h"

#include "core/base/ClassFactory.h"

#include "core/text/String.h"

#include "tests/files/NativeFolderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using TestSupport::NativeFolderTest;

// Values copied out of an entry, so that a test can check them after the iterator has moved on.
struct Seen {
    std::int16_t kind;
    bool hidden;
    std::string extension;
};

std::string utf8Of(const String& text)
{
    // The conversion changes the string it is called on, so it works on a copy and the caller's
    // text stays as it was. A failed conversion gives an empty name.
    String copy(text);
    return copy.convertTo8Bit(CodePage::UTF8) ? std::string(copy.text8()) : std::string();
}

// Every entry of the iterator by name.
std::map<std::string, Seen> listAll(FFileIterator& iterator)
{
    std::map<std::string, Seen> seen;
    // A null from next() ends the loop. The map is keyed by name, so entries whose names came out
    // equal would count as one.
    while (FPath* entry = iterator.next()) {
        seen[utf8Of(entry->getName())]
            = { entry->getKind(), !entry->isVisible(), utf8Of(entry->peekFileType().getUnixExtension()) };
    }
    return seen;
}

using NativeFileIterator = NativeFolderTest;

// Seven entries are made directly in the root: a.WAV, .hidden, b.dir, x.y, dangling, folder-link
// and pipe. The pipe is neither file, folder nor link and is left out, which gives the expected 6;
// readme lies one level down and does not count.
TEST_F(NativeFileIterator, ListsEntriesWithKindHiddenFlagAndExtensionButNeverDotEntries)
{
    std::ofstream(at("a.WAV")) << "x";
    std::ofstream(at(".hidden")) << "x";
    fs::create_directory(at("b.dir"));
    fs::create_directory(at("x.y"));
    std::ofstream(at("x.y/readme")) << "x";
    // The target does not exist, so this entry can be listed only if the link itself is examined
    // and not what it points to.
    fs::create_symlink(at("nowhere"), at("dangling"));
    fs::create_symlink(at("b.dir"), at("folder-link"));
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);

    FNPath folder = pathTo("", FPath::kFolder);
    folder.setPosixPath(root.c_str());
    FNFileIterator iterator(&folder, false, false);
    const auto seen = listAll(iterator);

    EXPECT_EQ(seen.size(), 6u) << "no '.', '..' and no pipe";
    EXPECT_EQ(seen.count("."), 0u);
    EXPECT_EQ(seen.count(".."), 0u);
    EXPECT_EQ(seen.count("pipe"), 0u);
    EXPECT_EQ(seen.at("a.WAV").kind, FPath::kFile);
    EXPECT_EQ(seen.at("a.WAV").extension, "wav");
    EXPECT_FALSE(seen.at("a.WAV").hidden);
    EXPECT_TRUE(seen.at(".hidden").hidden);
    EXPECT_EQ(seen.at("b.dir").kind, FPath::kFolder);
    EXPECT_NE(seen.at("b.dir").extension, "dir") << "folders take no extension from their name";
    EXPECT_EQ(seen.at("dangling").kind, FPath::kLink);
    EXPECT_EQ(seen.at("folder-link").kind, FPath::kLink);

    // The folder's name has a dot and the file's has none. An extension searched for in the whole
    // path would start at the folder's dot and take in text that is not the file's.
    FNPath inner = pathTo("x.y", FPath::kFolder);
    FNFileIterator innerIterator(&inner, false, false);
    const auto innerSeen = listAll(innerIterator);
    ASSERT_EQ(innerSeen.count("readme"), 1u);
    EXPECT_NE(innerSeen.at("readme").extension, "y") << "the folder's dot is not the file's";
}

TEST_F(NativeFileIterator, NamesThatAreNotUtf8AreSetAsideForTheCallerNotLost)
{
    std::ofstream(at("plain.txt")) << "x";
    // The byte E9 followed by a dot is not valid UTF-8, so this name cannot become a proper text
    // name, though the file system accepts it.
    std::ofstream(at("caf\xE9.txt")) << "latin-1";
    std::ofstream(at("\xFF\x01\\.bin")) << "bytes";
    FNPath folder = pathTo("", FPath::kFolder);
    folder.setPosixPath(root.c_str());
    FNFileIterator iterator(&folder, false, false);
    const auto seen = listAll(iterator);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.count("plain.txt"), 1u);
    std::vector<std::string> unnamed = iterator.getUnnamedItems();
    // A folder is read in no fixed order, so the names are sorted first. std::string compares
    // bytes as unsigned, which puts 'c' (63) before FF.
    std::sort(unnamed.begin(), unnamed.end());
    EXPECT_EQ(unnamed, (std::vector<std::string> { "caf\xE9.txt", "\xFF\x01\\.bin" }));
    IPtr<CmObject> copy = iterator.clone();
    EXPECT_EQ(static_cast<FNFileIterator*>(copy.get())->getUnnamedItems().size(), 2u);

    // The escaped text tells every name apart and shows no byte as it is.
    EXPECT_EQ(FNFileIterator::escapedName("caf\xE9.txt"), "caf\\xE9.txt");
    // A backslash already in the name is doubled. Without that, a name holding the four characters
    // \xE9 would escape to the same text as one holding the single byte E9.
    EXPECT_EQ(FNFileIterator::escapedName("a\\xE9"), "a\\\\xE9");
    EXPECT_EQ(FNFileIterator::escapedName("\x1B[2J\n"), "\\x1B[2J\\x0A");
}

TEST_F(NativeFileIterator, EndStaysNullAndRewindRepeatsTheListingWithoutReadingTheFolderAgain)
{
    std::ofstream(at("one")) << "x";
    FNPath folder = pathTo("", FPath::kFolder);
    folder.setPosixPath(root.c_str());
    FNFileIterator iterator(&folder, false, true);
    ASSERT_NE(iterator.next(), nullptr);
    // The second call past the end shows that the iterator stays at its end and does not start
    // over.
    EXPECT_EQ(iterator.next(), nullptr);
    EXPECT_EQ(iterator.next(), nullptr);

    std::ofstream(at("two")) << "x";
    iterator.rewind();
    EXPECT_EQ(listAll(iterator).size(), 1u) << "listed once, when made";

    FNFileIterator fresh(&folder, false, true);
    EXPECT_EQ(listAll(fresh).size(), 2u);
}

TEST_F(NativeFileIterator, EntriesThatVanishAreSkippedAndAnUnlistableFolderHasNone)
{
    std::ofstream(at("gone")) << "x";
    std::ofstream(at("kept")) << "x";
    FNPath folder = pathTo("", FPath::kFolder);
    folder.setPosixPath(root.c_str());
    FNFileIterator iterator(&folder, false, true);
    // Removed after the iterator took its list but before next() reached it, so the stale name has
    // to be passed over without ending the listing.
    fs::remove(at("gone"));
    const auto seen = listAll(iterator);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.count("kept"), 1u);

    FNPath missing = pathTo("missing", FPath::kFolder);
    FNFileIterator empty(&missing, false, false);
    EXPECT_EQ(empty.next(), nullptr);
    FNFileIterator none(nullptr, false, false);
    EXPECT_EQ(none.current(), nullptr);
}

// With the second constructor argument true, a link is answered as the path and kind of its
// target, and isThroughLink() is the only sign left that a link was involved.
TEST_F(NativeFileIterator, ResolvedLinksAnswerTheirTargetAndSayTheyCameThroughALink)
{
    fs::create_directory(at("target"));
    fs::create_symlink(at("target"), at("alias"));
    FNPath folder = pathTo("", FPath::kFolder);
    folder.setPosixPath(root.c_str());

    FNFileIterator resolving(&folder, true, false);
    bool sawTarget = false;
    while (FPath* entry = resolving.next()) {
        // The folder "target" is also listed in its own right; only the entry that came through
        // "alias" is checked.
        if (!resolving.isThroughLink())
            continue;
        sawTarget = true;
        // The canonical form is compared because the fixture's folder may itself be reached
        // through a link.
        EXPECT_EQ(static_cast<FNPath*>(entry)->getPosixText(), fs::canonical(at("target")).string());
        EXPECT_EQ(entry->getKind(), FPath::kFolder);
    }
    // Without this check the test would pass even if no entry had come through a link.
    EXPECT_TRUE(sawTarget);

    FNFileIterator plain(&folder, false, false);
    EXPECT_EQ(listAll(plain).at("alias").kind, FPath::kLink);
}

// Of two entries the original takes one before it is cloned. The clone starts at that position, so
// it has one left and then ends, and the original must still have its own second entry.
TEST_F(NativeFileIterator, ACloneKeepsItsPositionAndListingApart)
{
    std::ofstream(at("a")) << "x";
    std::ofstream(at("b")) << "x";
    FNPath folder = pathTo("", FPath::kFolder);
    folder.setPosixPath(root.c_str());
    FNFileIterator iterator(&folder, false, true);
    ASSERT_NE(iterator.next(), nullptr);
    IPtr<CmObject> copy = iterator.clone();
    auto& cloned = static_cast<FNFileIterator&>(*copy);
    EXPECT_NE(cloned.next(), nullptr);
    EXPECT_EQ(cloned.next(), nullptr);
    EXPECT_NE(iterator.next(), nullptr) << "the original did not move";
}

TEST_F(NativeFileIterator, TheNativeFileSystemMakesIteratorsForNativePathsOnly)
{
    std::ofstream(at("a")) << "x";
    FNPath folder = pathTo("", FPath::kFolder);
    folder.setPosixPath(root.c_str());
    IPtr<FFileIterator> iterator = fileSystem.createIterator(&folder, false);
    ASSERT_TRUE(iterator);
    EXPECT_TRUE(iterator->isTypeOf("FNFileIterator"));
    EXPECT_NE(iterator->next(), nullptr);
    EXPECT_FALSE(fileSystem.createIterator(nullptr, false));
    FPath portable(u"/x/", FPath::kFolder);
    EXPECT_FALSE(fileSystem.createIterator(&portable, false));
}

TEST_F(NativeFileIterator, ComponentsIterateThroughTheInterfaceMadeByItsID)
{
    std::ofstream(at("only")) << "x";
    // Made first: the iterator holds the folder until it goes.
    FNPath folder = pathTo("", FPath::kFolder);
    folder.setPosixPath(root.c_str());
    const IPtr<FUnknown> created = ClassFactory::instance(true)->createByClassId(IFileIterator::iid);
    const IPtr<IFileIterator> iterator = queryAs<IFileIterator>(created.get());
    ASSERT_TRUE(iterator);
    // Before open() there is nothing to list: next() gives null and rewind() reports that the
    // iterator is not initialized.
    EXPECT_EQ(iterator->next(), nullptr);
    EXPECT_EQ(iterator->rewind(), kNotInitialized);

    FNFileSystem& system = fileSystem;
    // The file system is a valid object but not a path, so open() must check what it is given and
    // not merely test for null.
    EXPECT_EQ(iterator->open(static_cast<FObject*>(&system), false), kInvalidArgument) << "not a path";
    ASSERT_EQ(iterator->open(folder.asPath2(), false), kResultOk);
    IPath2* entry = iterator->next();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(FNPath(entry).getPosixText(), at("only"));
    EXPECT_EQ(iterator->next(), nullptr);
    EXPECT_EQ(iterator->rewind(), kResultOk);
    EXPECT_NE(iterator->next(), nullptr);
}

} // namespace
