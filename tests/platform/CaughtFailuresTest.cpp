/*
 * Checks that exceptions caught by the platform code reach the installed reporter and stop nothing
 * else. The fixture installs a reporter that writes to a global list and restores the earlier one
 * afterwards, since the reporter is shared by the whole process.
 */
#include "platform/CaughtFailures.h"
#include "platform/MainRunLoop.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Global because the reporter is a plain function pointer and can carry no state of its own.
std::vector<std::string> g_reports;

void record(const char* where, const char* what)
{
    g_reports.push_back(std::string(where) + ": " + what);
}

// Records the reports for its life and puts the previous reporter back.
class RecordedFailures : public testing::Test {
protected:
    void SetUp() override
    {
        g_reports.clear();
        m_previous = Platform::setCaughtFailureReporter(&record);
    }
    void TearDown() override { Platform::setCaughtFailureReporter(m_previous); }

private:
    Platform::CaughtFailureReporter m_previous = nullptr;
};

} // namespace

TEST_F(RecordedFailures, TheMainRunLoopReportsWhatItsCallbacksThrowAndRunsTheRest)
{
    auto& loop = Platform::MainRunLoop::instance();
    int ran = 0;
    loop.post([] { throw std::runtime_error("the callback failed"); });
    loop.post([] { throw 1; });
    // Posted after the two that throw, so ran reaches 1 only if the loop goes on past both;
    // otherwise runUntil gives up after a second and returns false.
    loop.post([&] { ++ran; });
    EXPECT_TRUE(loop.runUntil([&] { return ran == 1; }, 1s));
    EXPECT_EQ(g_reports,
        (std::vector<std::string> { "main run loop: the callback failed", "main run loop: unknown exception" }));
}

TEST_F(RecordedFailures, AReporterThatThrowsIsIgnoredAndSettingAnotherAnswersThePrevious)
{
    const auto throwing = [](const char*, const char*) { throw std::runtime_error("reporter"); };
    EXPECT_EQ(Platform::setCaughtFailureReporter(throwing), &record);
    try {
        throw std::logic_error("caught");
    } catch (...) {
        // Called inside the handler, while the exception is still the current one.
        Platform::reportCaughtFailure("test"); // must not throw
    }
    EXPECT_EQ(Platform::setCaughtFailureReporter(&record), static_cast<Platform::CaughtFailureReporter>(throwing));
    EXPECT_TRUE(g_reports.empty());
}
