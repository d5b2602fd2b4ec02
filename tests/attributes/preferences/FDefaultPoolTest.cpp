/*
 * Tests pools of named default groups: FDefaultPool in memory, FGlobalDefaultPool on disk, and
 * FPlugDefaults with a file whose name the caller gives. A global pool is loaded, told loadDone,
 * changed and then saved; a save before the load answers false. It keeps its groups in the one
 * file Defaults.xml or, after setUseFolder(true), in a file per group inside the folder Defaults.
 * Most disk tests read back through a second pool, so that the values come from disk and not from
 * the memory of the first.
 */
#include "attributes/preferences/FDefaultPool.h"
#include "attributes/preferences/FGlobalDefaultPool.h"
#include "attributes/preferences/FPlugDefaults.h"
#include "core/base/ClassFactory.h"
#include "files/paths/FNPath.h"
#include "objects/CmString.h"

#include "tests/attributes/PreferencesFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The exact bytes of a pool with the single group "g" and its value k = 1. Lines end in a carriage
// return alone, the last one too. The global pool and the plug defaults are both compared with
// this text.
constexpr const char* kPoolOfGK = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r"
                                  "<Defaults>\r"
                                  "   <list name=\"Entries\" type=\"list\">\r"
                                  "      <item>\r"
                                  "         <string name=\"Group\" value=\"g\"/>\r"
                                  "         <member name=\"Values\">\r"
                                  "            <int name=\"k\" value=\"1\"/>\r"
                                  "         </member>\r"
                                  "      </item>\r"
                                  "   </list>\r"
                                  "</Defaults>\r";

std::string fileNameOf(const char* group)
{
    // The text is made 8-bit before text8 is read, and the returned std::string is a copy that
    // outlives the local String.
    String name = FGlobalDefaultPool::groupFileName(group);
    static_cast<void>(name.convertTo8Bit());
    return name.text8();
}

TEST(FDefaultPool, AnswersThroughThePoolInterface)
{
    auto pool = makeObject<FDefaultPool>();
    IDefaultPool3* view = pool.get();
    std::int32_t number = 42;
    EXPECT_FALSE(view->getInt("missing", "k", &number));
    EXPECT_EQ(number, 42) << "the out-value is left alone";
    // With false as its last argument getGroup does not make a group, so a result here proves that
    // the failed getInt did.
    ASSERT_NE(pool->getGroup("missing", 0, false), nullptr) << "a read makes the group";

    EXPECT_TRUE(view->setInt("G", "k", 1));
    EXPECT_TRUE(view->setInt("g", "k", 2));
    ASSERT_TRUE(view->getInt("G", "k", &number));
    EXPECT_EQ(number, 1) << "names differing in case are two groups";
    // The pool looks names up by exact case, while isEqual ignores case. "G" and "g" are therefore
    // separate groups with values 1 and 2, and still compare as equal.
    EXPECT_TRUE(pool->getGroup("G", 0, false)->isEqual(pool->getGroup("g", 0, false)));

    EXPECT_TRUE(view->setFloat("g", "f", 0.5));
    double real = 0;
    ASSERT_TRUE(view->getFloat("g", "f", &real));
    EXPECT_EQ(real, 0.5);
    EXPECT_TRUE(view->setString("g", "s", "text"));
    EXPECT_STREQ(view->getString("g", "s"), "text");
    EXPECT_TRUE(view->setWideStringAlt("g", "w", u"wide"));
    EXPECT_EQ(std::u16string(view->getWideString("g", "w")), u"wide");

    auto object = makeObject<CmString>("held");
    // take gives up the pointer held by object, so the address is kept here for the comparison
    // below.
    CmObject* raw = object.get();
    EXPECT_TRUE(view->setObject("g", "o", static_cast<FObject*>(object.take())));
    EXPECT_EQ(view->getObject("g", "o"), static_cast<FUnknown*>(static_cast<FObject*>(raw)));
    // Setting null is accepted and leaves the key without an object.
    EXPECT_TRUE(view->setObject("g", "o", nullptr));
    EXPECT_EQ(view->getObject("g", "o"), nullptr);

    for (const char* bad : { static_cast<const char*>(nullptr), "" }) {
        EXPECT_FALSE(view->setInt(bad, "k", 1));
        EXPECT_EQ(view->getString(bad, "s"), nullptr);
    }
    pool->close();
    // A closed pool refuses writes, and getGroup gives null even when it is asked to make the
    // group.
    EXPECT_FALSE(view->setInt("g", "k", 1));
    EXPECT_EQ(pool->getGroup("g", 0, true), nullptr);
}

