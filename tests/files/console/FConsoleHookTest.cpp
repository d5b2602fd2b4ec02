/*
 * Checks what the progress hook draws on a console in each of its styles, by comparing the log of
 * a recording console with the expected calls. A drawing first places the cursor and then writes,
 * so the order of the log entries matters as much as their text. The remaining tests cover nested
 * begin and end calls and a range without extent.
 */
#include "files/console/FConsoleHook.h"

#include "tests/files/RecordingConsole.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using TestSupport::RecordingConsole;

namespace {

// The system code page's character 219 (the bar's), count times, as UTF-8.
std::string barOf(std::int32_t count)
{
    // The character number belongs to the system code page, so it goes to 16 bit first and only
    // then to UTF-8, the form found in the log.
    String bar;
    bar.assign(FConsoleHook::kBarCharacter, count);
    EXPECT_TRUE(bar.convertTo16Bit(CodePage::System));
    EXPECT_TRUE(bar.convertTo8Bit(CodePage::UTF8));
    return bar.text8();
}

class FConsoleHookDrawing : public testing::Test {
protected:
    IPtr<ProgressHook> hookOf(FConsoleHook::Style style)
    {
        return adopt(static_cast<ProgressHook*>(new FConsoleHook(*console, style, "Packing")));
    }

    // Stands before console, whose initializer uses it.
    std::shared_ptr<RecordingConsole::Log> log = std::make_shared<RecordingConsole::Log>();
    IPtr<RecordingConsole> console = makeObject<RecordingConsole>(log);
};

} // namespace

TEST_F(FConsoleHookDrawing, BarCoversItsShareOfTheWidthWithThePercentageInTheMiddle)
{
    // The cursor stood at column 3 of row 7 when the hook was made; width 80, middle column 36.
    struct Case {
        double position;
        std::int32_t filled;
        bool swapped;
        const char* percentage;
    };
    // The bar takes its share of 80 columns, rounded: 46 percent is 36.8 and so 37. Colours are
    // swapped once the bar covers column 36. A bar of 36 ends at column 35 and leaves them alone,
    // one of 37 reaches it.
    const Case cases[] = {
        { 50, 40, true, "50.00 %" },
        { 45, 36, false, "45.00 %" },
        { 46, 37, true, "46.00 %" },
        { 0, 0, false, "0.00 %" },
        { 100, 80, true, "100.00 %" },
    };
    IPtr<ProgressHook> hook = hookOf(FConsoleHook::Style::Bar);
    for (const Case& test : cases) {
        log->clear();
        hook->setPosition(test.position);
        RecordingConsole::Log expected { "line:7", "write:" + barOf(test.filled), "cursor:36,7" };
        if (test.swapped)
            expected.push_back("swap");
        expected.push_back("write:" + std::string(test.percentage));
        if (test.swapped)
            expected.push_back("swap");
        EXPECT_EQ(*log, expected) << test.position;
    }
    EXPECT_EQ(console->getForeground(), 7) << "colours swapped back";
}

TEST_F(FConsoleHookDrawing, TextLineShowsPercentageTitleAndStatus)
{
    IPtr<ProgressHook> hook = hookOf(FConsoleHook::Style::TextLine);
    hook->setPosition(25);
    hook->setText(u"index.html");
    EXPECT_EQ(log->back(), "write:(25.00 %) Packing index.html...");
    EXPECT_EQ(log->at(log->size() - 2), "line:7");
}

TEST_F(FConsoleHookDrawing, SpinnerTurnsThroughItsEightCharactersAtTheSavedCursor)
{
    IPtr<ProgressHook> hook = hookOf(FConsoleHook::Style::Spinner);
    // Nine steps for eight characters, so the last step shows the first character again.
    for (int step = 0; step < 9; ++step)
        hook->advance(1);
    std::string shown;
    // Each step logs two entries, the cursor move and the character.
    for (std::size_t index = 0; index < log->size(); index += 2) {
        EXPECT_EQ(log->at(index), "cursor:3,7");
        shown += log->at(index + 1).substr(std::string("write:").size());
    }
    EXPECT_EQ(shown, "|/-\\|/-\\|");
}

TEST_F(FConsoleHookDrawing, OnlyTheOuterBeginAndEndDrawAndTheEndFillsTheBar)
{
    IPtr<ProgressHook> hook = hookOf(FConsoleHook::Style::TextLine);
    hook->setText(u"working");
    // setText has drawn already; its entries would spoil the counts below.
    log->clear();
    hook->begin();
    EXPECT_EQ(log->size(), 2u) << "the first begin draws";
    hook->begin();
    hook->end();
    EXPECT_EQ(log->size(), 2u) << "the inner pair does not";
    EXPECT_TRUE(hook->isActive());

    hook->setMaximum(10);
    hook->end();
    EXPECT_FALSE(hook->isActive());
    // The outer end moves the position to the maximum, which gives the 100 percent below. It also
    // drops the status "working", leaving just the title and the dots.
    EXPECT_EQ(hook->getPosition(), 10);
    EXPECT_EQ(log->back(), "write:(100.00 %) Packing ...");
}

TEST_F(FConsoleHookDrawing, AnEmptyRangeCountsAsNoProgress)
{
    auto* hook = new FConsoleHook(*console, FConsoleHook::Style::TextLine, "t");
    // The owner holds the object, while the plain pointer is kept to reach getFraction.
    IPtr<ProgressHook> owner = adopt(static_cast<ProgressHook*>(hook));
    // Minimum and maximum are now both 0; dividing by that range must be avoided, so the fraction
    // is 0 at any position.
    hook->setMaximum(0);
    hook->setPosition(5);
    EXPECT_EQ(hook->getFraction(), 0);
    EXPECT_EQ(log->back(), "write:(0.00 %) t ...");
}
