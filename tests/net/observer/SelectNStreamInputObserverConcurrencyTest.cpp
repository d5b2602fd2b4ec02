/*
 * Runs the input observer against socket connections and checks who is told what, how often and in
 * which order. A test parks streams with addStream and makes one readable through its client
 * socket; the observer takes the stream off its watch and calls the handler on a thread of its
 * own. Handlers record these calls or hold them open, so the test can look at the observer in the
 * middle of one. removeHandler is the other way out: it hands parked streams back as removed and,
 * called from outside a handler, returns only after that handler's running calls have ended.
 */
#include "net/observer/SelectNStreamInputObserver.h"

#include "../support/Loopback.h"

#include "core/base/ClassFactory.h"
#include "net/observer/IPStreamInputHandler.h"
#include "net/streams/NStream.h"
#include "tests/core/Eventually.h"

#include <gtest/gtest.h>

#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using NetTestSupport::connectedPair;
using TestSupport::eventually;
using namespace std::chrono_literals;

namespace {

enum class Heard { Input, Failed, Removed };

struct Event {
    Heard kind;
    // Owns nothing. The tests only compare it with the streams their connections hold.
    IPStream* stream;
    std::int32_t code;
};

// The object and interface plumbing of the handlers below.
class InputHandler : public FObject, public IPStreamInputHandler {
    DECLARE_FOBJECT_CLASS(InputHandler, FObject, "InputHandler")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<IPStreamInputHandler>(this, iid, object))
            return kResultOk;
        return FObject::queryInterface(iid, object);
    }
};

// Records what the observer tells it; optionally parks the stream again from inside the call.
class RecordingHandler : public InputHandler {
    DECLARE_FOBJECT_CLASS(RecordingHandler, InputHandler, "RecordingHandler")

    void inputAvailable(IPStream* stream, std::intptr_t context) override
    {
        // The count drops with each call while readdTo is set. With readdCount 1 the first call
        // sees 1 and parks the stream again, the second sees 0 and leaves it handed back.
        if (readdTo != nullptr && readdCount-- > 0) {
            EXPECT_EQ(readdTo->addStream(stream, this, context), 0);
        }
        // Recorded last, so a test that has seen the event knows the stream was already parked
        // again.
        record({ Heard::Input, stream, 0 });
    }
    void streamFailed(IPStream* stream, std::int32_t code, std::intptr_t) override
    {
        record({ Heard::Failed, stream, code });
    }
    void streamRemoved(IPStream* stream, std::intptr_t) override { record({ Heard::Removed, stream, 0 }); }

    // Waits until count events came (at most five seconds); the events so far.
    std::vector<Event> waitFor(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        // The condition is tested before sleeping, so events that came earlier are not missed and
        // waitFor(0) is a plain snapshot. After a timeout the result is shorter than count, which
        // is why callers check its size before they index it. Events add up over the handler's
        // life: a second input is awaited with 2, not 1.
        m_changed.wait_for(lock, 5s, [&] { return m_events.size() >= count; });
        return m_events;
    }

    SelectNStreamInputObserver* readdTo = nullptr;
    int readdCount = 0;

private:
    void record(Event event)
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(event);
        // The vector is changed under the same mutex the waiter holds while testing its condition,
        // so no wake-up can fall between its test and its sleep.
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
};

// A connection whose accepting end is an NStream; the connecting socket stays with the test.
struct Connection {
    IPtr<NSocket> client;
    IPtr<NStream> stream;

    static Connection make()
    {
        auto [client, server] = connectedPair();
        // Without an accepted socket the stream stays null; tests check for that where they would
        // otherwise use it.
        return { client, server ? makeObject<NStream>(server) : IPtr<NStream>() };
    }
    void send(const std::string& bytes) const
    {
        // A failed ASSERT leaves only this function, not the calling test. The test then runs on
        // and stops at the event that never came.
        ASSERT_EQ(client->send(bytes.data(), static_cast<std::int32_t>(bytes.size())), std::int64_t(bytes.size()));
    }
};

