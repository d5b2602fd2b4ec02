#include "core/base/IPtr.h"
#include "core/base/UpdateHandler.h"

#include "bench/SideBySide.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The server always runs threads beside the main one, and an uncontended lock costs more than
// twice as much once the process has started a thread (about 21 against 8 ns a round trip on the
// machine this was written on): the handler's lock is timed here as the server meets it.
[[maybe_unused]] const bool kProcessHasStartedAThread = [] {
    std::thread([] {}).join();
    return true;
}();

class Quiet : public FObject {
public:
    void update(FUnknown*, std::int32_t) override { benchmark::ClobberMemory(); }
};

// That many objects, each with the one dependent.
std::vector<IPtr<FObject>> subjectsOf(UpdateHandler& handler, IDependent* dependent, std::int64_t count)
{
    std::vector<IPtr<FObject>> subjects;
    for (std::int64_t i = 0; i < count; ++i) {
        subjects.push_back(makeObject<FObject>());
        static_cast<void>(handler.addDependent(subjects.back().get(), dependent));
    }
    return subjects;
}

// One change told to many dependents: up to the inline count the delivery allocates nothing for
// its copy of them.
void tellDependents(benchmark::State& state)
{
    auto handler = makeObject<UpdateHandler>();
    auto subject = makeObject<FObject>();
    auto dependent = makeObject<Quiet>();
    for (std::int64_t i = 0; i < state.range(0); ++i)
        static_cast<void>(handler->addDependent(subject.get(), dependent.get()));
    for (auto _ : state)
        benchmark::DoNotOptimize(handler->triggerUpdates(subject.get(), 1));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(tellDependents)->Arg(1)->Arg(64)->Arg(UpdateHandler::kInlineDependents)->Arg(4096);

// Finding one object's dependents among many objects' is one lookup in a flat table.
void changeOneOfManyObjects(benchmark::State& state)
{
    auto handler = makeObject<UpdateHandler>();
    auto dependent = makeObject<Quiet>();
    const auto subjects = subjectsOf(*handler, dependent.get(), state.range(0));
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(handler->triggerUpdates(subjects[next].get(), 1));
        next = (next + 1) % subjects.size();
    }
}
BENCHMARK(changeOneOfManyObjects)->Arg(16)->Arg(4096)->Arg(65536);

// Most objects that report a change have no dependents: the handler only calls their updateDone
// (beside 1000 objects that have one).
enum class Report { Change, DeferredChange };
void reportWithoutDependents(benchmark::State& state)
{
    auto handler = makeObject<UpdateHandler>();
    auto dependent = makeObject<Quiet>();
    const auto watched = subjectsOf(*handler, dependent.get(), 1000);
    auto subject = makeObject<FObject>();
    const auto report = static_cast<Report>(state.range(0));
    for (auto _ : state) {
        if (report == Report::Change)
            benchmark::DoNotOptimize(handler->triggerUpdates(subject.get(), 1));
        else
            benchmark::DoNotOptimize(handler->deferUpdates(subject.get(), 1));
    }
}
BENCHMARK(reportWithoutDependents)
    ->Arg(static_cast<int>(Report::Change))
    ->Arg(static_cast<int>(Report::DeferredChange));

