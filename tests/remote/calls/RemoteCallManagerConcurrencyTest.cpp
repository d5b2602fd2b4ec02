/*
 * Runs scripted calls through a RemoteCallManager and checks which thread executes them, who is
 * asked when a call outlives its time-out, and what an abandoned call returns. A test hands call()
 * a ScriptedCall and, if it wants to be asked, a TimeOutAnswer; call() blocks until there is a
 * result. The scripted call waits on a condition variable, so that cancel() from another thread
 * can end it early. Both helpers record threads and counts, which the tests read after call() has
 * returned. The fixture makes the test's thread the main thread, and that decides which of the two
 * time-out questions is put.
 */
#include "remote/calls/RemoteCallManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

using Remote::DefaultMainThreadDetector;
using Remote::RemoteCallManager;
using namespace std::chrono_literals;

namespace {

// A call that takes the time given, or until it is cancelled; records where it ran.
class ScriptedCall : public FObject, public Remote::IRemoteCallItemContext {
public:
    // The duration is how long execute() waits, timeOutMs is what the manager is told. A call
    // overruns when the first is larger, as with 400 ms against 50.
    ScriptedCall(std::chrono::milliseconds duration, std::int32_t timeOutMs, Remote::DispatchResult result = 7)
        : m_duration(duration)
        , m_timeOutMs(timeOutMs)
        , m_result(result)
    { }

    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<Remote::IRemoteCallItemContext>(this, iid, object))
            return kResultOk;
        return FObject::queryInterface(iid, object);
    }
    std::uint32_t addRef() override { return FObject::addRef(); }
    std::uint32_t release() override { return FObject::release(); }

    Remote::DispatchResult execute() override
    {
        m_thread = std::this_thread::get_id();
        std::unique_lock locked(m_lock);
        // The predicate covers spurious wake-ups and also a cancel that came before the wait
        // began: m_cancelled is then already true and wait_for() returns at once. It yields false
        // when the full duration passes without a cancel.
        if (m_changed.wait_for(locked, m_duration, [&] { return m_cancelled; }))
            return Remote::kDispatchTransportFailure; // cut short, as a transport whose connection is cut
        return m_result;
    }
    void cancel() override
    {
        {
            // The flag changes under the lock, so execute() cannot test it, find it false and then
            // miss the notification before it sleeps.
            std::lock_guard locked(m_lock);
            m_cancelled = true;
        }
        ++m_cancels;
        m_changed.notify_all();
    }
    std::int32_t getTimeOut() override { return m_timeOutMs; }

    std::thread::id m_thread;
    std::atomic<int> m_cancels { 0 };

private:
    std::chrono::milliseconds m_duration;
    std::int32_t m_timeOutMs;
    Remote::DispatchResult m_result;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_cancelled = false;
};

// Answers the time-out question as told and records who asked on which thread.
class TimeOutAnswer : public FObject, public Remote::IRemoteCallTimeOutCallback {
public:
    explicit TimeOutAnswer(bool abandon)
        : m_abandon(abandon)
    { }

    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<Remote::IRemoteCallTimeOutCallback>(this, iid, object))
            return kResultOk;
        return FObject::queryInterface(iid, object);
    }
    std::uint32_t addRef() override { return FObject::addRef(); }
    std::uint32_t release() override { return FObject::release(); }

    // Returning true abandons the call, false lets it go on.
    bool onTimeOutInCallingThread(const std::atomic<bool>* finished) override
    {
        ++m_inCallingThread;
        m_askedOn = std::this_thread::get_id();
        // A null flag is recorded as not finished.
        m_finishedWhenAsked = finished && finished->load();
        return m_abandon;
    }
    bool onTimeOut(const std::atomic<bool>* /*finished*/) override
    {
        ++m_elsewhere;
        m_askedOn = std::this_thread::get_id();
        return m_abandon;
    }

    std::atomic<int> m_inCallingThread { 0 };
    std::atomic<int> m_elsewhere { 0 };
    std::thread::id m_askedOn;
    // Starts true, so a false seen by a test must have been stored by onTimeOutInCallingThread();
    // onTimeOut() leaves it alone.
    bool m_finishedWhenAsked = true;

private:
    bool m_abandon;
};

// The test's thread is the main thread while a test runs.
class RemoteCallManagerConcurrency : public testing::Test {
protected:
    // The detector's record is static and outlives a fixture, hence the clearing in TearDown().
    void SetUp() override { DefaultMainThreadDetector::setMainThread(); }
    void TearDown() override { DefaultMainThreadDetector::clearMainThread(); }
};

} // namespace

TEST_F(RemoteCallManagerConcurrency, CallWithinItsTimeOutRunsOnTheCallThreadAndAsksNothing)
{
    RemoteCallManager manager;
    auto call = makeObject<ScriptedCall>(5ms, 2000, 42);
    auto answer = makeObject<TimeOutAnswer>(false);
    EXPECT_EQ(manager.call(call.get(), answer.get()), 42);
    EXPECT_NE(call->m_thread, std::this_thread::get_id());
    EXPECT_EQ(answer->m_inCallingThread.load() + answer->m_elsewhere.load(), 0);
}

TEST_F(RemoteCallManagerConcurrency, MainThreadCallPastItsTimeOutIsAskedOnceOnTheMainThreadAndGoesOn)
{
    RemoteCallManager manager;
    // The call runs 350 ms past its time-out. A question repeated every 50 ms would bring the
    // count far above the one expected below.
    auto call = makeObject<ScriptedCall>(400ms, 50, 42);
    auto answer = makeObject<TimeOutAnswer>(false);
    EXPECT_EQ(manager.call(call.get(), answer.get()), 42) << "a call not abandoned ends with its own result";
    EXPECT_EQ(answer->m_inCallingThread.load(), 1);
    EXPECT_EQ(answer->m_elsewhere.load(), 0);
    EXPECT_EQ(answer->m_askedOn, std::this_thread::get_id());
    EXPECT_FALSE(answer->m_finishedWhenAsked);
    EXPECT_EQ(call->m_cancels.load(), 0);
}

