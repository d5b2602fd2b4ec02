/*
 * Covers the general console and the one that works on C library files. Text given to write8 is
 * posted as a message and reaches the output on delivery, or at once when there is no messenger.
 * The fixture installs a queuing messenger for its tests, and the others run without one. The file
 * console is tested on memory and temporary files for line ends, encoding, returned lengths and
 * the behaviour without a file.
 */
#include "files/console/FConsole.h"
#include "files/console/FStdConsole.h"

#include "objects/CmString.h"

#include "tests/files/MessagingStandIns.h"
#include "tests/files/RecordingConsole.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using TestSupport::RecordingConsole;

namespace {

// A console made fresh for each test, with the messenger that keeps posted text until delivery.
class FConsoleDeferred : public testing::Test {
protected:
    std::shared_ptr<RecordingConsole::Log> log = std::make_shared<RecordingConsole::Log>();
    IPtr<RecordingConsole> console = makeObject<RecordingConsole>(log);
    TestSupport::QueuingMessenger messenger;

private:
    // Declared after messenger, so it is destroyed first and the messenger is no longer in use
    // when it goes away.
    TestSupport::MessagingScope m_messaging { messenger };
};

// The whole content of a C library file written so far.
std::string contentOf(std::FILE* file)
{
    // Text may still sit in the library's buffer, so it is flushed before the position moves to
    // the start. Afterwards the file stands at its end.
    std::fflush(file);
    std::rewind(file);
    std::string content;
    // An int, so that EOF stays different from a byte of value 255.
    for (int character = std::fgetc(file); character != EOF; character = std::fgetc(file))
        content.push_back(char(character));
    return content;
}

} // namespace

TEST(FConsole, AnswersTheConsoleInterfaceUnderItsPublishedId)
{
    char braced[FUID::kBracedTextSize] = {};
    IConsole::iid.toBracedString(braced);
    EXPECT_STREQ(braced, "{D2AA03D2-38EA-4B55-9227-188471F765D7}");

    auto console = makeObject<FStdConsole>(nullptr, nullptr);
    IPtr<IConsole> asConsole = queryAs<IConsole>(static_cast<FObject*>(console.get()));
    EXPECT_EQ(asConsole.get(), static_cast<IConsole*>(console.get()));
    EXPECT_TRUE(console->isTypeOf("FConsole"));
    EXPECT_TRUE(console->isTypeOf("CmObject"));
    // With false only the object's own class counts, so the name of the base class is turned down.
    EXPECT_FALSE(console->isTypeOf("FConsole", false));
}

TEST_F(FConsoleDeferred, WritesNothingUntilTheMessagesAreDelivered)
{
    // The answer is 0 because nothing has been written yet at this point.
    EXPECT_EQ(console->write8("first "), 0);
    IPtr<IConsole> asInterface = queryAs<IConsole>(static_cast<FObject*>(console.get()));
    EXPECT_EQ(asInterface->write8("second"), 0);
    EXPECT_TRUE(log->empty());

    // Two messages, delivered in the order of posting, whether they came through the class or the
    // interface.
    EXPECT_EQ(messenger.deliver(), 2u);
    EXPECT_EQ(*log, (RecordingConsole::Log { "write:first ", "write:second" }));
}

TEST_F(FConsoleDeferred, TextOfAConsoleDestroyedBeforeDeliveryIsDropped)
{
    console->write8("never shown");
    // Releases the last reference. A waiting message must neither keep the console alive nor reach
    // it after its end.
    console = nullptr;
    EXPECT_EQ(messenger.deliver(), 0u);
    EXPECT_TRUE(log->empty());
}

TEST_F(FConsoleDeferred, AnEmptyTextPostsNothing)
{
    console->write8("");
    // Null is accepted and treated like the empty text.
    console->write8(nullptr);
    EXPECT_FALSE(messenger.hasPending(console));
}

TEST_F(FConsoleDeferred, EightBitTextIsReadInTheSystemCodePage)
{
    console->write8("caf\x8E"); // Mac Roman 0x8E is e with acute accent
    messenger.deliver();
    EXPECT_EQ(*log, (RecordingConsole::Log { "write:caf\xC3\xA9" }));
}

TEST_F(FConsoleDeferred, HandlesOnlyDeferredWritesThatCarryText)
{
    TestSupport::StandInMessage other;
    static_cast<void>(other.setMessageID("Other"));
    EXPECT_FALSE(console->handleMessage(other));

    TestSupport::StandInMessage textless;
    static_cast<void>(textless.setMessageID(FConsole::kDeferWriteMessage));
    // The right id is not enough: without the text attribute there is nothing to write and the
    // message counts as not handled.
    EXPECT_FALSE(console->handleMessage(textless));

    TestSupport::StandInMessage carrying;
    static_cast<void>(carrying.setMessageID(FConsole::kDeferWriteMessage));
    auto text = makeObject<CmString>(u"carried");
    static_cast<void>(carrying.setUnknown(FConsole::kTextAttribute, static_cast<FObject*>(text.get())));
    // Handling a message writes directly. Posting again from here would put the text off once
    // more.
    EXPECT_TRUE(console->handleMessage(carrying));
    EXPECT_EQ(*log, (RecordingConsole::Log { "write:carried" }));
}