TEST(SelectNStreamInputObserverConcurrency, HandsBackStreamsWithInputOrAClosedPeer)
{
    auto observer = makeObject<SelectNStreamInputObserver>();
    auto handler = makeObject<RecordingHandler>();
    Connection talking = Connection::make();
    Connection closing = Connection::make();
    Connection silent = Connection::make();
    ASSERT_TRUE(talking.stream && closing.stream && silent.stream);
    for (const Connection* c : { &talking, &closing, &silent })
        ASSERT_EQ(observer->addStream(c->stream.get(), handler.get(), 7), 0);
    EXPECT_EQ(observer->countStreams(), 3u);
    talking.send("x");
    closing.client->close();
    const std::vector<Event> events = handler->waitFor(2);
    ASSERT_EQ(events.size(), 2u);
    // The two reports may come in either order, so each is compared with both streams.
    for (const Event& e : events) {
        EXPECT_EQ(e.kind, Heard::Input);
        EXPECT_TRUE(e.stream == talking.stream.get() || e.stream == closing.stream.get());
    }
    char byte = 0;
    // A closed peer counts as input because a read then returns at once with 0, the end of the
    // stream. The test may read here since the observer has handed this stream back.
    EXPECT_EQ(closing.stream->read(&byte, 1), 0);
    EXPECT_EQ(observer->countStreams(), 1u);
    EXPECT_EQ(observer->removeHandler(handler.get()), 0);
}

TEST(SelectNStreamInputObserverConcurrency, RemovingAHandlerTellsItOncePerStreamAndLeavesOthers)
{
    auto observer = makeObject<SelectNStreamInputObserver>();
    auto mine = makeObject<RecordingHandler>();
    auto other = makeObject<RecordingHandler>();
    std::vector<Connection> connections;
    for (int i = 0; i < 4; ++i) {
        connections.push_back(Connection::make());
        ASSERT_TRUE(connections.back().stream);
        // Streams 0 to 2 belong to mine and stream 3 to other, so the removal has to report three
        // times and leave one stream watched.
        ASSERT_EQ(observer->addStream(connections.back().stream.get(), i < 3 ? mine.get() : other.get(), i), 0);
    }
    EXPECT_EQ(observer->removeHandler(mine.get()), 0);
    const std::vector<Event> events = mine->waitFor(3);
    ASSERT_EQ(events.size(), 3u);
    for (const Event& e : events)
        EXPECT_EQ(e.kind, Heard::Removed);
    EXPECT_EQ(observer->countStreams(), 1u);
    connections[3].send("y");
    ASSERT_EQ(other->waitFor(1).size(), 1u);
    // Removing no handler is answered with the code 2 instead of 0.
    EXPECT_EQ(observer->removeHandler(nullptr), 2);
}

TEST(SelectNStreamInputObserverConcurrency, RefusesWhatItCannotWatch)
{
    // The bound holds for the streams of every thread together.
    for (const std::size_t threads : { 1, 3 }) {
        SCOPED_TRACE(threads);
        // Room for four streams in total. With three threads the limit must not be applied per
        // thread, or the fifth stream would still be accepted.
        auto observer = makeObject<SelectNStreamInputObserver>(4, threads);
        auto handler = makeObject<RecordingHandler>();
        std::vector<Connection> connections;
        for (int i = 0; i < 5; ++i)
            connections.push_back(Connection::make());
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(observer->addStream(connections[i].stream.get(), handler.get(), 0), 0);
        EXPECT_EQ(observer->addStream(connections[4].stream.get(), handler.get(), 0), IPStreamInputObserver::kFull);
        EXPECT_EQ(observer->countStreams(), 4u);
        connections[0].send("x");
        // The next addStream relies on the stream having left the count before its handler was
        // told. If it left only afterwards, the place could still be taken here.
        ASSERT_EQ(handler->waitFor(1).size(), 1u);
        EXPECT_EQ(observer->addStream(connections[4].stream.get(), handler.get(), 0), 0)
            << "a stream handed back leaves room for another";
        // The observer is full again at this point with streams 1 to 4, so these two answers also
        // show that an unusable stream is named as such before the limit is considered.
        EXPECT_EQ(observer->addStream(nullptr, handler.get(), 0), IPStreamInputObserver::kNotAStream);
        auto unopened = makeObject<NStream>();
        EXPECT_EQ(observer->addStream(unopened.get(), handler.get(), 0), IPStreamInputObserver::kNotAStream);
        EXPECT_EQ(observer->removeHandler(handler.get()), 0);
        // One input for stream 0 and one removal for each of streams 1 to 4 make five.
        EXPECT_EQ(handler->waitFor(5).size(), 5u);
        EXPECT_EQ(observer->countStreams(), 0u);
    }
}

