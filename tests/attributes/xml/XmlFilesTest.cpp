/*
 * Saves, loads, backs up, renames and deletes settings files in the fixture's preferences folder,
 * then compares the folder's file names and the files' bytes with what is expected. setWith makes
 * a set holding one integer and storedValue loads it back, so a test can tell which save a file
 * comes from. Several failure tests start with a good file, make the next save fail or cut it off,
 * and check that a whole file remains. Two of them save in a forked child, which keeps the size
 * limit and the kill away from the test process.
 */
#include "attributes/FAttributes.h"
#include "attributes/detail/SafeFileWriter.h"
#include "attributes/xml/FXmlArchive.h"
#include "files/environment/ApplicationEnvironment.h"
#include "files/streams/FStream.h"

#include "tests/attributes/PreferencesFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// An object that stores part of its state and then refuses: a save that fails half way.
class RefusingObject : public CmObject {
public:
    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override
    {
        // Something is stored before the refusal, so the failing save has partial content to
        // discard.
        EXPECT_TRUE(attributes.setInt("partial", 1, 0));
        return false;
    }
};

IPtr<FAttributes> setWith(std::int64_t value)
{
    auto set = makeObject<FAttributes>();
    EXPECT_TRUE(set->setInt("value", value));
    return set;
}

// Answers -1 when the load fails, so tests store values from 0 up to keep the two apart.
std::int64_t storedValue(const char16_t* name)
{
    auto set = makeObject<FAttributes>();
    return FXmlArchive::loadAttributes(name, "Root", *set) ? set->getIntValue("value") : -1;
}

class XmlFiles : public PreferencesFolder { };

TEST_F(XmlFiles, SaveReplacesTheFileAndLeavesNothingElse)
{
    ASSERT_TRUE(FXmlArchive::saveAttributes(u"Defaults", "Root", *setWith(1), false));
    ASSERT_TRUE(FXmlArchive::saveAttributes(u"Defaults", "Root", *setWith(2), false));
    EXPECT_EQ(namesIn(folder()), "Defaults.xml");
    EXPECT_EQ(storedValue(u"Defaults"), 2);
    // The exact bytes matter here: lines end in a lone carriage return and the nested element is
    // indented by three spaces.
    EXPECT_EQ(contentOf(folder() / "Defaults.xml"),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r<Root>\r   <int name=\"value\" value=\"2\"/>\r</Root>\r");
}

TEST_F(XmlFiles, AFailedSaveKeepsTheOldFileAndLeavesNoCopies)
{
    ASSERT_TRUE(FXmlArchive::saveAttributes(u"Defaults", "Root", *setWith(7), false));
    const std::string before = contentOf(folder() / "Defaults.xml");
    EXPECT_FALSE(FXmlArchive::saveObject(u"Defaults", "Root", RefusingObject(), false));
    // The spaces make this an invalid XML element name, so this save fails because of its root
    // name, not its content.
    EXPECT_FALSE(FXmlArchive::saveAttributes(u"Defaults", "not a name", *setWith(8), false));
    EXPECT_EQ(contentOf(folder() / "Defaults.xml"), before);
    EXPECT_EQ(namesIn(folder()), "Defaults.xml");
}

TEST_F(XmlFiles, AWriterThatFailsHalfWayLeavesTheTargetAsItWas)
{
    write(folder() / "target.xml", "old");
    FNPath target(u"target.xml", FPath::kFile);
    target.setPosixPath((folder() / "target.xml").c_str());
    {
        // The inner scope destroys the writer before the checks below, so they see the folder
        // after its cleanup.
        Attributes::detail::SafeFileWriter writer(target);
        FStream* stream = writer.open();
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(stream->writeRaw("new content", 11), 11);
        // Committing with false answers false and drops the 11 bytes already written, although the
        // write itself succeeded.
        EXPECT_FALSE(writer.commit(false));
    }
    EXPECT_EQ(contentOf(folder() / "target.xml"), "old");
    EXPECT_EQ(namesIn(folder()), "target.xml");
}

