/*
 * Tests the thread class through small subclasses whose run() calls a function given by the test.
 * The usual path is construct, start, join, then read the exit value; around it the tests check
 * failed and repeated starts, priorities, names, cancelling, self-join and self-deletion. The
 * observer is shared by all threads of the program, so it is installed through a scope object.
 * Results written by a body to plain variables are read only after join, which orders the two
 * threads.
 */
#include "core/threads/FThread.h"
#include "core/threads/IThreadObserver.h"

#include "tests/core/Eventually.h"
#include "tests/core/ImpossibleStackScope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <functional>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using TestSupport::Clock;
using TestSupport::eventually;
using TestSupport::ImpossibleStackScope;
using TestSupport::msSince;

namespace {

// A thread whose body is the given function.
class BodyThread : public FThread {
public:
    // Without a body the thread is still startable; run() then answers 0.
    explicit BodyThread(const char* name, std::function<std::int32_t(BodyThread&)> body = {})
        : FThread(name)
        , m_body(std::move(body))
    { }
    // Has to happen here and not in the base class: the running thread still uses m_body and the
    // overridden run(), and both are gone once this destructor has finished.
    ~BodyThread() override { static_cast<void>(join()); } // an unbounded join returns once the thread ended

    using FThread::isCancelRequested;

protected:
    std::int32_t run() override { return m_body ? m_body(*this) : 0; }

private:
    std::function<std::int32_t(BodyThread&)> m_body;
};

// Reads the first line only, without its line end; a file that cannot be opened gives an empty
// string.
std::string readFile(const std::string& path)
{
    std::ifstream file(path);
    std::string text;
    std::getline(file, text);
    return text;
}

// What the system shows for the calling thread in its thread list.
std::string systemNameOfCallingThread()
{
    // Must be called on the thread in question, since gettid names the caller.
    return readFile("/proc/self/task/" + std::to_string(gettid()) + "/comm");
}

// Keeps the calls in order as text. The vector has no lock, so a test that causes calls from
// another thread must synchronise before reading it.
class RecordingObserver : public IThreadObserver {
public:
    void threadCreated(FThread& thread) override { events.push_back("created " + nameOf(thread)); }
    void threadDestroyed(FThread& thread) override { events.push_back("destroyed " + nameOf(thread)); }

    std::vector<std::string> events;

private:
    static std::string nameOf(FThread& thread)
    {
        const String& name = thread.getName();
        // Built from pointer and length, so the buffer needs no terminating zero.
        return std::string(static_cast<const char*>(name.rawBuffer()), std::size_t(name.length()));
    }
};

// Installs the observer for one test and takes it away again.
class ObserverScope {
public:
    // Only the address is handed over, so the observer has to be declared before the scope and
    // outlive it.
    explicit ObserverScope(IThreadObserver& observer) { FThread::setObserver(&observer); }
    ~ObserverScope() { FThread::setObserver(nullptr); }
};

} // namespace

TEST(FThread, JoinOfANeverStartedThreadAnswersAtOnce)
{
    BodyThread thread("Idle");
    EXPECT_EQ(thread.getHandle(), Platform::ThreadHandle(0));
    EXPECT_TRUE(thread.join(5000));
    EXPECT_FALSE(thread.getExitValue().has_value());
    EXPECT_FALSE(thread.isCurrentThread());
    thread.cancel(); // nothing to cancel
}

TEST(FThread, PriorityBeforeStartIsOnlyStored)
{
    BodyThread thread("Waiting");
    EXPECT_EQ(thread.getPriority(), FThread::kDefaultPriority);
    // False means that there was no running thread to apply it to; the level is stored all the
    // same, as the next line shows.
    EXPECT_FALSE(thread.setPriority(5));
    EXPECT_EQ(thread.getPriority(), 5);
}

TEST(FThread, FailedStartLeavesTheObjectNotStarted)
{
    BodyThread thread("Doomed", [](BodyThread&) { return 3; });
    int error = 0;
    {
        // The inner block ends this scope before the second start below, which is expected to
        // succeed.
        ImpossibleStackScope noStacks;
        error = thread.start();
    }
    EXPECT_NE(error, 0);
    EXPECT_EQ(thread.getHandle(), Platform::ThreadHandle(0));
    EXPECT_TRUE(thread.join(-1));
    // An empty exit value tells "never ran" apart from a body that returned 0.
    EXPECT_FALSE(thread.getExitValue().has_value()) << "no body ran";

    ASSERT_EQ(thread.start(), 0) << "a failed start leaves nothing behind that blocks the next";
    EXPECT_TRUE(thread.join(-1));
    EXPECT_EQ(thread.getExitValue(), 3);
}

