/*
 * Checks moving items to the user's trash, and reading and changing details of single files such
 * as size text, times, name case and type. The trash tests redirect XDG_DATA_HOME into the test
 * folder and then look at the two halves of each trashed item, the moved file and its .trashinfo
 * record. A name counts as taken once its record exists, and later items with that name get the
 * time of day added. The file detail tests use the plain fixture and compare results with files
 * they have just set up.
 */
#include "files/filesystem/FNFileSystem.h"

#include "files/paths/FFileType.h"

#include "core/text/String.h"
#include "objects/CmDate.h"
#include "objects/CmTime.h"

#include "tests/files/NativeFolderFixture.h"
#include "tests/support/EnvironmentScope.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <utime.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TestSupport::EnvironmentScope;
using TestSupport::NativeFolderTest;

// Returns an empty string when the file cannot be opened, so a missing trash record fails the text
// comparisons instead of throwing.
std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// The conversion changes the string it is called on, so it works on a copy. A failed conversion
// gives an empty string.
std::string utf8Of(const String& text)
{
    String copy(text);
    return copy.convertTo8Bit(CodePage::UTF8) ? std::string(copy.text8()) : std::string();
}

// The user's data folder points into the test folder, so the trash is the test's own.
class Trash : public NativeFolderTest {
protected:
    // The base class has to run first, because root is used to build the variable's value.
    // TearDown goes the other way round and restores the environment before the base cleans up.
    void SetUp() override
    {
        NativeFolderTest::SetUp();
        dataHome = std::make_unique<EnvironmentScope>("XDG_DATA_HOME", (root + "/data").c_str());
    }
    void TearDown() override
    {
        dataHome.reset();
        NativeFolderTest::TearDown();
    }
    // Both halves share one name: x.wav lies in files/x.wav and its record in
    // info/x.wav.trashinfo.
    std::string trashed(const std::string& name) const { return at("data/Trash/files/" + name); }
    std::string infoOf(const std::string& name) const { return at("data/Trash/info/" + name + ".trashinfo"); }

    std::unique_ptr<EnvironmentScope> dataHome;
};

TEST_F(Trash, AnItemMovesIntoTheTrashWithARecordOfWhereItCameFrom)
{
    fs::create_directories(at("my folder"));
    std::ofstream(at("my folder/x.wav")) << "sound";
    FNPath item = pathTo("my folder/x.wav");
    ASSERT_TRUE(fileSystem.moveToTrash(&item));
    EXPECT_FALSE(fs::exists(at("my folder/x.wav")));
    EXPECT_EQ(readFile(trashed("x.wav")), "sound");
    const std::string info = readFile(infoOf("x.wav"));
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u);
    // The record keeps the full original path percent-encoded, so the space in "my folder" appears
    // as %20 while the slashes stay.
    EXPECT_NE(info.find("Path=" + root + "/my%20folder/x.wav\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\nDeletionDate="), std::string::npos);
    ASSERT_EQ(messenger.notices.size(), 1u);
    EXPECT_EQ(messenger.notices[0].kind, FileSystemChange::Kind::Deleted);
    EXPECT_EQ(messenger.notices[0].path, at("my folder/x.wav"));
}

TEST_F(Trash, ANameAlreadyInTheTrashGetsTheTimeOfDayBeforeItsExtension)
{
    std::ofstream(at("x.wav")) << "first";
    FNPath first = pathTo("x.wav");
    ASSERT_TRUE(fileSystem.moveToTrash(&first));
    std::ofstream(at("x.wav")) << "second";
    FNPath second = pathTo("x.wav");
    ASSERT_TRUE(fileSystem.moveToTrash(&second));
    EXPECT_EQ(readFile(trashed("x.wav")), "first");
    std::string renamed;
    // The second item's name depends on the clock, so it is found as the entry that is not x.wav.
    for (const auto& entry : fs::directory_iterator(at("data/Trash/files"))) {
        if (entry.path().filename() != "x.wav")
            renamed = entry.path().filename().string();
    }
    // "x H-M-S.wav" with the numbers unpadded.
    int hour = -1;
    int minute = -1;
    int second_ = -1;
    char extension[8] = {};
    // Four conversions mean that the whole pattern matched, for example "x 9-5-3.wav". The width
    // in %3s keeps the extension within its buffer.
    ASSERT_EQ(std::sscanf(renamed.c_str(), "x %d-%d-%d.%3s", &hour, &minute, &second_, extension), 4) << renamed;
    EXPECT_STREQ(extension, "wav");
    EXPECT_EQ(readFile(trashed(renamed)), "second");
    EXPECT_TRUE(fs::exists(infoOf(renamed)));
}

