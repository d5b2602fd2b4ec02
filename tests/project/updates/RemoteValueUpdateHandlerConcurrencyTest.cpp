#include "project/updates/RemoteValueUpdateHandlerImpl.h"

#include "services/MainThreadPass.h"
#include "tests/project/updates/ValueUpdateSupport.h"
#include "tests/remote/support/RemoteTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

using namespace ValueUpdateTest;
using RemoteVUX::RemoteValueUpdateHandlerImpl;
using RemoteVUX::ValueUpdateCollection;

namespace {

class ValueUpdateHandlerConcurrency : public RemoteTest::FreshLocalNode { };

// A switch the host flips 1000 times, in rounds, while a client polls without pause: after each
// round, once the client polled twice more, its last answer shows the switch as the host left it,
// whatever the timing: no change is lost to a poll that held the handler at that moment.
TEST_F(ValueUpdateHandlerConcurrency, ContinuousPollingEndsWithTheFinalState)
{
    WatchedValue toggled;
    auto handler = makeObject<RemoteValueUpdateHandlerImpl>();
    ASSERT_TRUE(handler->addValue(toggled.remote(), 7));
    // Values that never change make every poll's walk long, so the host's changes meet polls.
    std::vector<std::unique_ptr<WatchedValue>> still;
    for (int index = 0; index < 2000; ++index) {
        still.push_back(std::make_unique<WatchedValue>());
        ASSERT_TRUE(handler->addValue(still.back()->remote(), 100 + index));
    }
    constexpr int kRounds = 20;
    constexpr int kChangesPerRound = 50;

    std::atomic<bool> hostDone { false };
    std::atomic<int> polls { 0 };
    std::mutex seenLock;
    double lastSeen = -1.0; // the value of the latest answer that was not null
    std::thread poller([&] {
        while (!hostDone.load()) {
            IPtr<ValueUpdateCollection> answer = adopt(handler->getUpdates());
            if (answer) {
                const PollForm form = formOf(*answer);
                EXPECT_EQ(form.ids, (std::vector<std::int64_t> { 7 }));
                if (!form.values.empty()) {
                    std::lock_guard locked(seenLock);
                    lastSeen = form.values.back();
                }
            }
            ++polls;
        }
    });
    int change = 0;
    for (int round = 0; round < kRounds; ++round) {
        float state = 0.0f;
        for (int step = 0; step < kChangesPerRound; ++step, ++change) {
            state = change % 2 == 0 ? 1.0f : 0.0f;
            toggled.hostChanges(state);
        }
        const int before = polls.load();
        while (polls.load() < before + 2)
            std::this_thread::yield();
        std::lock_guard locked(seenLock);
        EXPECT_EQ(lastSeen, static_cast<double>(state)) << "round " << round;
    }
    hostDone = true;
    poller.join();
    EXPECT_EQ(change, kRounds * kChangesPerRound);
    IPtr<ValueUpdateCollection> after = adopt(handler->getUpdates());
    EXPECT_FALSE(after) << "every mark was taken by a poll";
}

} // namespace