TEST(FThread, SleepTakesItsTimeAndZeroReturnsAtOnce)
{
    auto start = Clock::now();
    FThread::sleep(0);
    // A generous limit, so that a busy machine does not fail the test.
    EXPECT_LT(msSince(start), 500);

    start = Clock::now();
    FThread::sleep(50);
    EXPECT_GE(msSince(start), 50);
}

TEST(FThreadConcurrency, NegativeSleepNeverReturns)
{
    // Static: the sleeper is left behind when the test ends and goes with the process.
    static std::atomic<bool> returned = false;
    std::thread([] {
        FThread::sleep(-1);
        returned = true;
    }).detach();
    FThread::sleep(200);
    EXPECT_FALSE(returned.load());
}

TEST(FThread, ObserverIsToldOfCreationAndDestruction)
{
    RecordingObserver observer;
    {
        ObserverScope scope(observer);
        // Declared after the scope, so it is destroyed while the observer is still installed and
        // its end is recorded too.
        BodyThread first("First");
        {
            BodyThread second("Second");
        }
    }
    EXPECT_EQ(observer.events,
        (std::vector<std::string> { "created First", "created Second", "destroyed Second", "destroyed First" }));
}

TEST(FThreadConcurrency, ExitValueIsTheBodysResult)
{
    // Covers 0 and -1, which could be mistaken for "no result" or an error, and both ends of the
    // 32-bit range. The smallest value is written as a subtraction because 2147483648 does not fit
    // an int literal.
    for (const std::int32_t result : { 7, 0, -1, -2147483647 - 1, 2147483647 }) {
        BodyThread thread("Exit", [result](BodyThread&) { return result; });
        ASSERT_EQ(thread.start(), 0);
        EXPECT_TRUE(thread.join(-1));
        EXPECT_EQ(thread.getExitValue(), result);
        EXPECT_EQ(thread.getHandle(), Platform::ThreadHandle(0)) << "joining forgets the handle";
        EXPECT_TRUE(thread.join(-1)) << "a second join has nothing to wait for";
    }
}

TEST(FThreadConcurrency, JoinWaitsForTheEndWhateverItsTimeOut)
{
    std::atomic<bool> bodyEnded = false;
    BodyThread thread("Slow", [&](BodyThread&) {
        FThread::sleep(300);
        bodyEnded = true;
        return 1;
    });
    const auto start = Clock::now();
    ASSERT_EQ(thread.start(), 0);
    // The body needs 300 ms, so a join that honoured its 100 ms would come back too early. It
    // still waits for the end and answers true.
    EXPECT_TRUE(thread.join(100));
    EXPECT_TRUE(bodyEnded.load());
    EXPECT_GE(msSince(start), 300);
    EXPECT_EQ(thread.getExitValue(), 1);
}

TEST(FThreadConcurrency, SystemSeesTheNameCutTo15BytesWhileTheObjectKeepsItWhole)
{
    // Read on the creating thread, because a Linux thread inherits its creator's name until it
    // gets one of its own.
    const std::string creatorName = systemNameOfCallingThread();
    struct Case {
        std::string name;
        std::string shown;
    };
    // Linux keeps 15 bytes of a thread name plus a terminator. The second name is exactly 15 bytes
    // and stays whole, the third has 16 and loses its last "!", and "Service Connector Thread" is
    // cut after "Connect".
    const Case cases[] = {
        { "Remote Call", "Remote Call" }, { "Fifteen bytes!!", "Fifteen bytes!!" },
        { "Sixteen bytes!!!", "Sixteen bytes!!" }, { "Service Connector Thread", "Service Connect" },
        { "", creatorName }, // not named: keeps what it inherited
    };
    for (const Case& test : cases) {
        std::string shown;
        BodyThread thread(test.name.c_str(), [&](BodyThread&) {
            shown = systemNameOfCallingThread();
            return 0;
        });
        ASSERT_EQ(thread.start(), 0);
        ASSERT_TRUE(thread.join(-1));
        EXPECT_EQ(shown, test.shown) << test.name;
        // The object's own name is compared by full length: 24 for the longest case, although the
        // system shows 15.
        EXPECT_EQ(thread.getName().length(), std::int32_t(test.name.size()));
    }
}