TEST_F(RemoteCallManagerConcurrency, CallFromAnotherThreadIsAskedThroughOnTimeOut)
{
    RemoteCallManager manager;
    auto call = makeObject<ScriptedCall>(300ms, 50, 42);
    auto answer = makeObject<TimeOutAnswer>(false);
    Remote::DispatchResult result = 0;
    // The new thread is not the recorded main thread, so the manager takes the other question.
    // join() orders the write of result before its read.
    std::thread other([&] { result = manager.call(call.get(), answer.get()); });
    other.join();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(answer->m_elsewhere.load(), 1);
    EXPECT_EQ(answer->m_inCallingThread.load(), 0);
}

TEST_F(RemoteCallManagerConcurrency, AbandonCancelsTheCallAndStopsWatching)
{
    RemoteCallManager manager;
    // Ten seconds against the 5 s bound below: the test passes only if the cancel really ends the
    // wait.
    auto stuck = makeObject<ScriptedCall>(10s, 50, 42);
    auto answer = makeObject<TimeOutAnswer>(true);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(manager.call(stuck.get(), answer.get()), Remote::kDispatchTransportFailure);
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s) << "the cancel cut the call short";
    EXPECT_EQ(stuck->m_cancels.load(), 1);
    EXPECT_FALSE(manager.isWatching());

    // This call also overruns, 200 ms against 20, and the answer would again be to abandon.
    // Getting 9 instead of the transport failure shows that watching stayed off; the question
    // count is still the 1 from the first call.
    auto later = makeObject<ScriptedCall>(200ms, 20, 9);
    EXPECT_EQ(manager.call(later.get(), answer.get()), 9);
    EXPECT_EQ(answer->m_inCallingThread.load(), 1) << "later calls are no longer asked about";
    EXPECT_EQ(later->m_cancels.load(), 0);
}

TEST_F(RemoteCallManagerConcurrency, WithoutCallbackACallPastItsTimeOutIsAbandoned)
{
    RemoteCallManager manager;
    auto stuck = makeObject<ScriptedCall>(10s, 30, 42);
    // With nobody to ask, the manager itself decides to cancel.
    EXPECT_EQ(manager.call(stuck.get(), nullptr), Remote::kDispatchTransportFailure);
    EXPECT_EQ(stuck->m_cancels.load(), 1);
}

TEST_F(RemoteCallManagerConcurrency, CallsEndingAtTheirTimeOutNeverHangTheManagersEnd)
{
    // The call's end and the time-out question race; neither side may wait for the other for good.
    for (int round = 0; round < 30; ++round) {
        auto manager = std::make_unique<RemoteCallManager>();
        auto answer = makeObject<TimeOutAnswer>(false);
        for (int call = 0; call < 3; ++call) {
            // Duration and time-out are equal, so either side may come first. The answer is false,
            // which makes the result 5 in both cases.
            auto racing = makeObject<ScriptedCall>(10ms, 10, 5);
            EXPECT_EQ(manager->call(racing.get(), answer.get()), 5);
        }
        // Each of the three calls may be asked about once at most; how many are depends on the
        // race.
        EXPECT_LE(answer->m_inCallingThread.load(), 3);
        manager.reset(); // joins the call thread
    }
}

TEST_F(RemoteCallManagerConcurrency, CallsFromSeveralThreadsRunOneAfterAnother)
{
    RemoteCallManager manager;
    std::atomic<int> running { 0 };
    std::atomic<int> overlaps { 0 };
    class Counting : public ScriptedCall {
    public:
        // The duration given to the base goes unused because execute() is replaced. The 5000 ms
        // time-out is far above the 80 ms that 40 calls of 2 ms need in sequence.
        Counting(std::atomic<int>& running, std::atomic<int>& overlaps)
            : ScriptedCall(0ms, 5000)
            , m_running(running)
            , m_overlaps(overlaps)
        { }
        Remote::DispatchResult execute() override
        {
            // The increment returns the new value, so 2 means another execute() is still between
            // its increment and its decrement. The sleep widens that window.
            if (++m_running > 1)
                ++m_overlaps;
            std::this_thread::sleep_for(2ms);
            --m_running;
            return Remote::kDispatchOk;
        }
        std::atomic<int>& m_running;
        std::atomic<int>& m_overlaps;
    };
    std::vector<std::thread> callers;
    for (int caller = 0; caller < 4; ++caller)
        callers.emplace_back([&] {
            for (int call = 0; call < 10; ++call) {
                auto counting = makeObject<Counting>(running, overlaps);
                EXPECT_EQ(manager.call(counting.get(), nullptr), Remote::kDispatchOk);
            }
        });
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(overlaps.load(), 0);
}

TEST_F(RemoteCallManagerConcurrency, DefaultDetectorKnowsOnlyTheRecordedThread)
{
    RemoteCallManager manager;
    IPtr<Remote::IMainThreadDetector> detector = manager.getMainThreadDetector();
    ASSERT_TRUE(detector);
    EXPECT_TRUE(detector->isMainThread());
    // Starts true, so that false can only have come from the other thread.
    bool elsewhere = true;
    std::thread([&] { elsewhere = detector->isMainThread(); }).join();
    EXPECT_FALSE(elsewhere);
    // After clearing, no thread counts as the main thread, not even the one recorded before.
    DefaultMainThreadDetector::clearMainThread();
    EXPECT_FALSE(detector->isMainThread());
}
