#include "core/base/IPtr.h"
#include "core/base/UpdateHandler.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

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

// Finding one object's dependents among many objects' is a binary search within one bucket.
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

} // namespace
