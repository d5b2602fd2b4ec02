/*
 * Tests a worker thread whose waiting jobs can be reordered by preferring the context they were
 * added with. A job held at a gate keeps the thread busy while further jobs pile up behind it in a
 * known order; the journal then shows what was run, aborted and finished, and when. Since the
 * worker runs on its own, the tests poll with eventually before they read the journal. Workers are
 * made with new and ended with terminate, and the tests do not delete them.
 */
#include "services/workers/FPreferWorkerThread.h"

#include "core/base/FObject.h"
#include "tests/core/Eventually.h"
#include "tests/core/ReferenceCount.h"
#include "tests/services/workers/RecordingJob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

using TestSupport::countOf;
using TestSupport::eventually;
using TestSupport::Journal;
using TestSupport::RecordingJob;
using Events = std::vector<std::string>;

namespace {

// A prefer worker held busy by a gated first job, so that later jobs wait in its queue.
struct BusyWorker {
    // The jobs refer to the journal and the gate, so both must last until the thread has finished
    // with them.
    Journal journal;
    std::atomic<bool> gate = false;
    FPreferWorkerThread* worker = new FPreferWorkerThread;

    BusyWorker()
    {
        EXPECT_TRUE(worker->addJob(new RecordingJob(journal, "busy", &gate), nullptr));
        // Without this wait the first job might still be queued, and a later job could be
        // preferred ahead of it.
        EXPECT_TRUE(eventually([&] { return journal.contains("busy run"); }));
    }
    ~BusyWorker()
    {
        // The gate opens first so that a job still held there can return and let the thread end.
        gate = true;
        worker->terminate();
    }
};

} // namespace

TEST(FPreferWorkerThreadConcurrency, RunsWithItsDefaultNameAtTheLowestLevel)
{
    BusyWorker busy;
    EXPECT_STREQ(static_cast<const char*>(busy.worker->getName().rawBuffer()), FPreferWorkerThread::kDefaultName);
    EXPECT_EQ(busy.worker->getPriority(), FPreferWorkerThread::kPriority);
}

TEST(FPreferWorkerThreadConcurrency, APreferredContextRunsNextAndAContextWaitsOnlyOnce)
{
    BusyWorker busy;
    auto first = makeObject<FObject>();
    auto second = makeObject<FObject>();
    auto third = makeObject<FObject>();
    ASSERT_TRUE(busy.worker->addJobWithContext(new RecordingJob(busy.journal, "1"), first.get(), nullptr));
    ASSERT_TRUE(busy.worker->addJobWithContext(new RecordingJob(busy.journal, "2"), second.get(), nullptr));
    ASSERT_TRUE(busy.worker->addJobWithContext(new RecordingJob(busy.journal, "3"), third.get(), nullptr));
    // A refused job stays with the caller, so a unique_ptr holds it; accepted jobs are handed over
    // as raw pointers.
    auto refused = std::make_unique<RecordingJob>(busy.journal, "refused");
    EXPECT_FALSE(busy.worker->addJobWithContext(refused.get(), second.get(), nullptr));
    // One reference is the test's and one belongs to the waiting job; the refused job has not left
    // a third.
    EXPECT_EQ(countOf(second), 2u);

    // Moves job 3 ahead of 1 and 2, which keep their order, so the run order is 3, 1, 2. A context
    // without a job, or null, gives false.
    EXPECT_TRUE(busy.worker->prefer(third.get()));
    EXPECT_FALSE(busy.worker->prefer(makeObject<FObject>().get()));
    EXPECT_FALSE(busy.worker->prefer(nullptr));
    busy.gate = true;
    // Job 2 is the last to run, so once it has finished the journal is complete and can be
    // compared as a whole.
    ASSERT_TRUE(eventually([&] { return busy.journal.contains("2 finished"); }));
    EXPECT_EQ(busy.journal.events(),
        (Events { "busy run", "busy done", "busy finished", "3 run", "3 done", "3 finished", "1 run", "1 done",
            "1 finished", "2 run", "2 done", "2 finished" }));
    // Polled because a context may be released a little after its job's "finished" entry.
    for (const auto* context : { &first, &second, &third })
        EXPECT_TRUE(eventually([&] { return countOf(*context) == 1u; }));
}