TEST(FThreadConcurrency, BodyRunsOnlyAfterThePriorityWasApplied)
{
    class SlowPriorityThread : public FThread {
    public:
        SlowPriorityThread()
            : FThread("Slow priority")
        { }
        ~SlowPriorityThread() override { static_cast<void>(join()); } // an unbounded join returns once the thread ended

        // Being virtual, this is what start() reaches when it applies the priority, which lets the
        // test stretch that step.
        bool setPriority(std::int32_t level) override
        {
            FThread::sleep(30); // a body let loose early would run meanwhile
            const bool applied = FThread::setPriority(level);
            // The base answers true only when the level reached an existing thread, and one
            // success is enough: a later failure does not clear the flag.
            m_applied = m_applied || applied;
            return applied;
        }

    protected:
        // Answers 1 only if the priority had been applied before the body began.
        std::int32_t run() override { return m_applied ? 1 : 0; }

    private:
        std::atomic<bool> m_applied = false;
    };

    SlowPriorityThread thread;
    ASSERT_EQ(thread.start(), 0);
    ASSERT_TRUE(thread.join(-1));
    EXPECT_EQ(thread.getExitValue(), 1);
}

TEST(FThreadConcurrency, BodySeesItsOwnHandle)
{
    // The new thread may run before the creator has stored its handle; repeating gives that race
    // several chances to show.
    for (int round = 0; round < 20; ++round) {
        bool sawItself = false;
        bool handleIsSelf = false;
        BodyThread thread("Self", [&](BodyThread& self) {
            sawItself = self.isCurrentThread();
            handleIsSelf = pthread_equal(self.getHandle(), pthread_self()) != 0;
            return 0;
        });
        ASSERT_EQ(thread.start(), 0);
        // Asked from the creating thread, so it must be false even while the other thread runs.
        EXPECT_FALSE(thread.isCurrentThread());
        ASSERT_TRUE(thread.join(-1));
        EXPECT_TRUE(sawItself);
        EXPECT_TRUE(handleIsSelf);
    }
}

TEST(FThreadConcurrency, EveryLevelRunsUnderTimeSharingAndIsReported)
{
    for (const std::int32_t level : { 0, 1, 2, 3, 4, 5, 6 }) {
        // Starts at a value that is no policy, so a failed query cannot pass for SCHED_OTHER.
        int policy = -1;
        sched_param parameters {};
        BodyThread thread("Level", [&](BodyThread&) {
            pthread_getschedparam(pthread_self(), &policy, &parameters);
            return 0;
        });
        // Before the start this answers false by design, so the result is dropped; the stored
        // level is what start() has to use.
        static_cast<void>(thread.setPriority(level));
        ASSERT_EQ(thread.start(), 0);
        ASSERT_TRUE(thread.join(-1));
        EXPECT_EQ(policy, SCHED_OTHER) << "level " << level;
        EXPECT_EQ(parameters.sched_priority, 0) << "level " << level;
        EXPECT_EQ(thread.getPriority(), level);
    }
}

TEST(FThreadConcurrency, PriorityOfARunningThreadIsAppliedFromAnyThread)
{
    std::atomic<bool> finish = false;
    BodyThread thread("Running", [&](BodyThread&) {
        // Keeps the thread alive until the test has changed and read back its scheduling.
        while (!finish)
            FThread::sleep(1);
        return 0;
    });
    ASSERT_EQ(thread.start(), 0);
    // Something outside switched the thread to a real-time policy; setting a level puts it back.
    sched_param realTime { .sched_priority = 1 };
    // A real-time policy usually needs extra rights. Without them the switch fails and the test
    // goes on with the weaker check, which the failure message then mentions.
    const bool switched = pthread_setschedparam(thread.getHandle(), SCHED_RR, &realTime) == 0;
    bool applied = false;
    // Called from a third thread, neither the creator nor the target, to show that the caller does
    // not matter.
    std::thread([&] { applied = thread.setPriority(4); }).join();
    EXPECT_TRUE(applied);
    int policy = -1;
    sched_param parameters {};
    pthread_getschedparam(thread.getHandle(), &policy, &parameters);
    EXPECT_EQ(policy, SCHED_OTHER) << (switched ? "" : "(the test could not switch the policy first)");
    EXPECT_EQ(thread.getPriority(), 4);
    finish = true;
    EXPECT_TRUE(thread.join(-1));
}