TEST(FConsole, WritesAtOnceWithoutAMessenger)
{
    auto log = std::make_shared<RecordingConsole::Log>();
    auto console = makeObject<RecordingConsole>(log);
    console->write8("now");
    EXPECT_EQ(*log, (RecordingConsole::Log { "write:now" }));
}

TEST(FConsole, SwapsColoursAndFormatsItsOutput)
{
    auto log = std::make_shared<RecordingConsole::Log>();
    auto console = makeObject<RecordingConsole>(log);
    EXPECT_EQ(console->getForeground(), 7);
    EXPECT_EQ(console->getBackground(), 0);
    console->setForeground(2);
    console->setBackground(5);
    // The qualified name runs the version of FConsole itself, even if a subclass overrides it. The
    // answer is the old foreground, 2, which is now the background.
    EXPECT_EQ(console->FConsole::swapColors(), 2);
    EXPECT_EQ(console->getForeground(), 5);
    EXPECT_EQ(console->getBackground(), 2);

    // 2.25 lies exactly between 2.2 and 2.3 and is rounded to the even digit. The text "42-x 2.2"
    // has the 8 characters that are returned.
    EXPECT_EQ(console->print(u"%d-%s %.1f", 42, u"x", 2.25), 8);
    console->newLine();
    EXPECT_EQ(*log, (RecordingConsole::Log { "write:42-x 2.2", "write:\n" }));
}

TEST(FStdConsole, ReadsALineUpToItsEnd)
{
    struct Case {
        std::string input;
        std::vector<std::string> lines;
    };
    // A carriage return and a line feed each end a line and are not part of it. The empty last
    // entries check that a read at the end answers 0 characters.
    const std::vector<Case> cases = {
        { "typed\rnext\r", { "typed", "next", "" } },
        { "unix\nline", { "unix", "line", "" } },
        { "", { "" } },
    };
    for (const Case& test : cases) {
        // The cast is needed because fmemopen takes a plain pointer; mode "r" does not write to
        // the string.
        std::FILE* input = ::fmemopen(const_cast<char*>(test.input.data()), test.input.size() + 1, "r");
        ASSERT_NE(input, nullptr);
        // fmemopen reads the terminating zero too: the last line ends there.
        auto console = makeObject<FStdConsole>(nullptr, input);
        for (const std::string& expected : test.lines) {
            // Filled beforehand to show that readLine replaces the old content, even when it reads
            // nothing.
            String line(u"left over");
            EXPECT_EQ(console->readLine(line), std::int32_t(expected.size())) << test.input;
            String expectedText(expected.c_str());
            EXPECT_EQ(line.compare(expectedText), 0) << test.input;
        }
        // The file belongs to the test, which closes it; the console is not used after that.
        std::fclose(input);
    }
    auto noInput = makeObject<FStdConsole>(nullptr, nullptr);
    EXPECT_EQ(noInput->readChar(), u'\0');
    String line;
    EXPECT_EQ(noInput->readLine(line), 0);
}

TEST(FStdConsole, WritesUtf8AndAnswersTheTextLength)
{
    std::FILE* output = std::tmpfile();
    ASSERT_NE(output, nullptr);
    auto console = makeObject<FStdConsole>(output, nullptr);
    // The length counts UTF-16 units: five for the letters and the space, two for the surrogate
    // pair. The file receives 11 bytes for the same text.
    EXPECT_EQ(console->write(u"gr\u00FC\u00DF \U0001F3B5"), 7);
    EXPECT_EQ(console->write(u""), 0);
    EXPECT_EQ(console->write(nullptr), 0);
    EXPECT_EQ(contentOf(output), "gr\xC3\xBC\xC3\x9F \xF0\x9F\x8E\xB5");

    // Starts at -1 so that the checks fail if getSize leaves a value untouched.
    std::int32_t width = -1;
    std::int32_t height = -1;
    console->getSize(width, height);
    EXPECT_EQ(width, 80);
    EXPECT_EQ(height, 25);
    EXPECT_TRUE(console->isOpen());
    std::fclose(output);

    auto closed = makeObject<FStdConsole>(nullptr, nullptr);
    EXPECT_FALSE(closed->isOpen());
    EXPECT_EQ(closed->write(u"lost"), 0);
    EXPECT_EQ(closed->print(u"%s", u"lost"), 0);
    closed->getSize(width, height);
    // Without an output file the size is 0 by 0, which overwrites the 80 and 25 from before.
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}

TEST(FStdConsole, CloneKeepsColoursAndFiles)
{
    std::FILE* output = std::tmpfile();
    ASSERT_NE(output, nullptr);
    auto console = makeObject<FStdConsole>(output, nullptr);
    console->setForeground(3);
    IPtr<CmObject> copy = console->clone();
    auto* copied = castObject<FStdConsole>(static_cast<FObject*>(copy.get()));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getForeground(), 3);
    EXPECT_EQ(copied->getBackground(), 0);
    // Both consoles write to the same file, so text sent through the copy turns up in the
    // original's output.
    copied->write(u"via copy");
    EXPECT_EQ(contentOf(output), "via copy");
    std::fclose(output);
}