TEST(SelectNStreamInputObserverConcurrency, AHandlerMayParkItsStreamAgainFromInsideTheCall)
{
    auto observer = makeObject<SelectNStreamInputObserver>();
    auto handler = makeObject<RecordingHandler>();
    handler->readdTo = observer.get();
    handler->readdCount = 1;
    Connection c = Connection::make();
    ASSERT_EQ(observer->addStream(c.stream.get(), handler.get(), 0), 0);
    c.send("ab"); // never read: the stream stays readable, so the re-added entry fires again
    const std::vector<Event> events = handler->waitFor(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, Heard::Input);
    // The second call did not park the stream again, so nothing is left even though its bytes are
    // still unread.
    EXPECT_EQ(observer->countStreams(), 0u);
}

// Holds its input call until released, then parks the stream again.
class HoldingHandler : public InputHandler {
    DECLARE_FOBJECT_CLASS(HoldingHandler, InputHandler, "HoldingHandler")

    void inputAvailable(IPStream* stream, std::intptr_t context) override
    {
        entered = true;
        // Keeps the observer's thread inside the call until the test sets released, which makes
        // the overlap with a removal certain instead of a matter of timing.
        while (!released)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(observer->addStream(parkInstead != nullptr ? parkInstead : stream, this, context), 0);
        // Set after addStream has returned, so a true value also tells that the parking is done.
        callEnded = true;
    }
    void streamFailed(IPStream*, std::int32_t, std::intptr_t) override { ++failed; }
    void streamRemoved(IPStream*, std::intptr_t) override { ++removed; }

    // These two pointers are not atomic. They must be set before the first addStream with this
    // handler, because from then on another thread may read them.
    SelectNStreamInputObserver* observer = nullptr;
    // Parked at the end of the call in place of the stream it was told of.
    IPStream* parkInstead = nullptr;
    // Shared between the test's thread and the observer's threads, hence atomic.
    std::atomic<bool> entered = false;
    std::atomic<bool> released = false;
    std::atomic<bool> callEnded = false;
    std::atomic<int> removed = 0;
    std::atomic<int> failed = 0;
};