TEST_F(XmlFiles, AFileSizeLimitMakesTheSaveFailWithTheOldFileIntact)
{
    ASSERT_TRUE(FXmlArchive::saveAttributes(u"Defaults", "Root", *setWith(3), false));
    const std::string before = contentOf(folder() / "Defaults.xml");
    // A file size limit holds for the whole process and its hard value cannot be raised again
    // without privilege, so it is set in a child.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default action of SIGXFSZ ends the process. Ignored, it lets the oversized write
        // return an error that the save has to report.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit { 4096, 4096 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The digits of 0 to 1999 alone take 10 + 180 + 2700 + 4000 = 6890 bytes, well over the
        // limit of 4096.
        auto big = makeObject<FAttributes>();
        for (int i = 0; i < 2000; ++i)
            EXPECT_TRUE(big->appendInt("many", i));
        // The exit status is 0 when the save failed as expected and 1 when it claimed success.
        // _exit skips the exit handlers inherited from the test process.
        const bool saved = FXmlArchive::saveAttributes(u"Defaults", "Root", *big, false);
        ::_exit(saved ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save answered true";
    EXPECT_EQ(contentOf(folder() / "Defaults.xml"), before);
    EXPECT_EQ(namesIn(folder()), "Defaults.xml");
}

TEST_F(XmlFiles, KillingRepeatedSavesNeverLeavesTheSettingsUnreadable)
{
    // A child may be killed before its first save is complete, so a readable file with the value 0
    // has to exist beforehand.
    ASSERT_TRUE(FXmlArchive::saveAttributes(u"Defaults", "Root", *setWith(0), false));
    // The delay before the kill grows from 2000 to 18500 microseconds over the twelve rounds, so
    // the kills land at different points of the save loop.
    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto set = makeObject<FAttributes>();
            // The padding makes each save write more, which widens the time in which a kill can
            // hit it.
            for (int i = 0; i < 300; ++i)
                EXPECT_TRUE(set->appendInt("padding", i));
            for (std::int64_t value = 1; value <= 100000; ++value) {
                EXPECT_TRUE(set->setInt("value", value));
                static_cast<void>(FXmlArchive::saveAttributes(u"Defaults", "Root", *set, false));
            }
            ::_exit(0);
        }
        ::usleep(useconds_t(2000 + round * 1500));
        ::kill(child, SIGKILL);
        // Waiting for the child ensures that it has ended before the file is read. The folder's
        // names are not compared, since a killed process gets no chance to tidy up.
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_GE(storedValue(u"Defaults"), 0) << "round " << round;
        const std::string content = contentOf(folder() / "Defaults.xml");
        EXPECT_TRUE(content.ends_with("</Root>\r")) << "round " << round << ": a partial file";
    }
}

TEST_F(XmlFiles, UnsafeNamesAreRefusedAndNothingOutsideIsTouched)
{
    // From the preferences folder, the name ../x with .xml added would reach this file, so its
    // content shows whether a name escaped.
    write(root() / "x.xml", "outside");
    auto set = setWith(1);
    for (const char16_t* name : { u"../x", u"", u"a/b", u"..", u"a\\b" }) {
        // The trace shows the name's length, for example 4 for ../x and 0 for the empty name.
        SCOPED_TRACE(std::u16string(name).size());
        EXPECT_FALSE(FXmlArchive::saveAttributes(name, "Root", *set, false));
        EXPECT_FALSE(FXmlArchive::loadAttributes(name, "Root", *set));
        EXPECT_FALSE(FXmlArchive::xmlFileExists(name));
        EXPECT_FALSE(FXmlArchive::deleteXmlFile(name));
        EXPECT_FALSE(FXmlArchive::backupXmlFile(name));
    }
    EXPECT_FALSE(FXmlArchive::saveAttributes(nullptr, "Root", *set, false));
    // The rename needs an existing source, so that its refusal comes from the target name.
    ASSERT_TRUE(FXmlArchive::saveAttributes(u"Defaults", "Root", *set, false));
    EXPECT_FALSE(FXmlArchive::renameXmlFile(u"Defaults", u"../x.xml"));
    EXPECT_EQ(contentOf(root() / "x.xml"), "outside");
    EXPECT_EQ(namesIn(root()), "prefs|x.xml");
    EXPECT_EQ(namesIn(folder()), "Defaults.xml");
}

