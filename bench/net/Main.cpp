// The load benchmarks' entry: as Google Benchmark's own, but a benchmark that could not run
// (a peer missing, a server that did not come up, a load run with errors) makes the program end
// with 1, so that a broken comparison is never mistaken for a finished one.

#include "LoadRun.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return LoadRun::countFailures() > 0 ? 1 : 0;
}