TEST(SelectNStreamInputObserverConcurrency, ARemovalWaitsForTheHandlersCallAndTakesWhatItParkedAgain)
{
    // Handlers are told without the observer's lock: a removal from another thread must still
    // return only once no call of that handler runs, with the stream parked meanwhile taken too.
    auto observer = makeObject<SelectNStreamInputObserver>();
    auto handler = makeObject<HoldingHandler>();
    handler->observer = observer.get();
    Connection c = Connection::make();
    ASSERT_TRUE(c.stream);
    ASSERT_EQ(observer->addStream(c.stream.get(), handler.get(), 0), 0);
    c.send("x");
    // Only once the handler is inside its call does the removal below have something to wait for.
    ASSERT_TRUE(eventually([&] { return handler->entered.load(); }));
    // Meanwhile other streams are added and watched without waiting for that call.
    auto other = makeObject<RecordingHandler>();
    Connection d = Connection::make();
    ASSERT_EQ(observer->addStream(d.stream.get(), other.get(), 0), 0);
    std::atomic<bool> returned = false;
    // A plain bool will do: the remover writes it and the test reads it only after join.
    bool callEndedFirst = false;
    std::thread remover([&] {
        EXPECT_EQ(observer->removeHandler(handler.get()), 0);
        // Sampled right after removeHandler returns. Read later, it could be true even if the
        // removal had come back too early.
        callEndedFirst = handler->callEnded;
        returned = true;
    });
    // Gives a removal that does not wait the time to show itself. A slow machine cannot make the
    // check fail wrongly, because the handler's call cannot end before released is set.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(returned) << "the removal returned while the handler's call still ran";
    handler->released = true;
    remover.join();
    EXPECT_TRUE(callEndedFirst);
    EXPECT_EQ(handler->removed.load(), 1) << "the stream parked during the call is handed back as removed";
    // What remains is the stream of the other handler, which the removal must not touch.
    EXPECT_EQ(observer->countStreams(), 1u);
    EXPECT_EQ(observer->removeHandler(other.get()), 0);
}

// The observers that spread streams over several threads have this many.
constexpr std::size_t kThreads = 3;

// Two connections whose descriptors fall to different threads of such an observer, the second's
// thread listed before the first's.
std::pair<Connection, Connection> connectionsOnEarlierThread(std::vector<Connection>& spare)
{
    const auto threadOf = [](const Connection& c) {
        // Repeats the observer's own rule for choosing a thread, the descriptor number modulo the
        // thread count, and has to follow it if that changes. With three threads, descriptor 8
        // falls to thread 2 and descriptor 10 to thread 1.
        return static_cast<std::size_t>(c.stream->getSocket()->getDescriptor()) % kThreads;
    };
    Connection first = Connection::make();
    // A first connection on thread 0 is no use, since no thread comes before it.
    while (threadOf(first) == 0) {
        // Rejected connections stay open in spare. If they were closed, their descriptor numbers
        // would be free again and the next connection could get the same ones, so the loop might
        // never end.
        spare.push_back(first);
        first = Connection::make();
    }
    Connection second = Connection::make();
    // With first on thread 2, a second on thread 2 is set aside and one on thread 0 or 1 is taken.
    while (threadOf(second) >= threadOf(first)) {
        spare.push_back(second);
        second = Connection::make();
    }
    return { first, second };
}

// An observer that spreads its streams over kThreads threads, and two connections that fall to
// different ones, the second's thread listed before the first's.
class SpreadInputObserverConcurrency : public testing::Test {
protected:
    template <typename Handler> IPtr<Handler> makeHandler()
    {
        auto handler = makeObject<Handler>();
        // Set before the handler is given to the observer. The raw pointer stays valid because the
        // fixture outlives the handlers local to a test body.
        handler->observer = m_observer.get();
        return handler;
    }

    IPtr<SelectNStreamInputObserver> m_observer
        = makeObject<SelectNStreamInputObserver>(SelectNStreamInputObserver::kDefaultMaxStreams, kThreads);
    // Must be declared before m_connections, whose initializer fills it. It then keeps the
    // rejected connections open for the whole test.
    std::vector<Connection> m_spare;
    std::pair<Connection, Connection> m_connections = connectionsOnEarlierThread(m_spare);
};

