// The timer thread's pace beside its floor, a bare loop that sleeps until the next 16 ms mark:
// the mean period between ticks, its standard deviation (jitter) and the largest deviation from
// 16 ms, over kTicks ticks each.
#include "plugin/TimerThread.h"
#include "services/MainThreadPass.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kTicks = 250;

// Records the first kTicks ticks; the one after them sets the flag. From then on m_times is no
// longer changed, so another thread may read times() once done() has returned true.
class TickRecorder final : public RemoteVUX::ITimerCallback {
public:
    // Reserved up front so that no tick spends time on an allocation.
    TickRecorder() { m_times.reserve(kTicks); }
    void onTimer() override
    {
        if (m_times.size() < kTicks)
            m_times.push_back(Clock::now());
        else
            m_done.store(true);
    }
    void timerStopped() override { }
    [[nodiscard]] bool done() const { return m_done.load(); }
    [[nodiscard]] const std::vector<Clock::time_point>& times() const { return m_times; }

private:
    std::vector<Clock::time_point> m_times;
    std::atomic<bool> m_done { false };
};

void report(benchmark::State& state, const std::vector<Clock::time_point>& times)
{
    std::vector<double> periods;
    // The periods lie between neighbouring ticks: 250 times give 249 periods.
    for (std::size_t i = 1; i < times.size(); ++i)
        periods.push_back(std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count());
    double sum = 0;
    double largest = 0;
    for (double period : periods) {
        sum += period;
        // Measured from the nominal 16 ms, while the jitter is measured from the mean: periods of
        // 16 and 18 ms give a mean of 17, a jitter of 1 and a largest deviation of 2.
        largest = std::max(largest, std::abs(period - 16.0));
    }
    const double mean = periods.empty() ? 0 : sum / double(periods.size());
    double squares = 0;
    for (double period : periods)
        squares += (period - mean) * (period - mean);
    state.counters["period_ms"] = mean;
    state.counters["jitter_ms"] = periods.empty() ? 0 : std::sqrt(squares / double(periods.size()));
    state.counters["max_deviation_ms"] = largest;
}

void TimerThreadTicks(benchmark::State& state)
{
    for (auto _ : state) {
        TickRecorder recorder;
        RemoteVUX::TimerThread::addCallback(&recorder);
        while (!recorder.done())
            std::this_thread::sleep_for(10ms);
        // The recorder lives on this stack frame, so it has to be unregistered before the
        // iteration ends.
        RemoteVUX::TimerThread::removeCallback(&recorder);
        // The main thread's pass joins the released thread.
        for (int pass = 0; pass < 100 && RemoteVUX::TimerThread::isRunning(); ++pass)
            Services::runMainThreadPass();
        // Runs even when the loop above made no pass because the thread had already stopped
        // running.
        Services::runMainThreadPass();
        report(state, recorder.times());
    }
}

void SleepUntilLoop(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<Clock::time_point> times;
        times.reserve(kTicks);
        std::thread loop([&] {
            auto next = Clock::now();
            for (int tick = 0; tick < kTicks; ++tick) {
                times.push_back(Clock::now());
                // Counted from the previous mark, not from the wake-up, so lateness does not add
                // up: a wake at 17 ms still aims for 32 ms next.
                next += 16ms;
                std::this_thread::sleep_until(next);
            }
        });
        loop.join();
        report(state, times);
    }
}

} // namespace

// One iteration already covers all the ticks, about 4 s at 16 ms each. Real time is used because
// the measuring thread mostly sleeps and its CPU time would say little.
BENCHMARK(TimerThreadTicks)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SleepUntilLoop)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
