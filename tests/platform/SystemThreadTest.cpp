/*
 * Checks that the platform's sleep lasts its full time although signals keep interrupting the
 * sleeping thread.
 */
#include "platform/SystemThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Installs a handler that does nothing for SIGUSR1, without SA_RESTART, so that the signal
// interrupts a sleep; restores the old one afterwards.
class InterruptingSignalScope {
public:
    InterruptingSignalScope()
    {
        struct sigaction action { };
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        // A handler belongs to the whole process, so it must be in place before the first signal
        // is sent: SIGUSR1 would otherwise end the process. The old one is kept for the
        // destructor.
        sigaction(SIGUSR1, &action, &m_previous);
    }
    ~InterruptingSignalScope() { sigaction(SIGUSR1, &m_previous, nullptr); }

private:
    struct sigaction m_previous { };
};

} // namespace

TEST(SystemThreadConcurrency, SignalsDoNotCutASleepShort)
{
    InterruptingSignalScope scope;
    std::atomic<bool> sleeping = false;
    std::atomic<long long> sleptMs = 0;
    std::thread sleeper([&] {
        sleeping = true;
        const auto start = Clock::now();
        Platform::sleepMs(300);
        sleptMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    });
    while (!sleeping)
        std::this_thread::yield();
    // The signals arrive about 20, 40, 60, 80 and 100 ms into a sleep of 300 ms. A sleep that did
    // not go on with the rest after an interruption would end at the first.
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pthread_kill(sleeper.native_handle(), SIGUSR1);
    }
    sleeper.join();
    EXPECT_GE(sleptMs.load(), 300);
}