TEST_F(SpreadInputObserverConcurrency, ARemovalTakesAStreamTheHandlersCallParksOnAnotherThread)
{
    // The handler's call runs on one thread and parks a stream that another thread watches, one
    // the removal has already searched: the removal must still take it.
    auto* observer = m_observer.get();
    auto handler = makeHandler<HoldingHandler>();
    auto& [told, parked] = m_connections;
    // The call parks this stream instead of the one it was told of. The told stream was handed
    // back and stays out, so the removal has just one stream to report and the count ends at zero.
    handler->parkInstead = parked.stream.get();
    ASSERT_EQ(observer->addStream(told.stream.get(), handler.get(), 0), 0);
    told.send("x");
    ASSERT_TRUE(eventually([&] { return handler->entered.load(); }));
    std::atomic<bool> returned = false;
    std::thread remover([&] {
        EXPECT_EQ(observer->removeHandler(handler.get()), 0);
        returned = true;
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(returned) << "the removal returned while the handler's call still ran";
    handler->released = true;
    remover.join();
    EXPECT_TRUE(handler->callEnded);
    EXPECT_EQ(handler->removed.load(), 1) << "the stream parked on the other thread is handed back as removed";
    EXPECT_EQ(observer->countStreams(), 0u);
    // Input on the stream just taken must not lead to a failure report; the pause leaves time for
    // one to arrive.
    parked.send("y");
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(handler->failed.load(), 0);
}

// Removes itself from inside its call once two of its calls run at the same time.
class SelfRemovingHandler : public InputHandler {
    DECLARE_FOBJECT_CLASS(SelfRemovingHandler, InputHandler, "SelfRemovingHandler")

    void inputAvailable(IPStream*, std::intptr_t) override
    {
        ++entered;
        // Each of the two streams adds one, so 2 means both calls are running at this moment.
        // Without this meeting point one call could finish before the other starts, and the case
        // under test would not arise.
        EXPECT_TRUE(eventually([&] { return entered.load() == 2; }));
        // From inside a call the removal must not wait for the handler's other calls. Both calls
        // remove the same handler here, and each would wait for the other to end.
        EXPECT_EQ(observer->removeHandler(this), 0);
        ++removedItself;
    }
    void streamFailed(IPStream*, std::int32_t, std::intptr_t) override { }
    void streamRemoved(IPStream*, std::intptr_t) override { }

    SelectNStreamInputObserver* observer = nullptr;
    std::atomic<int> entered = 0;
    std::atomic<int> removedItself = 0;
};

TEST_F(SpreadInputObserverConcurrency, CallsOnTwoThreadsThatRemoveTheirHandlerDoNotWaitForEachOther)
{
    auto* observer = m_observer.get();
    auto handler = makeHandler<SelfRemovingHandler>();
    auto& [first, second] = m_connections;
    ASSERT_EQ(observer->addStream(first.stream.get(), handler.get(), 0), 0);
    ASSERT_EQ(observer->addStream(second.stream.get(), handler.get(), 0), 0);
    first.send("x");
    second.send("y");
    ASSERT_TRUE(eventually([&] { return handler->removedItself.load() == 2; }))
        << "the two removals wait for each other";
    // Both streams left the watch when they were reported, and neither call parks one again.
    EXPECT_EQ(observer->countStreams(), 0u);
}

// Streams on different threads are told at the same time: a handler's long call holds up only the
// streams of its own thread.
TEST_F(SpreadInputObserverConcurrency, ACallHeldOnOneThreadHoldsUpNoStreamOfAnother)
{
    auto* observer = m_observer.get();
    auto holding = makeHandler<HoldingHandler>();
    auto recording = makeObject<RecordingHandler>();
    auto& [held, other] = m_connections;
    ASSERT_EQ(observer->addStream(held.stream.get(), holding.get(), 0), 0);
    ASSERT_EQ(observer->addStream(other.stream.get(), recording.get(), 0), 0);
    held.send("x");
    ASSERT_TRUE(eventually([&] { return holding->entered.load(); }));
    other.send("y");
    // The held call is released only further down. A report that had to wait for it would not come
    // within the five seconds, and the size check below would fail.
    const std::vector<Event> heard = recording->waitFor(1);
    EXPECT_FALSE(holding->callEnded) << "the other thread's stream waited for the held call";
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].stream, other.stream.get());
    holding->released = true;
    // The byte on the held stream is never read, so after its release the handler may be called
    // again and park the stream again. Whichever round the removal meets, the stream is parked
    // once when the calls have ended, so one removal is reported.
    EXPECT_EQ(observer->removeHandler(holding.get()), 0);
    EXPECT_EQ(holding->removed.load(), 1);
}