TEST_F(Trash, ANameTakenWithTheTimeOfDayTooGetsTheTimeOnceMore)
{
    // The plain name and the timed names of the next seconds are taken already.
    fs::create_directories(at("data/Trash/info"));
    fs::create_directories(at("data/Trash/files"));
    // Only records are made and no trashed files. This shows that the record alone reserves a
    // name, and it leaves the files folder empty so that the one new entry is easy to find.
    std::ofstream(infoOf("x.wav")) << "[Trash Info]\n";
    CmTime now;
    now.setCurrentTimeOfDay();
    // Covers the current second and the next three, as the clock may move on between this setup
    // and the move to the trash.
    for (std::uint32_t later = 0; later < 4; ++later) {
        CmTime then;
        then.setSeconds(now.getSeconds() + later);
        std::ofstream(infoOf("x " + std::to_string(then.getHour()) + "-" + std::to_string(then.getMinute()) + "-"
            + std::to_string(then.getSecond()) + ".wav"))
            << "[Trash Info]\n";
    }
    std::ofstream(at("x.wav")) << "third";
    FNPath item = pathTo("x.wav");
    ASSERT_TRUE(fileSystem.moveToTrash(&item));
    EXPECT_FALSE(fs::exists(at("x.wav")));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(at("data/Trash/files")))
        names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    int time[6] = {};
    char extension[8] = {};
    // Seven conversions: the time appears twice before the extension, as in "x 9-5-3 9-5-3.wav".
    ASSERT_EQ(std::sscanf(names[0].c_str(), "x %d-%d-%d %d-%d-%d.%3s", &time[0], &time[1], &time[2], &time[3], &time[4],
                  &time[5], extension),
        7)
        << names[0];
    EXPECT_EQ(readFile(trashed(names[0])), "third");
    EXPECT_TRUE(fs::exists(infoOf(names[0])));
}

TEST_F(Trash, AMissingItemOrFolderlessTrashFailsAndChangesNothing)
{
    FNPath missing = pathTo("missing.txt");
    EXPECT_FALSE(fileSystem.moveToTrash(&missing));
    // A failed move must not leave a record behind that describes an item not in the trash.
    EXPECT_FALSE(fs::exists(infoOf("missing.txt")));
    EXPECT_TRUE(messenger.notices.empty());

    std::ofstream(at("kept.txt")) << "x";
    // A plain file in place of the data folder makes it impossible to create the trash folders
    // below it. The item then has to stay where it was.
    std::ofstream(at("data")) << "a file where the data folder should be";
    FNPath kept = pathTo("kept.txt");
    EXPECT_FALSE(fileSystem.moveToTrash(&kept));
    EXPECT_TRUE(fs::exists(at("kept.txt")));
}

using NativeFileInfo = NativeFolderTest;

