#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

// Runs a path and its floor (what a user would otherwise use for the same work) one after the
// other in every iteration, so that both see the same machine load, and reports the mean time of
// each per iteration and their ratio, path over floor. With --benchmark_repetitions the
// aggregates give the median ratio.
template <typename Path, typename Floor> void runBesideFloor(benchmark::State& state, Path&& path, Floor&& floor)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration pathTime {};
    Clock::duration floorTime {};
    for (auto _ : state) {
        const auto start = Clock::now();
        path();
        const auto middle = Clock::now();
        floor();
        pathTime += middle - start;
        floorTime += Clock::now() - middle;
    }
    const auto microseconds = [&](Clock::duration total) {
        return std::chrono::duration<double, std::micro>(total).count() / double(state.iterations());
    };
    state.counters["path_us"] = microseconds(pathTime);
    state.counters["floor_us"] = microseconds(floorTime);
    state.counters["ratio"] = floorTime.count() > 0 ? double(pathTime.count()) / double(floorTime.count()) : 0.0;
}