TEST(SelectNStreamInputObserverConcurrency, AnIdleStreamTimesOut)
{
    auto observer = makeObject<SelectNStreamInputObserver>();
    auto handler = makeObject<RecordingHandler>();
    Connection idle = Connection::make();
    Connection forever = Connection::make();
    // Taken before the stream is added, so the measured time covers the whole idle period and
    // cannot come out shorter than 150 ms.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(observer->addStream(idle.stream.get(), handler.get(), 0, 150), 0);
    // Added without an idle time: this stream must still be watched after the other has timed out.
    ASSERT_EQ(observer->addStream(forever.stream.get(), handler.get(), 0), 0);
    const std::vector<Event> events = handler->waitFor(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
    EXPECT_EQ(events[0].kind, Heard::Failed);
    EXPECT_EQ(events[0].code, IPStreamInputHandler::kIdleTimeout);
    EXPECT_EQ(events[0].stream, idle.stream.get());
    EXPECT_EQ(observer->countStreams(), 1u);
    EXPECT_EQ(observer->removeHandler(handler.get()), 0);
}

TEST(SelectNStreamInputObserverConcurrency, TheThreadEndsWhenIdleAndComesBackForTheNextStream)
{
    auto observer = makeObject<SelectNStreamInputObserver>();
    auto handler = makeObject<RecordingHandler>();
    Connection first = Connection::make();
    ASSERT_EQ(observer->addStream(first.stream.get(), handler.get(), 0), 0);
    first.send("1");
    ASSERT_EQ(handler->waitFor(1).size(), 1u);
    EXPECT_TRUE(observer->isThreadRunning());
    // The thread does not end at once after its last stream, so the test polls and goes on as soon
    // as it has stopped, with three seconds as the upper bound.
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (observer->isThreadRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(observer->isThreadRunning());
    Connection second = Connection::make();
    ASSERT_EQ(observer->addStream(second.stream.get(), handler.get(), 0), 0);
    second.send("2");
    // The handler still holds the first event, so two in total mean that the restarted thread
    // reported the new stream.
    ASSERT_EQ(handler->waitFor(2).size(), 2u);
}

// Descriptor numbers are not bounded by a bitmap's width.
TEST(SelectNStreamInputObserverConcurrency, WatchesDescriptorsAbove1024)
{
    rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max < 1200)
        GTEST_SKIP() << "the descriptor limit is below 1200";
    const rlimit saved = limit;
    // Raises the soft limit only where it is lower than 1200; the hard limit was checked above, so
    // the raise is permitted.
    limit.rlim_cur = std::max<rlim_t>(limit.rlim_cur, 1200);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<int> fillers;
    // The system gives out the lowest free descriptor number, so opening one eventfd after another
    // fills the gaps until one reaches 1100. The next connection then has to land above that. The
    // loop also ends at -1, when no more can be opened, and the check on the stream's descriptor
    // below catches that case.
    while (fillers.empty() || (fillers.back() != -1 && fillers.back() < 1100))
        fillers.push_back(::eventfd(0, 0));
    // Drops a failed open, so that the closing loop sees only real descriptors.
    std::erase(fillers, -1);
    {
        // The inner block ends the observer and the connection before the fillers are closed and
        // the limit is lowered again.
        auto observer = makeObject<SelectNStreamInputObserver>();
        auto handler = makeObject<RecordingHandler>();
        Connection high = Connection::make();
        ASSERT_TRUE(high.stream);
        ASSERT_GE(high.stream->getSocket()->getDescriptor(), 1024);
        ASSERT_EQ(observer->addStream(high.stream.get(), handler.get(), 0), 0);
        high.send("z");
        const std::vector<Event> events = handler->waitFor(1);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, Heard::Input);
    }
    for (int d : fillers)
        ::close(d);
    // The limit belongs to the whole process, so it is put back for the tests that run after this
    // one.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
}

