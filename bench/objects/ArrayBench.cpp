#include "objects/CmArray.h"
#include "objects/CmOrderedArray.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Ordered by its key alone.
class Key : public CmObject {
public:
    explicit Key(std::int64_t key)
        : m_key(key)
    { }

    std::int32_t compare(const CmObject* other) const override
    {
        const std::int64_t otherKey = static_cast<const Key*>(other)->m_key;
        return m_key < otherKey ? -1 : (m_key > otherKey ? 1 : 0);
    }

private:
    std::int64_t m_key;
};

// An adopting ordered array of the keys 0, 2, 4 ... below twice the count.
IPtr<CmOrderedArray> evenKeys(std::int64_t count)
{
    auto array = makeObject<CmOrderedArray>(std::int32_t(count), 0);
    array->setOwnership(Ownership::Adopt);
    for (std::int64_t key = 0; key < count; ++key)
        static_cast<void>(array->add(new Key(2 * key)));
    return array;
}

// Lookups among more than two elements search by halves: the time grows with log n.
void orderedLookup(benchmark::State& state)
{
    const auto array = evenKeys(state.range(0));
    Key middle(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(array->indexOf(&middle));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(orderedLookup)->RangeMultiplier(8)->Range(8, 1 << 18)->Complexity(benchmark::oLogN);

// Appending n elements: a doubling array copies its pointers O(log n) times, a step of 10 O(n) times.
void appendWithStep(benchmark::State& state)
{
    Key element(0);
    for (auto _ : state) {
        CmArray array(0, std::int32_t(state.range(1)));
        for (std::int64_t i = 0; i < state.range(0); ++i)
            static_cast<void>(array.add(&element));
        benchmark::DoNotOptimize(array.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(appendWithStep)->Args({ 1 << 16, CmArray::kDoubling })->Args({ 1 << 16, 10 });

// Merging two sorted arrays moves every element once.
void mergeSorted(benchmark::State& state)
{
    std::vector<IPtr<Key>> keys;
    CmArray even;
    CmArray odd;
    for (std::int64_t key = 0; key < 2 * state.range(0); ++key) {
        keys.push_back(makeObject<Key>(key));
        static_cast<void>((key % 2 ? odd : even).add(keys.back()));
    }
    for (auto _ : state) {
        CmArray merged(even);
        benchmark::DoNotOptimize(merged.mergeSorted(odd));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(mergeSorted)->RangeMultiplier(8)->Range(64, 1 << 15)->Complexity(benchmark::oN);

} // namespace
