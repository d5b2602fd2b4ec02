/*
 * Drives a worker thread through queueing, pausing, aborting and terminating with jobs that write
 * each step into a journal, which is then compared with the expected events. A gate often holds
 * the first job inside doWork(), so that other jobs are queued while the worker is surely busy. As
 * jobs run on another thread, a test waits for the event it depends on before its next step.
 * Workers are made with new, and no test deletes one or touches it after terminate().
 */
#include "services/workers/FWorkerThread.h"

#include "platform/CaughtFailures.h"
#include "tests/core/Eventually.h"
#include "tests/services/workers/RecordingJob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

using TestSupport::eventually;
using TestSupport::Journal;
using TestSupport::RecordingJob;
using Events = std::vector<std::string>;

namespace {

// A worker whose idle hook counts, so a test can see it waiting.
class ObservedWorker : public FWorkerThread {
public:
    using FWorkerThread::FWorkerThread;
    // Atomic because the test polls it while the worker may be adding to it.
    std::atomic<int> idleCount = 0;

protected:
    void onIdle() override { ++idleCount; }
};

} // namespace

TEST(FWorkerThreadConcurrency, AWorkerWithoutJobsNeverStartsAThread)
{
    auto* worker = new FWorkerThread;
    EXPECT_STREQ(static_cast<const char*>(worker->getName().rawBuffer()), FWorkerThread::kDefaultName);
    // A zero handle shows that constructing the worker has not started a thread.
    EXPECT_EQ(worker->getHandle(), Platform::ThreadHandle(0));
    worker->terminate();
}

TEST(FWorkerThreadConcurrency, RunsJobsInQueueOrderAndJobsAddedFirstNext)
{
    Journal journal;
    std::atomic<bool> gate = false;
    auto* worker = new FWorkerThread("Ordered");
    ASSERT_TRUE(worker->addJob(new RecordingJob(journal, "A", &gate), nullptr));
    // A must have left the queue before D is added in front, or D would run ahead of it. With A
    // running, the queue goes from B, C to D, B, C.
    ASSERT_TRUE(eventually([&] { return journal.contains("A run"); }));
    ASSERT_TRUE(worker->addJob(new RecordingJob(journal, "B"), nullptr));
    ASSERT_TRUE(worker->addJob(new RecordingJob(journal, "C"), nullptr));
    ASSERT_TRUE(worker->addJobFirst(new RecordingJob(journal, "D"), nullptr));
    gate = true;
    // C is last in the queue, so once it has finished the journal is complete and terminate() has
    // nothing left to drop.
    ASSERT_TRUE(eventually([&] { return journal.contains("C finished"); }));
    worker->terminate();
    EXPECT_EQ(journal.events(),
        (Events { "A run", "A done", "A finished", "D run", "D done", "D finished", "B run", "B done", "B finished",
            "C run", "C done", "C finished" }));
}

TEST(FWorkerThreadConcurrency, PauseLetsTheRunningJobCompleteAndStartsNoOtherUntilResume)
{
    Journal journal;
    std::atomic<bool> gate = false;
    auto* worker = new ObservedWorker("Paused");
    ASSERT_TRUE(worker->addJob(new RecordingJob(journal, "A", &gate), nullptr));
    ASSERT_TRUE(eventually([&] { return journal.contains("A run"); }));
    // Called while A is inside doWork(): pausing neither aborts A nor holds back its finished(),
    // but B has to stay queued.
    worker->pause();
    ASSERT_TRUE(worker->addJob(new RecordingJob(journal, "B"), nullptr));
    gate = true;
    ASSERT_TRUE(eventually([&] { return journal.contains("A finished"); }));
    // Long enough for the worker to have started B if pause did not hold it.
    FThread::sleep(50);
    EXPECT_FALSE(journal.contains("B run"));
    worker->resume();
    EXPECT_TRUE(eventually([&] { return journal.contains("B finished"); }));
    EXPECT_TRUE(eventually([&] { return worker->idleCount.load() > 0; }));
    worker->terminate();
}

TEST(FWorkerThreadConcurrency, TerminateDropsQueuedJobsInOrderWithoutRunningThem)
{
    Journal journal;
    std::atomic<bool> gate = false; // never opened: A ends because it is asked to abort
    auto* worker = new FWorkerThread("Dropping");
    ASSERT_TRUE(worker->addJob(new RecordingJob(journal, "A", &gate), nullptr));
    ASSERT_TRUE(eventually([&] { return journal.contains("A run"); }));
    for (const char* name : { "B", "C", "D" })
        ASSERT_TRUE(worker->addJob(new RecordingJob(journal, name), nullptr));
    worker->terminate();
    // A, released by its abort, may note "A done" anywhere among the events of the dropped jobs,
    // so only that event is filtered out. "A finished" stays and must come last. There is no wait
    // here: terminate() has to return only after all of this has happened.
    EXPECT_EQ(journal.eventsWithout("A"),
        (Events { "A run", "A abort 1", "B abort 1", "B finished", "C abort 1", "C finished", "D abort 1", "D finished",
            "A finished" }));
}