TEST(FThreadConcurrency, StartIsRefusedWhileTheThreadExistsAndAllowedAfterJoin)
{
    std::atomic<bool> finish = false;
    std::atomic<int> runs = 0;
    BodyThread thread("Twice", [&](BodyThread&) {
        ++runs;
        while (!finish)
            FThread::sleep(1);
        // Answers the number of this run, so the exit value shows which run it came from.
        return runs.load();
    });
    ASSERT_EQ(thread.start(), 0);
    // The first body loops until finish is set, so the thread certainly still exists here.
    EXPECT_EQ(thread.start(), EBUSY);
    finish = true;
    ASSERT_TRUE(thread.join(-1));
    // The flag stays set, so the second body passes its loop at once and returns 2.
    EXPECT_EQ(thread.start(), 0) << "a joined thread object may run again";
    ASSERT_TRUE(thread.join(-1));
    EXPECT_EQ(runs.load(), 2);
    EXPECT_EQ(thread.getExitValue(), 2);
}

TEST(FThreadConcurrency, JoiningItselfFailsInsteadOfHanging)
{
    // Starts as true, so only an actual refusal inside the body can make the last check pass.
    bool joinedItself = true;
    BodyThread thread("Self join", [&](BodyThread& self) {
        // A thread waiting for its own end would never return; the call has to answer false and
        // let the body go on.
        joinedItself = self.join(-1);
        return 0;
    });
    ASSERT_EQ(thread.start(), 0);
    EXPECT_TRUE(thread.join(-1));
    EXPECT_FALSE(joinedItself);
}

TEST(FThreadConcurrency, CancelAsksTheBodyToEnd)
{
    std::atomic<bool> running = false;
    BodyThread thread("Cancellable", [&](BodyThread& self) {
        running = true;
        while (!self.isCancelRequested())
            FThread::sleep(1);
        return 5;
    });
    ASSERT_EQ(thread.start(), 0);
    // Waits until the body is under way, so the request reaches a running thread and not one that
    // is still starting.
    ASSERT_TRUE(eventually([&] { return running.load(); }));
    thread.cancel();
    EXPECT_TRUE(thread.join(-1));
    EXPECT_EQ(thread.getExitValue(), 5);

    // Reset while no thread runs; left at true, the wait below would pass before the second body
    // had begun.
    running = false;
    ASSERT_EQ(thread.start(), 0) << "a new run starts without the old request";
    ASSERT_TRUE(eventually([&] { return running.load(); }));
    // A request left over from the first run would also end the new body at once.
    EXPECT_FALSE(thread.isCancelRequested());
    thread.cancel();
    EXPECT_TRUE(thread.join(-1));
}

TEST(FThreadConcurrency, ThreadMayDeleteItsOwnObject)
{
    RecordingObserver observer;
    ObserverScope scope(observer);
    std::atomic<bool> deleted = false;

    class SelfDeleting : public FThread {
    public:
        explicit SelfDeleting(std::atomic<bool>& deleted)
            : FThread("Self deleting")
            , m_deleted(deleted)
        { }

    protected:
        std::int32_t run() override
        {
            // Copied out first, because m_deleted belongs to the object and may not be read after
            // the delete.
            std::atomic<bool>& deleted = m_deleted;
            delete this; // detaches its own thread
            // Set only after the destructor has run, so the observer's "destroyed" entry is
            // already written when the main thread sees the flag and reads the events.
            deleted = true;
            return 0;
        }

    private:
        std::atomic<bool>& m_deleted;
    };

    // No pointer is kept, because the body deletes the object and may do so at any moment after
    // the start.
    ASSERT_EQ((new SelfDeleting(deleted))->start(), 0);
    ASSERT_TRUE(eventually([&] { return deleted.load(); }));
    EXPECT_EQ(observer.events, (std::vector<std::string> { "created Self deleting", "destroyed Self deleting" }));
}