TEST(FPreferWorkerThreadConcurrency, TheRunningJobsContextCountsAsPreferred)
{
    Journal journal;
    std::atomic<bool> gate = false;
    auto context = makeObject<FObject>();
    auto* worker = new FPreferWorkerThread("Preferring");
    ASSERT_TRUE(worker->addJobWithContext(new RecordingJob(journal, "A", &gate), context.get(), nullptr));
    ASSERT_TRUE(eventually([&] { return journal.contains("A run"); }));
    // True although nothing is waiting for this context: its job is the one running.
    EXPECT_TRUE(worker->prefer(context.get()));
    // Running is not waiting: the context may queue its next job.
    ASSERT_TRUE(worker->addJobWithContext(new RecordingJob(journal, "B"), context.get(), nullptr));
    gate = true;
    ASSERT_TRUE(eventually([&] { return journal.contains("B finished"); }));
    worker->terminate();
    EXPECT_TRUE(eventually([&] { return countOf(context) == 1u; }));
}

TEST(FPreferWorkerThreadConcurrency, PauseAsksTheRunningJobToPauseAndHoldsTheRestUntilResume)
{
    BusyWorker busy;
    ASSERT_TRUE(busy.worker->addJob(new RecordingJob(busy.journal, "B"), nullptr));
    // The gate stays closed, so the busy job ends only because the pause asks it to. The journal
    // shows this request as "abort 0", while abortAll and terminate give "abort 1".
    busy.worker->pause();
    ASSERT_TRUE(eventually([&] { return busy.journal.contains("busy finished"); }));
    // Long enough for the thread to have started B if the pause did not hold it.
    FThread::sleep(50);
    EXPECT_FALSE(busy.journal.contains("B run"));
    busy.worker->resume();
    ASSERT_TRUE(eventually([&] { return busy.journal.contains("B finished"); }));
    EXPECT_EQ(busy.journal.events(),
        (Events { "busy run", "busy abort 0", "busy done", "busy finished", "B run", "B done", "B finished" }));
}

TEST(FPreferWorkerThreadConcurrency, AbortAllDropsTheWaitingJobsAndTheThreadGoesOn)
{
    BusyWorker busy;
    auto context = makeObject<FObject>();
    ASSERT_TRUE(busy.worker->addJobWithContext(new RecordingJob(busy.journal, "B"), context.get(), nullptr));
    ASSERT_TRUE(busy.worker->addJob(new RecordingJob(busy.journal, "C"), nullptr));
    busy.worker->abortAll();
    ASSERT_TRUE(eventually([&] { return busy.journal.contains("busy finished"); }));
    // Checked without polling: the dropped job's reference must be gone by the time the running
    // job has finished.
    EXPECT_EQ(countOf(context), 1u);
    // B and C are dropped in queue order, each told to abort and finished without a "run" entry,
    // and all of this comes before the running job's own "finished".
    EXPECT_EQ(busy.journal.eventsWithout("busy"),
        (Events { "busy run", "busy abort 1", "B abort 1", "B finished", "C abort 1", "C finished", "busy finished" }));

    // abortAll also ends a pause.
    busy.worker->pause();
    busy.worker->abortAll();
    ASSERT_TRUE(busy.worker->addJob(new RecordingJob(busy.journal, "D"), nullptr));
    EXPECT_TRUE(eventually([&] { return busy.journal.contains("D finished"); }));
}

TEST(FPreferWorkerThreadConcurrency, TerminateDropsTheWaitingJobsUnrun)
{
    Journal journal;
    std::atomic<bool> gate = false; // never opened: A returns because it is asked to abort
    auto* worker = new FPreferWorkerThread;
    ASSERT_TRUE(worker->addJob(new RecordingJob(journal, "A", &gate), nullptr));
    ASSERT_TRUE(eventually([&] { return journal.contains("A run"); }));
    ASSERT_TRUE(worker->addJob(new RecordingJob(journal, "B"), nullptr));
    // The journal is read right after this call without waiting, so terminate must not return
    // before A has finished and B has been dropped.
    worker->terminate();
    EXPECT_EQ(journal.eventsWithout("A"), (Events { "A run", "A abort 1", "B abort 1", "B finished", "A finished" }));
}

TEST(FPreferWorkerThreadConcurrency, AThreadWithoutJobsNeverStarts)
{
    auto* worker = new FPreferWorkerThread;
    // The handle is still 0 after construction, because the thread is not started until there is a
    // job. Calling terminate must work in this state too.
    EXPECT_EQ(worker->getHandle(), Platform::ThreadHandle(0));
    worker->terminate();
}