TEST(FWorkerThreadConcurrency, TerminateFromOwnJobDropsTheQueueAndTheThreadEndsItself)
{
    Journal journal;
    std::atomic<bool> gate = false;

    class TerminatingJob : public FWorkClass {
    public:
        TerminatingJob(Journal& journal, FWorkerThread& worker)
            : m_journal(journal)
            , m_worker(worker)
        { }
        // Runs on the worker's own thread, so terminate() cannot wait for that thread to end. It
        // drops B before it returns, and only then does the worker call finished() on this job,
        // hence "T finished" after both events of B.
        void doWork(void*) override { m_worker.terminate(); }
        void finished() override
        {
            m_journal.note("T finished");
            delete this;
        }

    private:
        Journal& m_journal;
        FWorkerThread& m_worker;
    };

    auto* worker = new FWorkerThread("Self");
    ASSERT_TRUE(worker->addJob(new RecordingJob(journal, "A", &gate), nullptr));
    ASSERT_TRUE(eventually([&] { return journal.contains("A run"); }));
    ASSERT_TRUE(worker->addJob(new TerminatingJob(journal, *worker), nullptr));
    ASSERT_TRUE(worker->addJob(new RecordingJob(journal, "B"), nullptr));
    gate = true;
    ASSERT_TRUE(eventually([&] { return journal.contains("T finished"); }));
    EXPECT_EQ(journal.events(), (Events { "A run", "A done", "A finished", "B abort 1", "B finished", "T finished" }));
}

TEST(FWorkerThreadConcurrency, AbortingTheRunningJobRunsItAgainNextOrDropsIt)
{
    struct Case {
        bool dropping;
        Events expected;
    };
    const Case cases[] = {
        { false, { "A run", "A abort 0", "A done", "A run", "A done", "A finished", "B run", "B done", "B finished" } },
        { true, { "A run", "A abort 1", "A done", "A finished", "B run", "B done", "B finished" } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.dropping);
        Journal journal;
        std::atomic<bool> gate = false; // never opened: A returns because it is asked to abort
        auto* worker = new FWorkerThread("Aborting");
        // Nothing is running yet, so there is no job to abort.
        EXPECT_FALSE(worker->abortCurrentJob(test.dropping));
        ASSERT_TRUE(worker->addJob(new RecordingJob(journal, "A", &gate), nullptr));
        ASSERT_TRUE(eventually([&] { return journal.contains("A run"); }));
        ASSERT_TRUE(worker->addJob(new RecordingJob(journal, "B"), nullptr));
        // Without dropping, A runs again ahead of B and gets finished() only after the second run.
        // That run returns at once although the gate is shut, because the job's abort flag stays
        // set.
        EXPECT_TRUE(worker->abortCurrentJob(test.dropping));
        ASSERT_TRUE(eventually([&] { return journal.contains("B finished"); }));
        worker->terminate();
        EXPECT_EQ(journal.events(), test.expected);
    }
}

namespace {

// Guards g_reports, which the reporter fills from the worker's thread. Both are globals because a
// lambda without captures cannot reach a test's locals.
std::mutex g_reportsLock;
std::vector<std::string> g_reports;

// Throws from its work; notes that it was finished all the same.
class ThrowingJob : public FWorkClass {
public:
    explicit ThrowingJob(Journal& journal)
        : m_journal(journal)
    { }
    void doWork(void*) override { throw std::runtime_error("the job failed"); }
    // The job is freed only here, so it would leak if the worker skipped finished() after an
    // exception.
    void finished() override
    {
        m_journal.note("finished");
        delete this;
    }

private:
    Journal& m_journal;
};

} // namespace

TEST(FWorkerThreadConcurrency, AJobThatThrowsIsReportedAndStillFinishedAndTheWorkerGoesOn)
{
    const auto previous = Platform::setCaughtFailureReporter([](const char* where, const char* what) {
        const std::lock_guard lock(g_reportsLock);
        g_reports.push_back(std::string(where) + ": " + what);
    });
    Journal journal;
    auto* worker = new FWorkerThread("Throwing");
    ASSERT_TRUE(worker->addJob(new ThrowingJob(journal), nullptr));
    ASSERT_TRUE(worker->addJob(new RecordingJob(journal, "B"), nullptr));
    ASSERT_TRUE(eventually([&] { return journal.contains("B finished"); }));
    worker->terminate();
    // Put back only after terminate(), so that the worker's jobs report to the test's reporter
    // throughout.
    Platform::setCaughtFailureReporter(previous);
    EXPECT_EQ(journal.events(), (Events { "finished", "B run", "B done", "B finished" }));
    const std::lock_guard lock(g_reportsLock);
    EXPECT_EQ(g_reports, (std::vector<std::string> { "worker job: the job failed" }));
}