TEST_F(NativeFileInfo, SizeTextsDivideUpToTheLargestUnit)
{
    struct Case {
        std::uintmax_t size;
        std::int32_t largestUnit;
        const char* text;
    };
    // Division by 1024 goes on only while the value is above 1024, so 1024 stays in Bytes but 2048
    // becomes 2.000 KB. The second column caps the unit: 3145728 is 3.000 MB with 0, stops at KB
    // with 2 and at Bytes with 1.
    const Case cases[] = {
        { 2048, 0, "2.000 KB" },
        { 3145728, 0, "3.000 MB" },
        { 3145728, 2, "3072.000 KB" },
        { 3145728, 1, "3145728.000 Bytes" },
        { 1024, 0, "1024.000 Bytes" },
        { 5, 4, "5.000 Bytes" },
    };
    for (const Case& test : cases) {
        std::ofstream(at("sized")).close();
        // Sets the length without writing any content, which is enough because only the size is
        // read.
        fs::resize_file(at("sized"), test.size);
        FNPath file = pathTo("sized");
        String text;
        ASSERT_TRUE(fileSystem.getFileSizeText(&file, text, test.largestUnit));
        EXPECT_EQ(utf8Of(text), test.text) << test.size << " " << test.largestUnit;
    }
    std::ofstream(at("empty")).close();
    FNPath empty = pathTo("empty");
    String untouched(u"kept");
    // A size of zero gives no text: the call returns false and leaves the caller's string alone.
    EXPECT_FALSE(fileSystem.getFileSizeText(&empty, untouched, 0));
    EXPECT_EQ(utf8Of(untouched), "kept");
}

TEST_F(NativeFileInfo, FileTimesAreTheLocalClockOfTheLastChange)
{
    // The times are given in local time, so the zone is fixed to make the expected hour hold on
    // any machine.
    EnvironmentScope zone("TZ", "UTC");
    std::ofstream(at("timed")) << "x";
    // 2020-02-03 04:05:06 UTC.
    const struct utimbuf times {
        1580702706, 1580702706
    };
    ASSERT_EQ(::utime(at("timed").c_str(), &times), 0);
    FNPath file = pathTo("timed");
    CmTime modified;
    CmTime created;
    ASSERT_TRUE(fileSystem.getFileTimes(&file, modified, created));
    CmDate date;
    modified.getDate(date);
    // The arguments are day, month, year.
    const CmDate expected(3, 2, 2020);
    EXPECT_TRUE(date.isEqual(&expected));
    EXPECT_EQ(modified.getHour(), 4);
    EXPECT_EQ(modified.getMinute(), 5);
    EXPECT_EQ(modified.getSecond(), 6);
    // utime does not set a creation time, so the test can only ask for a value that is not zero.
    EXPECT_NE(created.getSeconds(), 0u);

    FNPath missing = pathTo("missing");
    CmTime untouched;
    EXPECT_FALSE(fileSystem.getFileTimes(&missing, untouched, untouched));
    EXPECT_EQ(untouched.getSeconds(), 0u);
}

TEST_F(NativeFileInfo, MatchNameCaseTakesTheNameAsItIsOnDisk)
{
    std::ofstream(at("ReadMe.TXT")) << "x";
    // The path differs from the file on disk only in case. A successful match rewrites its name;
    // without a match the name stays as given.
    FNPath path = pathTo("readme.txt");
    ASSERT_TRUE(fileSystem.matchNameCase(&path));
    EXPECT_EQ(utf8Of(path.getName()), "ReadMe.TXT");
    FNPath absent = pathTo("other.txt");
    EXPECT_FALSE(fileSystem.matchNameCase(&absent));
    EXPECT_EQ(utf8Of(absent.getName()), "other.txt");
}

TEST_F(NativeFileInfo, ChangingTheFileTypeRenamesTheItemToTheNewExtension)
{
    std::ofstream(at("song.aif")) << "x";
    FNPath path = pathTo("song.aif");
    // The item is renamed on disk and the path object follows, with "aif" replaced by the type's
    // extension "wav".
    FFileType wave(u"Wave", u"WAVE", u"wav", u"wav", u"audio/wav", nullptr);
    EXPECT_TRUE(fileSystem.changeFileType(&path, wave));
    EXPECT_EQ(utf8Of(path.getName()), "song.wav");
    EXPECT_TRUE(fs::exists(at("song.wav")));
    EXPECT_FALSE(fs::exists(at("song.aif")));
}

} // namespace