TEST(FDefaultPool, AnotherVersionDropsTheValuesAndRemovedGroupsStayGone)
{
    auto pool = makeObject<FDefaultPool>();
    pool->getGroup("v", 1, true)->setInt("k", 5);
    // Asking for version 2 of a group held as version 1 gives a group of version 2 without the old
    // values, so k = 5 is lost. Callers use the version to get rid of values in an outdated form.
    FDefaults* second = pool->getGroup("v", 2, true);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getVersion(), 2);
    EXPECT_FALSE(second->hasValue("k"));

    pool->removeGroup("v");
    // Removing a group that is already gone does no harm and keeps the mark that isRemoved
    // reports.
    pool->removeGroup("v");
    EXPECT_TRUE(pool->isRemoved("v"));
    EXPECT_EQ(pool->getGroup("v", 2, false), nullptr);
    ASSERT_NE(pool->getGroup("v", 2, true), nullptr);
    EXPECT_FALSE(pool->isRemoved("v")) << "making it anew forgets the removal";
}

TEST(FDefaultPool, StoresOnlyGroupsWithValuesAndRestoresTheLaterOfTwo)
{
    auto pool = makeObject<FDefaultPool>();
    static_cast<void>(pool->getGroup("empty", 0, true));
    auto set = makeObject<FAttributes>();
    ASSERT_TRUE(pool->storeAttributes(*set));
    EXPECT_EQ(set->countAttributes(), 0);

    // Both states carry the group name "same" and land in the list "Entries" in the order 1, 2.
    // Restoring goes by that order, so k ends up as 2.
    for (std::int64_t value : { 1, 2 }) {
        FDefaults group("same", 0);
        group.setInt64("k", value);
        ASSERT_TRUE(set->appendObjectState("Entries", group, false));
    }
    auto restored = makeObject<FDefaultPool>();
    ASSERT_TRUE(restored->restoreAttributes(*set));
    std::int64_t value = 0;
    ASSERT_TRUE(restored->getInt64("same", "k", &value));
    EXPECT_EQ(value, 2);
}

class GlobalPoolFiles : public PreferencesFolder { };

