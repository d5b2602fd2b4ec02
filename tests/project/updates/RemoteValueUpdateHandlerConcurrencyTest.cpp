#include "project/updates/RemoteValueUpdateHandlerImpl.h"

#include "services/MainThreadPass.h"
#include "tests/project/updates/ValueUpdateSupport.h"
#include "tests/remote/support/RemoteTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace ValueUpdateTest;
using RemoteVUX::RemoteValueUpdateHandlerImpl;
using RemoteVUX::ValueUpdateCollection;

namespace {

class ValueUpdateHandlerConcurrency : public RemoteTest::FreshLocalNode { };

// A switch the host flips 1000 times while a client polls without pause: whatever the timing, the
// client's last answer shows the switch as the host left it, and no change is lost to a poll.
TEST_F(ValueUpdateHandlerConcurrency, ContinuousPollingEndsWithTheFinalState)
{
    WatchedValue toggled;
    auto handler = makeObject<RemoteValueUpdateHandlerImpl>();
    ASSERT_TRUE(handler->addValue(toggled.remote(), 7));
    constexpr int kChanges = 1000;

    std::atomic<bool> hostDone { false };
    std::atomic<int> polls { 0 };
    std::vector<double> reported; // only the poller writes it until joined
    std::thread poller([&] {
        auto pollOnce = [&] {
            IPtr<ValueUpdateCollection> answer = adopt(handler->getUpdates());
            ++polls;
            if (answer) {
                const PollForm form = formOf(*answer);
                EXPECT_EQ(form.ids, (std::vector<std::int64_t> { 7 }));
                reported.insert(reported.end(), form.values.begin(), form.values.end());
            }
        };
        while (!hostDone.load())
            pollOnce();
        pollOnce(); // the poll after the last change
    });
    while (polls.load() == 0)
        std::this_thread::yield(); // the client polls before the host starts
    for (int change = 0; change < kChanges; ++change) {
        toggled.hostChanges(change % 2 == 0 ? 1.0f : 0.0f);
        if (change % 50 == 0)
            std::this_thread::yield();
    }
    hostDone = true;
    poller.join();

    const double finalState = (kChanges - 1) % 2 == 0 ? 1.0 : 0.0;
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), finalState);
    IPtr<ValueUpdateCollection> after = adopt(handler->getUpdates());
    EXPECT_FALSE(after) << "every mark was taken by a poll";
}

} // namespace