// Every FObject cancels its deferred changes when it goes.
void makeAndDropObject(benchmark::State& state)
{
    auto handler = makeObject<UpdateHandler>();
    auto dependent = makeObject<Quiet>();
    const auto watched = subjectsOf(*handler, dependent.get(), 1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(makeObject<FObject>());
}
BENCHMARK(makeAndDropObject);

// A timer round: every object defers a change, then the queue is delivered.
void deferAndDeliver(benchmark::State& state)
{
    auto handler = makeObject<UpdateHandler>();
    auto dependent = makeObject<Quiet>();
    const auto subjects = subjectsOf(*handler, dependent.get(), state.range(0));
    for (auto _ : state) {
        for (const auto& subject : subjects)
            static_cast<void>(handler->deferUpdates(subject.get(), 1));
        static_cast<void>(handler->triggerDeferredUpdates(nullptr));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(deferAndDeliver)->Arg(16)->Arg(256);

// Objects that each defer the same change several times between two timer rounds, each with a
// dependent of its own: the host's values on their way to the clients.
class DeferringObjects {
public:
    static constexpr int kChangesPerRound = 10;

    DeferringObjects(UpdateHandler& handler, std::int64_t count)
        : m_handler(handler)
    {
        for (std::int64_t i = 0; i < count; ++i) {
            m_objects.push_back(makeObject<FObject>());
            m_dependents.push_back(makeObject<Quiet>());
            static_cast<void>(handler.addDependent(m_objects.back().get(), m_dependents.back().get()));
        }
    }

    void runRound()
    {
        for (int change = 0; change < kChangesPerRound; ++change)
            for (const auto& object : m_objects)
                static_cast<void>(m_handler.deferUpdates(object.get(), IDependent::kMessageChanged));
        static_cast<void>(m_handler.triggerDeferredUpdates(nullptr));
    }

private:
    UpdateHandler& m_handler;
    std::vector<IPtr<FObject>> m_objects;
    std::vector<IPtr<Quiet>> m_dependents;
};

// The floor: a vector of callbacks, each with a pending flag that coalesces repeated changes;
// with Guard a std::mutex, each change takes the lock as a change from any thread must.
struct NoGuard {
    void lock() { }
    void unlock() { }
};

template <typename Guard> class PendingCallbacks {
public:
    explicit PendingCallbacks(std::int64_t count)
    {
        for (std::int64_t i = 0; i < count; ++i) {
            m_objects.push_back(makeObject<FObject>());
            m_dependents.push_back(makeObject<Quiet>());
        }
        m_pending.assign(m_objects.size(), false);
    }

    void runRound()
    {
        for (int change = 0; change < DeferringObjects::kChangesPerRound; ++change)
            for (std::size_t i = 0; i < m_objects.size(); ++i) {
                std::lock_guard locked(m_guard);
                if (!m_pending[i]) {
                    m_pending[i] = true;
                    m_queue.push_back(i);
                }
            }
        std::lock_guard locked(m_guard);
        for (const std::size_t i : m_queue) {
            m_pending[i] = false;
            m_dependents[i]->update(m_objects[i].get(), IDependent::kMessageChanged);
        }
        m_queue.clear();
    }

private:
    std::vector<IPtr<FObject>> m_objects;
    std::vector<IPtr<Quiet>> m_dependents;
    std::vector<bool> m_pending;
    std::vector<std::size_t> m_queue;
    Guard m_guard;
};

// A timer round of deferred changes beside the plain callbacks, without and with a lock: every
// deferral takes the handler's lock, since any thread may defer, so the floor with a lock per
// change is the one the handler can approach.
template <typename Guard> void deferredRoundBesideCallbacks(benchmark::State& state)
{
    auto handler = makeObject<UpdateHandler>();
    DeferringObjects objects(*handler, state.range(0));
    PendingCallbacks<Guard> callbacks(state.range(0));
    runBesideFloor(
        state, [&] { objects.runRound(); }, [&] { callbacks.runRound(); });
}
BENCHMARK_TEMPLATE(deferredRoundBesideCallbacks, NoGuard)->Arg(1000)->Arg(4000);
BENCHMARK_TEMPLATE(deferredRoundBesideCallbacks, std::mutex)->Arg(1000)->Arg(4000);

// The round grows with the number of objects, not with its square: 4000 objects beside 1000
// (goal: ratio within 4.5).
void deferredRoundFourTimesTheObjects(benchmark::State& state)
{
    auto handler = makeObject<UpdateHandler>();
    DeferringObjects many(*handler, 4000);
    DeferringObjects fewer(*handler, 1000);
    runBesideFloor(
        state, [&] { many.runRound(); }, [&] { fewer.runRound(); });
}
BENCHMARK(deferredRoundFourTimesTheObjects);

} // namespace