TEST_F(GlobalPoolFiles, OneFileHoldsTheWholePoolByteForByte)
{
    FGlobalDefaultPool pool;
    EXPECT_FALSE(pool.save(false)) << "not loaded";
    EXPECT_EQ(namesIn(folder()), "");
    EXPECT_FALSE(pool.load()) << "no file yet";
    // load has answered false because there is no file, yet the pool counts as loaded from here
    // on. Without these two calls the save below would be refused like the first one.
    pool.loadDone();
    // The expected text holds the group "g" and nothing else, so the pool's own group has to go
    // before saving.
    pool.removeGroup(FGlobalDefaultPool::kOwnGroup);
    ASSERT_TRUE(pool.setInt("g", "k", 1));
    ASSERT_TRUE(pool.save(false));
    EXPECT_EQ(contentOf(folder() / "Defaults.xml"), kPoolOfGK);

    FGlobalDefaultPool reader;
    ASSERT_TRUE(reader.load());
    std::int32_t value = 0;
    EXPECT_TRUE(reader.getInt("g", "k", &value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(reader.isExtractionPending());
}

TEST_F(GlobalPoolFiles, APoolFileCutAnywhereDoesNotLoad)
{
    {
        FGlobalDefaultPool pool;
        EXPECT_FALSE(pool.load());
        pool.loadDone();
        // Two groups are needed to notice a partial load: "f" could be complete in a cut file
        // while "g" is missing.
        ASSERT_TRUE(pool.setInt("f", "k", 1));
        ASSERT_TRUE(pool.setInt("g", "k", 2));
        ASSERT_TRUE(pool.save(false));
    }
    const std::string whole = contentOf(folder() / "Defaults.xml");
    // The position just behind the closing root tag. A cut at or after it loses no more than the
    // final line end and still loads, while a shorter one must fail as a whole.
    const std::size_t rootEnd = whole.rfind("</Defaults>") + std::strlen("</Defaults>");
    ASSERT_NE(whole.find("\"g\""), std::string::npos);
    for (std::size_t length = 0; length < whole.size(); ++length) {
        const std::string cut = whole.substr(0, length);
        write(folder() / "Defaults.xml", cut);
        FGlobalDefaultPool pool;
        const bool loaded = pool.load();
        EXPECT_EQ(loaded, length >= rootEnd) << "cut at byte " << length;
        std::int32_t value = 0;
        // Nothing of a file that did not load is taken: no group comes in part.
        if (!loaded) {
            EXPECT_FALSE(pool.getInt("f", "k", &value)) << length;
            EXPECT_FALSE(pool.getInt("g", "k", &value)) << length;
        } else {
            EXPECT_TRUE(pool.getInt("g", "k", &value) && value == 2) << length;
        }
        EXPECT_EQ(contentOf(folder() / "Defaults.xml"), cut) << "loading leaves the file alone";
    }
}

TEST_F(GlobalPoolFiles, FolderLayoutNamesGroupFilesByDigest)
{
    // The file name is the MD5 digest of the group name in upper-case hexadecimal. Group names may
    // contain characters such as a backslash that a file name can't carry everywhere, and the
    // digest avoids them.
    EXPECT_EQ(fileNameOf("abc"), "900150983CD24FB0D6963F7D28E17F72.xml");
    FGlobalDefaultPool pool;
    pool.setUseFolder(true);
    static_cast<void>(pool.load());
    pool.loadDone();
    ASSERT_TRUE(pool.setInt("abc", "k", 1));
    static_cast<void>(pool.getGroup("no values", 0, true));
    ASSERT_TRUE(pool.save(false));
    EXPECT_EQ(namesIn(folder() / "Defaults"), "900150983CD24FB0D6963F7D28E17F72.xml")
        << "groups without values stay out";

    FGlobalDefaultPool reader;
    reader.setUseFolder(true);
    EXPECT_TRUE(reader.load());
    std::int32_t value = 0;
    // In the folder layout load does not have to read each group, since a group's file is read
    // when a value of it is first wanted.
    EXPECT_TRUE(reader.getInt("abc", "k", &value)) << "read from its file when first asked";
    EXPECT_EQ(value, 1);

    reader.loadDone();
    reader.removeGroup("abc");
    // Saving also carries out removals: the file of "abc" is deleted, not just left unwritten.
    ASSERT_TRUE(reader.save(false));
    EXPECT_FALSE(std::filesystem::exists(folder() / "Defaults" / "900150983CD24FB0D6963F7D28E17F72.xml"));
}

TEST_F(GlobalPoolFiles, AGroupFileThatCannotBeWrittenFailsTheSaveButNotTheOthers)
{
    FGlobalDefaultPool pool;
    pool.setUseFolder(true);
    static_cast<void>(pool.load());
    pool.loadDone();
    ASSERT_TRUE(pool.setInt("abc", "k", 1));
    ASSERT_TRUE(pool.setInt("other", "k", 2));
    // A folder takes the place of the file for "abc". The entry inside keeps it from being empty,
    // so it can't be removed by a simple delete and the write has to fail.
    std::filesystem::create_directories(folder() / "Defaults" / "900150983CD24FB0D6963F7D28E17F72.xml" / "in the way");
    EXPECT_FALSE(pool.save(false));
    const std::string other = fileNameOf("other");
    // The failed group makes save answer false, but it doesn't end the loop over the groups:
    // "other" is on disk with its 2.
    EXPECT_TRUE(contentOf(folder() / "Defaults" / other).find("<int name=\"k\" value=\"2\"/>") != std::string::npos);
}

TEST_F(GlobalPoolFiles, PermissionsDecideLoadingAndSaving)
{
    FGlobalDefaultPool pool;
    pool.setLoadPermission([](FGlobalDefaultPool&) { return false; });
    EXPECT_FALSE(pool.load());
    pool.loadDone();
    pool.setSavePermission([] { return false; });
    ASSERT_TRUE(pool.setInt("g", "k", 1));
    // A refused load answers false, but a refused save answers true. The caller can't tell from
    // the result that nothing was written.
    EXPECT_TRUE(pool.save(false));
    EXPECT_EQ(namesIn(folder()), "") << "a refused save writes nothing";
}

TEST_F(GlobalPoolFiles, PlugDefaultsKeepAPoolInAFileOfItsOwn)
{
    ClassFactory* factory = ClassFactory::instance(true);
    IPtr<FUnknown> made = factory->createByClassId(IPlugDefaults::iid);
    ASSERT_TRUE(made);
    void* viewPointer = nullptr;
    ASSERT_EQ(made->queryInterface(IDefaultPool3::iid, &viewPointer), kResultOk);
    // queryInterface hands out a counted reference, and adopt takes it over without adding
    // another.
    IPtr<IDefaultPool3> view = adopt(static_cast<IDefaultPool3*>(viewPointer));
    ASSERT_TRUE(view->setInt("g", "k", 1));
    void* plugPointer = nullptr;
    // The way back from the pool interface must work as well, since both interfaces belong to one
    // object.
    ASSERT_EQ(view->queryInterface(IPlugDefaults::iid, &plugPointer), kResultOk);
    IPtr<IPlugDefaults> plug = adopt(static_cast<IPlugDefaults*>(plugPointer));
    ASSERT_TRUE(plug->save(u"Module Cache", "Defaults"));
    EXPECT_EQ(contentOf(folder() / "Module Cache.xml"), kPoolOfGK);
    // A name that leads out of the preferences folder is refused, so it can't reach files
    // elsewhere.
    EXPECT_FALSE(plug->save(u"../Module Cache", "Defaults"));

    FPlugDefaults reader;
    // A failed load leaves the object usable, and the same reader loads the right file next.
    EXPECT_FALSE(reader.load(u"Missing", "Defaults"));
    ASSERT_TRUE(reader.load(u"Module Cache", "Defaults"));
    std::int32_t value = 0;
    EXPECT_TRUE(reader.getInt("g", "k", &value));
    EXPECT_EQ(value, 1);
}

// Remembers what it was given and stores its state with the pool.
class Saver : public CmObject {
    DECLARE_CMOBJECT_CLASS(Saver, CmObject, "Saver")

    std::int64_t state = 0;
    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override
    {
        return attributes.setInt("state", state, 0);
    }
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override
    {
        // The result of getInt is passed on, so a set without "state" counts as a failed restore.
        return attributes.getInt("state", state);
    }
};
const MetaClass Saver::kMetaClass("Saver", nullptr, nullptr, &CmObject::kMetaClass);

TEST_F(GlobalPoolFiles, AutoSaversComeBackInBothLayouts)
{
    for (const bool useFolder : { false, true }) {
        SCOPED_TRACE(useFolder);
        Saver writer;
        // The layouts use different numbers, 22 for one file and 11 for the folder, so a state
        // left over from the first round can't pass for the second.
        writer.state = useFolder ? 11 : 22;
        FGlobalDefaultPool pool;
        pool.setUseFolder(useFolder);
        pool.addAutoSaver(&writer);
        static_cast<void>(pool.load());
        pool.loadDone();
        // Loading may have changed the state: in the second round the file of the first is still
        // there with 22. Setting it again makes sure that 11 is what gets saved.
        writer.state = useFolder ? 11 : 22;
        ASSERT_TRUE(pool.setInt("g", "k", 1));
        ASSERT_TRUE(pool.save(false));

        Saver reader;
        FGlobalDefaultPool next;
        next.setUseFolder(useFolder);
        next.addAutoSaver(&reader);
        EXPECT_TRUE(next.load());
        next.loadDone();
        EXPECT_EQ(reader.state, writer.state);
    }
}

TEST_F(GlobalPoolFiles, OneFilePoolConvertsToTheFolderLayout)
{
    {
        FGlobalDefaultPool pool;
        static_cast<void>(pool.load());
        pool.loadDone();
        ASSERT_TRUE(pool.setInt("abc", "k", 4));
        ASSERT_TRUE(pool.save(false));
    }
    FGlobalDefaultPool converting;
    converting.setUseFolder(true);
    // load answers false here although the values of the one file have been taken over. The save
    // that follows writes them into the folder and removes Defaults.xml.
    EXPECT_FALSE(converting.load()) << "the one file was read after a one-file load: nothing pending";
    converting.loadDone();
    ASSERT_TRUE(converting.save(false));
    EXPECT_FALSE(std::filesystem::exists(folder() / "Defaults.xml"));
    EXPECT_TRUE(std::filesystem::exists(folder() / "Defaults" / "900150983CD24FB0D6963F7D28E17F72.xml"));
}

TEST_F(GlobalPoolFiles, BackupRestoreAndTrashInTheFolderLayout)
{
    FGlobalDefaultPool pool;
    pool.setUseFolder(true);
    static_cast<void>(pool.load());
    pool.loadDone();
    ASSERT_TRUE(pool.setInt("abc", "k", 1));
    ASSERT_TRUE(pool.save(false));
    ASSERT_TRUE(pool.backup());
    ASSERT_TRUE(pool.setInt("abc", "k", 2));
    ASSERT_TRUE(pool.save(false));
    // The backup was made while k was 1 and the folder now holds 2. Restoring puts the backup in
    // the folder's place, so no backup remains and a new pool reads 1.
    ASSERT_TRUE(pool.restoreBackup());
    EXPECT_FALSE(std::filesystem::exists(folder() / "Defaults (Backup)"));
    FGlobalDefaultPool reader;
    reader.setUseFolder(true);
    static_cast<void>(reader.load());
    std::int32_t value = 0;
    ASSERT_TRUE(reader.getInt("abc", "k", &value));
    EXPECT_EQ(value, 1);
}

TEST_F(GlobalPoolFiles, TrashingTheOneFileRenamesIt)
{
    FGlobalDefaultPool pool;
    static_cast<void>(pool.load());
    pool.loadDone();
    ASSERT_TRUE(pool.setInt("g", "k", 1));
    ASSERT_TRUE(pool.save(false));
    ASSERT_TRUE(pool.backup());
    EXPECT_TRUE(pool.trash());
    // The trashed file loses its extension, and the backup made before stays beside it untouched.
    EXPECT_EQ(namesIn(folder()), "Defaults (Trashed)|Defaults.xml.backup");
}

TEST_F(GlobalPoolFiles, NativePathsRememberDefaultPathsInTheApplicationPool)
{
    FNPath path(u"/music/take.wav", FPath::kFile);
    ASSERT_TRUE(path.storeDefaultPath("Recent"));
    EXPECT_FALSE(path.storeDefaultPath(""));
    FNPath recalled(FPath::kFile);
    EXPECT_FALSE(recalled.loadDefaultPath("Nothing"));
    ASSERT_TRUE(recalled.loadDefaultPath("Recent"));
    EXPECT_EQ(recalled.getPosixText(), "/music/take.wav");
    // The application pool is shared by the whole process, so the group made here is removed again
    // to keep it from other tests.
    FGlobalDefaultPool::instance()->removeGroup("Default Paths");
}

} // namespace
