#include "objects/CmRegularExpression.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

// A pattern of many asterisks that cannot match: back-tracking would take exponential time, the
// position-set match takes text length times pattern length.
void manyAsterisksAgainstRepeatedText(benchmark::State& state)
{
    const std::u16string text(std::size_t(state.range(0)), u'a');
    const CmRegularExpression expression(u"*a*a*a*a*a*a*a*a*b", CaseMode::Sensitive);
    for (auto _ : state)
        benchmark::DoNotOptimize(expression.matches(text.c_str()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(manyAsterisksAgainstRepeatedText)->RangeMultiplier(10)->Range(100, 1000000)->Complexity(benchmark::oN);

// A file-name filter as the file-system monitor uses one, case ignored.
void fileNameFilter(benchmark::State& state)
{
    const CmRegularExpression expression(u"*.TXT", CaseMode::Insensitive);
    const std::u16string name = u"/Users/someone/Music/Projects/Session 12/Notes/take-07.txt";
    for (auto _ : state)
        benchmark::DoNotOptimize(expression.matches(name.c_str()));
}
BENCHMARK(fileNameFilter);

} // namespace