TEST_F(XmlFiles, AnUnknownPreferencesFolderRefusesEverySave)
{
    ApplicationEnvironment::instance().setPreferencesFolder(FNPath(FPath::kFolder));
    EXPECT_FALSE(FXmlArchive::saveAttributes(u"Defaults", "Root", *setWith(1), false));
    // The relative path looks in the working directory, where a file would land if the empty
    // folder were simply put before the name.
    EXPECT_FALSE(std::filesystem::exists("Defaults.xml"));
}

// The replace question: the do-nothing alert service answers -1, so an existing file stays.
TEST_F(XmlFiles, AskingBeforeReplacingRefusesWithoutAnAnswer)
{
    EXPECT_TRUE(FXmlArchive::saveAttributes(u"Asked", "Root", *setWith(1), true)) << "nothing to replace";
    EXPECT_FALSE(FXmlArchive::saveAttributes(u"Asked", "Root", *setWith(2), true));
    EXPECT_EQ(storedValue(u"Asked"), 1);
}

TEST_F(XmlFiles, BackupRestoreRenameAndDelete)
{
    ASSERT_TRUE(FXmlArchive::saveAttributes(u"Defaults", "Root", *setWith(1), false));
    ASSERT_TRUE(FXmlArchive::backupXmlFile(u"Defaults"));
    ASSERT_TRUE(FXmlArchive::backupXmlFile(u"Defaults")) << "an older backup is replaced";
    EXPECT_EQ(namesIn(folder()), "Defaults.xml|Defaults.xml.backup");
    // The current file now holds 2 and the backup 1, so reading 1 after the restore proves that
    // the backup came back.
    ASSERT_TRUE(FXmlArchive::saveAttributes(u"Defaults", "Root", *setWith(2), false));
    ASSERT_TRUE(FXmlArchive::restoreXmlBackup(u"Defaults"));
    EXPECT_EQ(storedValue(u"Defaults"), 1);
    // Restoring uses the backup up: its name is gone from the folder.
    EXPECT_EQ(namesIn(folder()), "Defaults.xml");

    ASSERT_TRUE(FXmlArchive::backupXmlFile(u"Defaults"));
    ASSERT_TRUE(FXmlArchive::deleteXmlFile(u"Defaults"));
    // A restore replaces an existing file and refuses when there is none; the backup then stays
    // where it is.
    EXPECT_FALSE(FXmlArchive::restoreXmlBackup(u"Defaults")) << "no current file";
    EXPECT_EQ(namesIn(folder()), "Defaults.xml.backup");

    ASSERT_TRUE(FXmlArchive::saveAttributes(u"Defaults", "Root", *setWith(3), false));
    // The new name is taken as it stands, without .xml added, unlike the first argument, which
    // names Defaults.xml.
    EXPECT_TRUE(FXmlArchive::renameXmlFile(u"Defaults", u"Defaults (Trashed)"));
    EXPECT_FALSE(FXmlArchive::xmlFileExists(u"Defaults"));
    EXPECT_EQ(namesIn(folder()), "Defaults (Trashed)|Defaults.xml.backup");
}

TEST_F(XmlFiles, ADocumentWithoutTheRootRestoresNothing)
{
    write(folder() / "Broken.xml",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r<Other>\r   <int name=\"value\" value=\"5\"/>\r</Other>\r");
    auto set = makeObject<FAttributes>();
    EXPECT_FALSE(FXmlArchive::loadObject(u"Broken", "Root", *set));
    // The value sits under a different root, so finding it in the set would mean the root name was
    // not checked.
    EXPECT_FALSE(set->contains("value"));
    EXPECT_FALSE(FXmlArchive::loadObject(u"Missing", "Root", *set));
}

} // namespace
