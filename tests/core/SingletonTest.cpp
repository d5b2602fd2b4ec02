/*
 * Tests how singletonInstance makes and keeps one object per class, and how unloadSingletons or
 * the end of the process releases them. Tests that end the singletons run in a child process
 * through EXPECT_EXIT, which matches the exit code and the release lines on standard error, so the
 * parent's singletons survive. The tests in the parent share static state for the whole run: C
 * must be unmade when the first one starts, and B when the racing one does.
 */
#include "core/Singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each singleton class says on standard error when it is released, so that a child process can
// show the order of release.
template <char Name> class Named : public FObject {
public:
    static Named* instance(bool create) { return singletonInstance(s_instance, create); }
    ~Named() override { std::fprintf(stderr, "released %c\n", Name); }

    // Counts constructions. Each Name has its own template instance, so A, B and C count
    // separately.
    static inline std::atomic<int> made = 0;

    Named() { ++made; }

private:
    static inline std::atomic<Named*> s_instance = nullptr;
};

using A = Named<'A'>;
using B = Named<'B'>;
using C = Named<'C'>;

// Its constructor asks for another singleton, under the same (recursive) lock.
class NeedsA : public FObject {
public:
    static NeedsA* instance(bool create) { return singletonInstance(s_instance, create); }
    NeedsA() { needed = A::instance(true); }
    ~NeedsA() override { std::fprintf(stderr, "released NeedsA\n"); }

    A* needed = nullptr;

private:
    static inline std::atomic<NeedsA*> s_instance = nullptr;
};

// Runs in a forked child: the unload ends the module's singletons for good.
[[noreturn]] void checkUnloadInRegistrationOrder()
{
    B* b = B::instance(true);
    A* a = A::instance(true);
    const bool madeOnce = b && a && B::instance(true) == b && A::instance(false) == a;
    unloadSingletons();
    // C was not requested before the unload, so this covers a first request as well as repeated
    // ones.
    const bool nullAfterwards = !A::instance(true) && !B::instance(true) && !C::instance(true) && singletonsDestroyed();
    std::fprintf(stderr, "madeOnce=%d nullAfterwards=%d\n", madeOnce, nullAfterwards);
    unloadSingletons(); // a second unload does nothing
    std::exit(madeOnce && nullAfterwards ? 0 : 1);
}

} // namespace

TEST(Singleton, MadeOnlyWhenCreationIsAskedForAndThenKept)
{
    EXPECT_EQ(C::instance(false), nullptr);
    EXPECT_EQ(C::made.load(), 0);
    C* made = C::instance(true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(C::instance(true), made);
    EXPECT_EQ(C::instance(false), made);
    EXPECT_EQ(C::made.load(), 1);
}

TEST(Singleton, ConstructorMayRequestAnotherSingleton)
{
    NeedsA* needs = NeedsA::instance(true);
    ASSERT_NE(needs, nullptr);
    // Asking without creation proves that A already exists and is the object the constructor
    // received.
    EXPECT_EQ(needs->needed, A::instance(false));
    EXPECT_NE(needs->needed, nullptr);
}

TEST(SingletonDeathTest, UnloadReleasesInRegistrationOrderAndNothingIsMadeAfterwards)
{
    // B is requested before A, so the expected order follows the requests and not the letters.
    EXPECT_EXIT(checkUnloadInRegistrationOrder(), testing::ExitedWithCode(0),
        "released B\nreleased A\nmadeOnce=1 nullAfterwards=1");
}

TEST(SingletonDeathTest, ProcessEndReleasesEverySingletonInRegistrationOrder)
{
    // The dependent singleton registers after the one it asked for.
    EXPECT_EXIT(
        {
            C::instance(true);
            NeedsA::instance(true);
            B::instance(true);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "released C\nreleased A\nreleased NeedsA\nreleased B\n");
}

TEST(SingletonConcurrency, RacingFirstRequestsMakeOneInstance)
{
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    std::vector<B*> seen(kThreads, nullptr);
    std::atomic<bool> go = false;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Threads wait here until all have been started, so that their first requests overlap
            // as much as possible.
            while (!go.load())
                std::this_thread::yield();
            // Each thread writes its own element and the vector is not resized, so no lock is
            // needed; the joins make the values visible to the checks.
            seen[t] = B::instance(true);
        });
    go = true;
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(B::made.load(), 1);
    for (B* instance : seen)
        EXPECT_EQ(instance, seen[0]);
    EXPECT_NE(seen[0], nullptr);
}