TEST(SelectNStreamInputObserverConcurrency, TheClassRegistryHandsOutTheOneObserver)
{
    ClassFactory* factory = ClassFactory::instance(true);
    ASSERT_NE(factory, nullptr);
    auto first = queryAs<IPStreamInputObserver>(factory->createByClassId(IPStreamInputObserver::iid));
    auto second = queryAs<IPStreamInputObserver>(factory->createByClassId(IPStreamInputObserver::iid));
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    // The cast gives the address of the interface part, which can differ from that of the object
    // itself; the two sides must be compared as the same type.
    EXPECT_EQ(first.get(), static_cast<IPStreamInputObserver*>(SelectNStreamInputObserver::instance().get()));
}

} // namespace

// Each report arms a stream once. A stream removed, timed out or reported and then parked again,
// and a new connection that got the number of a closed one, are each told of their own input
// exactly once, and a stream no longer watched is told of nothing.
TEST(SelectNStreamInputObserverConcurrency, EveryWatchReportsOnceWhateverTheDescriptorWatchedBefore)
{
    auto observer = makeObject<SelectNStreamInputObserver>();
    auto first = makeObject<RecordingHandler>();
    Connection c = Connection::make();
    // Removed before any input: the input that comes later reaches nobody.
    ASSERT_EQ(observer->addStream(c.stream.get(), first.get(), 0), 0);
    ASSERT_EQ(observer->removeHandler(first.get()), 0);
    c.send("a");
    std::this_thread::sleep_for(100ms);
    // The one event is the removal. The byte sent afterwards added none and stays unread in the
    // socket for the next step.
    ASSERT_EQ(first->waitFor(0).size(), 1u);
    EXPECT_EQ(first->waitFor(0)[0].kind, Heard::Removed);

    // Timed out with input still unread: parked again, the waiting byte is reported once.
    auto second = makeObject<RecordingHandler>();
    Connection idle = Connection::make();
    ASSERT_EQ(observer->addStream(idle.stream.get(), second.get(), 0, 50), 0);
    ASSERT_EQ(second->waitFor(1).size(), 1u);
    EXPECT_EQ(second->waitFor(1)[0].code, IPStreamInputHandler::kIdleTimeout);
    ASSERT_EQ(observer->addStream(c.stream.get(), second.get(), 0), 0);
    const std::vector<Event> heard = second->waitFor(2);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].kind, Heard::Input);
    EXPECT_EQ(heard[1].stream, c.stream.get());

    // The connection closes and a new one may take its number: the new one is watched as new.
    const std::int64_t oldNumber = c.stream->getSocket()->getDescriptor();
    // The stream was already handed back with its input report, so the observer is not watching it
    // when it closes.
    static_cast<void>(c.stream->close()); // always true
    Connection next = Connection::make();
    auto third = makeObject<RecordingHandler>();
    ASSERT_EQ(observer->addStream(next.stream.get(), third.get(), 0), 0);
    // Time for a report left over from the old descriptor to show up on the new stream.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(third->waitFor(0).size(), 0u) << "no input yet: nothing to report";
    next.send("b");
    const std::vector<Event> fresh = third->waitFor(1);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].kind, Heard::Input);
    EXPECT_EQ(fresh[0].stream, next.stream.get());
    // Which end of the new connection gets the freed number is not fixed, so the test prints
    // whether it was reused instead of requiring it.
    std::printf("the new connection's descriptor %s the closed one's\n",
        next.stream->getSocket()->getDescriptor() == oldNumber ? "reused" : "differs from");
    std::this_thread::sleep_for(100ms);
    // The two are the idle timeout and the input of the first connection.
    EXPECT_EQ(second->waitFor(0).size(), 2u) << "nothing more for the closed stream";
    EXPECT_EQ(third->waitFor(0).size(), 1u) << "one report per watch";
    EXPECT_EQ(observer->countStreams(), 0u);
}
