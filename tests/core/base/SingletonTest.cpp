#include "core/base/Singleton.h"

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

    static inline std::atomic<int> made = 0;

    Named() { ++made; }

private:
    static inline std::atomic<Named*> s_instance = nullptr;
};

// Its constructor asks for another singleton, under the same (recursive) lock.
template <char Name, typename Needed> class Needs : public FObject {
public:
    static Needs* instance(bool create) { return singletonInstance(s_instance, create); }
    Needs() { needed = Needed::instance(true); }
    ~Needs() override { std::fprintf(stderr, "released needing %c\n", Name); }

    Needed* needed = nullptr;

private:
    static inline std::atomic<Needs*> s_instance = nullptr;
};

// Every test has singleton classes of its own, so that tests may run in one process in any order.

// Runs in a forked child: the unload ends the module's singletons for good.
[[noreturn]] void checkUnloadInRegistrationOrder()
{
    using A = Named<'A'>;
    using B = Named<'B'>;
    using Never = Named<'N'>;
    B* b = B::instance(true);
    A* a = A::instance(true);
    const bool madeOnce = b && a && B::instance(true) == b && A::instance(false) == a;
    unloadSingletons();
    const bool nullAfterwards
        = !A::instance(true) && !B::instance(true) && !Never::instance(true) && singletonsDestroyed();
    std::fprintf(stderr, "madeOnce=%d nullAfterwards=%d\n", madeOnce, nullAfterwards);
    unloadSingletons(); // a second unload does nothing
    std::exit(madeOnce && nullAfterwards ? 0 : 1);
}

// Runs in a forked child: the dependent singleton registers after the one it asked for.
[[noreturn]] void exitAfterMakingSingletons()
{
    Named<'F'>::instance(true);
    Needs<'H', Named<'G'>>::instance(true);
    Named<'L'>::instance(true);
    std::exit(0);
}

} // namespace

TEST(Singleton, MadeOnlyWhenCreationIsAskedForAndThenKept)
{
    using C = Named<'C'>;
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
    using Needed = Named<'n'>;
    auto* needs = Needs<'n', Needed>::instance(true);
    ASSERT_NE(needs, nullptr);
    EXPECT_EQ(needs->needed, Needed::instance(false));
    EXPECT_NE(needs->needed, nullptr);
}

TEST(SingletonDeathTest, UnloadReleasesInRegistrationOrderAndNothingIsMadeAfterwards)
{
    EXPECT_EXIT(checkUnloadInRegistrationOrder(), testing::ExitedWithCode(0),
        "released B\nreleased A\nmadeOnce=1 nullAfterwards=1");
}

TEST(SingletonDeathTest, ProcessEndReleasesEverySingletonInRegistrationOrder)
{
    EXPECT_EXIT(exitAfterMakingSingletons(), testing::ExitedWithCode(0),
        "released F\nreleased G\nreleased needing H\nreleased L\n");
}

TEST(SingletonConcurrency, RacingFirstRequestsMakeOneInstance)
{
    using B = Named<'R'>;
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    std::vector<B*> seen(kThreads, nullptr);
    std::atomic<bool> go = false;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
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
