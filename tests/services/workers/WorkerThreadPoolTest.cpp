/*
 * Checks how the pool makes, reuses and ends threads, how it ties a queued job to a context
 * object, and what aborting, ending threads and destruction do to running and queued jobs. Many
 * tests occupy the threads with gated jobs, build up a queue behind them, open the gate and read
 * the outcome from what the jobs noted. Where the pool lives in an inner block, its destructor has
 * returned before the results are compared. Two tests use load and timing instead, to bring out
 * deadlocks and missed wake-ups.
 */
#include "services/workers/WorkerThreadPool.h"

#include "core/base/FObject.h"
#include "core/threads/IThreadObserver.h"
#include "tests/core/Eventually.h"
#include "tests/core/ReferenceCount.h"
#include "tests/services/workers/RecordingJob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using TestSupport::countOf;
using TestSupport::eventually;
using TestSupport::Journal;
using TestSupport::RecordingJob;
using Events = std::vector<std::string>;

namespace {

// Notes the names of the threads made while it is installed.
class ThreadNames : public IThreadObserver {
public:
    // The destructor clears the observer instead of restoring an earlier one, so these objects
    // must not be nested.
    ThreadNames() { FThread::setObserver(this); }
    ~ThreadNames() override { FThread::setObserver(nullptr); }
    void threadCreated(FThread& thread) override
    {
        std::lock_guard lock(m_mutex);
        // Copies the text, so the name can still be read after the thread is gone.
        m_names.emplace_back(static_cast<const char*>(thread.getName().rawBuffer()));
    }
    void threadDestroyed(FThread&) override { }
    [[nodiscard]] std::vector<std::string> names() const
    {
        std::lock_guard lock(m_mutex);
        return m_names;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_names;
};

// Notes the thread it ran on.
class ThreadNotingJob : public FWorkClass {
public:
    ThreadNotingJob(std::mutex& mutex, std::vector<std::pair<int, std::thread::id>>& runs, int number)
        : m_mutex(mutex)
        , m_runs(runs)
        , m_number(number)
    { }
    void doWork(void*) override
    {
        // The mutex belongs to the test, which takes the same one to poll the size of the list
        // while jobs are still adding to it.
        std::lock_guard lock(m_mutex);
        m_runs.emplace_back(m_number, std::this_thread::get_id());
    }
    void finished() override { delete this; }

private:
    std::mutex& m_mutex;
    std::vector<std::pair<int, std::thread::id>>& m_runs;
    const int m_number;
};

// Counts how its runner ended it.
class CountingJob : public FWorkClass {
public:
    explicit CountingJob(std::atomic<int>& finishedCount)
        : m_finishedCount(finishedCount)
    { }
    void doWork(void*) override { }
    // The pool calls this for a job it drops as well as for one it ran, so the counter covers both
    // endings.
    void finished() override
    {
        ++m_finishedCount;
        delete this;
    }

private:
    std::atomic<int>& m_finishedCount;
};

// When asked to abort, tries to queue another job on the pool and notes whether that worked.
class RequeueingJob : public FWorkClass {
public:
    RequeueingJob(WorkerThreadPool& pool, Journal& journal)
        : m_pool(pool)
        , m_journal(journal)
    { }
    void doWork(void*) override
    {
        m_journal.note("running");
        // Keeps the pool's thread busy until the abort arrives from another thread, so that the
        // addJob() below happens while the pool is being destroyed.
        static_cast<void>(eventually([this] { return m_aborted.load(); }));
        auto* next = new RecordingJob(m_journal, "next");
        const bool queued = m_pool.addJob(next, nullptr, nullptr);
        m_journal.note(queued ? "queued" : "refused");
        // A refused job still belongs to the caller, and the pool will not call finished() on it,
        // so it has to be deleted here.
        if (!queued)
            delete next;
    }
    void finished() override { delete this; }
    void abort(bool) override { m_aborted.store(true); }

private:
    WorkerThreadPool& m_pool;
    Journal& m_journal;
    std::atomic<bool> m_aborted = false;
};

} // namespace

TEST(WorkerThreadPoolConcurrency, ThreadsAreMadeOnDemandAndNumberedByTheThreadsBeforeThem)
{
    // Declared before the pool, so that the observer stays installed until the pool is gone.
    ThreadNames names;
    Journal journal;
    std::atomic<bool> gate = false;
    {
        WorkerThreadPool pool(4);
        ASSERT_TRUE(pool.addJob(new RecordingJob(journal, "A", &gate), nullptr, nullptr));
        // Once A occupies the first thread, B can run only on a second one. Two threads are then
        // enough, although the pool may have four.
        ASSERT_TRUE(eventually([&] { return journal.contains("A run"); }));
        ASSERT_TRUE(pool.addJob(new RecordingJob(journal, "B", &gate), nullptr, nullptr));
        ASSERT_TRUE(eventually([&] { return journal.contains("B run"); }));
        EXPECT_EQ(pool.countThreads(), 2);
        gate = true;
    }
    // The first thread had none before it and is #0; the second had one before it and is #1.
    EXPECT_EQ(names.names(), (std::vector<std::string> { "MultiWorkerThread #0", "MultiWorkerThread #1" }));
}

TEST(WorkerThreadPoolConcurrency, WithOneThreadJobsRunOneAfterAnotherInQueueOrder)
{
    std::mutex mutex;
    std::vector<std::pair<int, std::thread::id>> runs;
    {
        WorkerThreadPool pool(1);
        for (int number = 0; number < 10; ++number)
            ASSERT_TRUE(pool.addJob(new ThreadNotingJob(mutex, runs, number), nullptr, nullptr));
        ASSERT_TRUE(eventually([&] {
            std::lock_guard lock(mutex);
            return runs.size() == 10;
        }));
        EXPECT_EQ(pool.countThreads(), 1);
    }
    // All ten jobs have made their entry, so the list no longer changes and can be read without
    // the lock.
    for (int number = 0; number < 10; ++number) {
        EXPECT_EQ(runs[std::size_t(number)].first, number);
        EXPECT_EQ(runs[std::size_t(number)].second, runs[0].second);
    }
}

TEST(WorkerThreadPoolConcurrency, IdleThreadsButTheOldestEndAfterTheIdleTimeout)
{
    // With 0 a thread may end as soon as it finds no job; with 20 it first waits that many
    // milliseconds. Both must leave exactly one thread.
    for (const std::int32_t idleMs : { 0, 20 }) {
        SCOPED_TRACE(idleMs);
        Journal journal;
        std::atomic<bool> gate = false;
        WorkerThreadPool pool(3);
        pool.setIdleTimeout(idleMs);
        // The jobs share one shut gate, so each keeps a thread to itself and the pool has to grow
        // to its limit of three.
        for (const char* name : { "A", "B", "C" })
            ASSERT_TRUE(pool.addJob(new RecordingJob(journal, name, &gate), nullptr, nullptr));
        ASSERT_TRUE(eventually([&] { return journal.contains("C run"); }));
        EXPECT_EQ(pool.countThreads(), 3);
        gate = true;
        EXPECT_TRUE(eventually([&] { return pool.countThreads() == 1; }));
        // Well past the time-out, the oldest thread is still there and still takes jobs.
        FThread::sleep(idleMs + 50);
        EXPECT_EQ(pool.countThreads(), 1);
        ASSERT_TRUE(pool.addJob(new RecordingJob(journal, "D"), nullptr, nullptr));
        EXPECT_TRUE(eventually([&] { return journal.contains("D finished"); }));
    }
}

TEST(WorkerThreadPoolConcurrency, AContextHasAtMostOneQueuedJob)
{
    Journal journal;
    std::atomic<bool> gate = false;
    auto context = makeObject<FObject>();
    WorkerThreadPool pool(1);
    ASSERT_TRUE(pool.addJob(new RecordingJob(journal, "blocker", &gate), nullptr, nullptr));
    ASSERT_TRUE(eventually([&] { return journal.contains("blocker run"); }));

    ASSERT_TRUE(pool.addJob(new RecordingJob(journal, "first"), context.get(), nullptr));
    // One reference is the test's own, the other is held by the pool for the queued job.
    EXPECT_EQ(countOf(context), 2u);
    EXPECT_TRUE(pool.isQueued(context.get()));
    // Kept in a unique_ptr because the pool does not take over a job it refuses. Had it been
    // accepted, finished() would delete it as well.
    auto refused = std::make_unique<RecordingJob>(journal, "refused");
    EXPECT_FALSE(pool.addJob(refused.get(), context.get(), nullptr));
    EXPECT_EQ(countOf(context), 2u);
    // Counts only "first": the blocker is already running and no longer in the queue.
    EXPECT_EQ(pool.countJobs(), 1);

    // Once its job has left the queue to run, the context is taken again.
    gate = true;
    std::atomic<bool> secondGate = false;
    ASSERT_TRUE(eventually([&] { return journal.contains("blocker finished"); }));
    // The context is free as soon as "first" leaves the queue, even if that job is still running.
    ASSERT_TRUE(eventually([&] { return !pool.isQueued(context.get()); }));
    ASSERT_TRUE(pool.addJob(new RecordingJob(journal, "second", &secondGate), context.get(), nullptr));
    secondGate = true;
    ASSERT_TRUE(eventually([&] { return journal.contains("second finished"); }));
    // Polled because the pool may let go of the context a little after the job has noted
    // "finished".
    EXPECT_TRUE(eventually([&] { return countOf(context) == 1u; }));
    EXPECT_FALSE(journal.contains("refused run"));
}

TEST(WorkerThreadPoolConcurrency, QueuedJobsCanBePromotedAndRemoved)
{
    Journal journal;
    std::atomic<bool> gate = false;
    auto first = makeObject<FObject>();
    auto second = makeObject<FObject>();
    auto third = makeObject<FObject>();
    {
        WorkerThreadPool pool(1);
        ASSERT_TRUE(pool.addJob(new RecordingJob(journal, "blocker", &gate), nullptr, nullptr));
        ASSERT_TRUE(eventually([&] { return journal.contains("blocker run"); }));
        ASSERT_TRUE(pool.addJob(new RecordingJob(journal, "1"), first.get(), nullptr));
        ASSERT_TRUE(pool.addJob(new RecordingJob(journal, "2"), second.get(), nullptr));
        ASSERT_TRUE(pool.addJob(new RecordingJob(journal, "3"), third.get(), nullptr));
        // The queue goes from 1, 2, 3 to 3, 1, 2, and removing 2 leaves 3, 1. The blocker holds
        // the only thread meanwhile, so none of them can start early.
        EXPECT_TRUE(pool.promoteJob(third.get()));
        // Removal ends the job within the call, with abort(true) and then finished(). That is why
        // both events of 2 come before "blocker done", and why its context is back to one
        // reference below.
        EXPECT_TRUE(pool.removeJob(second.get()));
        EXPECT_FALSE(pool.removeJob(second.get()));
        EXPECT_FALSE(pool.promoteJob(second.get()));
        EXPECT_EQ(countOf(second), 1u);
        gate = true;
        ASSERT_TRUE(eventually([&] { return journal.contains("1 finished"); }));
    }
    EXPECT_EQ(journal.events(),
        (Events { "blocker run", "2 abort 1", "2 finished", "blocker done", "blocker finished", "3 run", "3 done",
            "3 finished", "1 run", "1 done", "1 finished" }));
}

TEST(WorkerThreadPoolConcurrency, TheRunningJobOfAContextCanBeAskedToAbortWithoutWaiting)
{
    Journal journal;
    std::atomic<bool> gate = false; // never opened: the job returns because it is asked to abort
    auto context = makeObject<FObject>();
    auto other = makeObject<FObject>();
    WorkerThreadPool pool(2);
    // No job runs for this context yet, so there is nothing to ask.
    EXPECT_FALSE(pool.abortRunningJob(context.get()));
    ASSERT_TRUE(pool.addJob(new RecordingJob(journal, "A", &gate), context.get(), nullptr));
    ASSERT_TRUE(eventually([&] { return journal.contains("A run"); }));
    // A is running, but neither another object nor null may select it.
    EXPECT_FALSE(pool.abortRunningJob(other.get()));
    EXPECT_FALSE(pool.abortRunningJob(nullptr));
    EXPECT_TRUE(pool.abortRunningJob(context.get()));
    ASSERT_TRUE(eventually([&] { return journal.contains("A finished"); }));
    EXPECT_EQ(journal.events(), (Events { "A run", "A abort 1", "A done", "A finished" }));
    EXPECT_TRUE(eventually([&] { return countOf(context) == 1u; }));
}

TEST(WorkerThreadPoolConcurrency, EndingThreadsRunsTheQueueFirstThenEndsEveryThreadTheOldestToo)
{
    Journal journal;
    std::atomic<bool> gate = false;
    WorkerThreadPool pool(2);
    // A and B take the two threads and wait at the gate, while C and D stay queued.
    for (const char* name : { "A", "B", "C", "D" })
        ASSERT_TRUE(pool.addJob(new RecordingJob(journal, name, &gate), nullptr, nullptr));
    ASSERT_TRUE(eventually([&] { return journal.contains("B run"); }));
    // endThreads() blocks until the threads have ended, and they cannot end before the gate opens.
    // It therefore runs on a thread of its own, leaving this one free to open the gate.
    std::future<bool> ended = std::async(std::launch::async, [&pool] { return pool.endThreads(); });
    // Still waiting after 50 ms shows that the call neither aborts the running jobs nor returns
    // early.
    EXPECT_EQ(ended.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    gate = true;
    ASSERT_EQ(ended.wait_for(std::chrono::minutes(1)), std::future_status::ready);
    EXPECT_TRUE(ended.get());
    EXPECT_EQ(pool.countThreads(), 0);
    for (const char* name : { "A", "B", "C", "D" })
        EXPECT_TRUE(journal.contains(std::string(name) + " finished")) << name;

    // The pool still takes jobs; its threads now end as soon as they find no job.
    ASSERT_TRUE(pool.addJob(new RecordingJob(journal, "E"), nullptr, nullptr));
    EXPECT_TRUE(eventually([&] { return journal.contains("E finished"); }));
    EXPECT_TRUE(pool.endThreads());
    EXPECT_EQ(pool.countThreads(), 0);
}

TEST(WorkerThreadPoolConcurrency, EndingThreadsFromAPoolJobIsRefused)
{
    class EndingJob : public FWorkClass {
    public:
        EndingJob(WorkerThreadPool& pool, std::promise<bool>& result)
            : m_pool(pool)
            , m_result(result)
        { }
        // Waiting here for the pool's threads would mean waiting for the thread that makes the
        // call, so the pool has to answer false at once.
        void doWork(void*) override { m_result.set_value(m_pool.endThreads()); }
        void finished() override { delete this; }

    private:
        WorkerThreadPool& m_pool;
        std::promise<bool>& m_result;
    };

    // Declared before the pool, so that the promise outlives the job that sets it.
    std::promise<bool> result;
    std::future<bool> answer = result.get_future();
    WorkerThreadPool pool(1);
    ASSERT_TRUE(pool.addJob(new EndingJob(pool, result), nullptr, nullptr));
    ASSERT_EQ(answer.wait_for(std::chrono::minutes(1)), std::future_status::ready);
    EXPECT_FALSE(answer.get());
}

TEST(WorkerThreadPoolConcurrency, DestructionAbortsTheRunningJobAndDropsTheQueuedOnesUnrun)
{
    Journal journal;
    {
        WorkerThreadPool pool(1);
        ASSERT_TRUE(pool.addJob(new RequeueingJob(pool, journal), nullptr, nullptr));
        ASSERT_TRUE(eventually([&] { return journal.contains("running"); }));
        // These queue up behind the job on the only thread. The end of the block destroys the
        // pool, which lets the running job finish its work first and then drops B, C and D in
        // queue order.
        for (const char* name : { "B", "C", "D" })
            ASSERT_TRUE(pool.addJob(new RecordingJob(journal, name), nullptr, nullptr));
    }
    // The running job, asked to abort, finds the pool refusing jobs.
    EXPECT_EQ(journal.events(),
        (Events {
            "running", "refused", "B abort 1", "B finished", "C abort 1", "C finished", "D abort 1", "D finished" }));
}

TEST(WorkerThreadPoolConcurrency, CreatingFillingAndDestroyingPoolsNeverDeadlocks)
{
    // Threads end by their 1 ms idle time-out while pools are destroyed around them. The loop runs
    // on its own thread so that a deadlock fails the test instead of hanging it.
    constexpr int kRounds = 2000;
    constexpr int kJobsPerRound = 6;
    // Shared with the loop because after a time-out the detached thread goes on using the counters
    // when this function has already returned.
    auto rounds = std::make_shared<std::atomic<int>>(0);
    auto lostJobs = std::make_shared<std::atomic<int>>(0);
    std::packaged_task<void()> loop([rounds, lostJobs] {
        for (int round = 0; round < kRounds; ++round) {
            // Declared outside the pool's block, since jobs dropped by the pool's destructor still
            // count themselves here.
            std::atomic<int> finishedCount = 0;
            {
                WorkerThreadPool pool(4);
                pool.setIdleTimeout(1);
                for (int job = 0; job < kJobsPerRound; ++job)
                    static_cast<void>(pool.addJob(new CountingJob(finishedCount), nullptr, nullptr));
                // Even rounds let all jobs finish and then sleep 0, 2 or 1 ms (rounds 0, 2, 4), so
                // destruction falls before, around or after the 1 ms idle time-out. Odd rounds
                // destroy the pool at once, with jobs possibly still queued or running.
                if (round % 2 == 0) {
                    static_cast<void>(eventually([&] { return finishedCount.load() == kJobsPerRound; }));
                    FThread::sleep(round % 3);
                }
            }
            // Run or dropped, each of the six jobs must be finished exactly once by the time the
            // pool is gone.
            if (finishedCount.load() != kJobsPerRound)
                ++*lostJobs;
            ++*rounds;
        }
    });
    std::future<void> done = loop.get_future();
    std::thread runner(std::move(loop));
    if (done.wait_for(std::chrono::minutes(5)) != std::future_status::ready) {
        // Destroying a joinable std::thread would end the whole test program, and joining would
        // hang with the loop.
        runner.detach();
        FAIL() << "deadlocked after " << rounds->load() << " rounds";
    }
    runner.join();
    EXPECT_EQ(rounds->load(), kRounds);
    EXPECT_EQ(lostJobs->load(), 0);
}

namespace {

// Notes how long it waited in the queue.
class TimedJob : public FWorkClass {
public:
    TimedJob(std::atomic<int>& finishedCount, std::atomic<std::int64_t>& longestWaitUs)
        : m_finishedCount(finishedCount)
        , m_longestWaitUs(longestWaitUs)
    { }
    void doWork(void*) override
    {
        const auto waited
            = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_queued)
                  .count();
        std::int64_t longest = m_longestWaitUs.load();
        // Raises the shared maximum without a lock. A failed exchange loads the current value into
        // longest: with 80 waited and 50 stored, another job storing 90 first makes the exchange
        // fail, and since 80 is not above 90 the loop ends.
        while (waited > longest && !m_longestWaitUs.compare_exchange_weak(longest, waited)) { }
    }
    void finished() override
    {
        ++m_finishedCount;
        delete this;
    }

private:
    std::atomic<int>& m_finishedCount;
    std::atomic<std::int64_t>& m_longestWaitUs;
    // Taken when the job is constructed, just before addJob(), so the measured wait includes the
    // time spent in that call.
    const std::chrono::steady_clock::time_point m_queued = std::chrono::steady_clock::now();
};

} // namespace

TEST(WorkerThreadPoolConcurrency, ThreadsThatLookForWorkBeforeSleepingLeaveNoJobWaiting)
{
    // Jobs come from three threads at uneven gaps, so that they meet threads running a job,
    // looking for the next one and falling asleep. A job added while a thread looks wakes nobody:
    // one whose looking thread gave up unseen would wait for the threads' one-second recheck.
    constexpr int kProducers = 3;
    constexpr int kJobsEach = 3000;
    WorkerThreadPool pool(3);
    pool.setIdleTimeout(-1);
    pool.setSpinMicros(20);
    std::atomic<int> finishedCount = 0;
    std::atomic<std::int64_t> longestWaitUs = 0;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < kJobsEach; ++i) {
                ASSERT_TRUE(pool.addJob(new TimedJob(finishedCount, longestWaitUs), nullptr, nullptr));
                // Gaps run from 0 to 59 microseconds, on both sides of the 20 the threads spend
                // looking. The 13 shifts the producers against each other: they start with gaps of
                // 0, 13 and 26.
                const auto gap = std::chrono::microseconds((i * 7 + p * 13) % 60);
                const auto until = std::chrono::steady_clock::now() + gap;
                // Spins because a sleep could last far longer than gaps this short.
                while (std::chrono::steady_clock::now() < until) { }
            }
        });
    }
    for (std::thread& producer : producers)
        producer.join();
    EXPECT_TRUE(eventually([&] { return finishedCount.load() == kProducers * kJobsEach; }));
    EXPECT_EQ(finishedCount.load(), kProducers * kJobsEach);
    // Half of the one-second recheck: a job found only by that recheck can exceed this limit,
    // while ordinary scheduling delays stay well below it.
    EXPECT_LT(longestWaitUs.load(), 500'000) << "a job waited for a thread that was never woken";
}
