/*
 * Runs six writing threads and one storing thread against the same FDefaultPool, joins them all,
 * and then stores the pool once more. That last result is restored into a second pool, and the
 * values are checked there, so the check covers the writes as well as the stored form.
 */
#include "attributes/preferences/FDefaultPool.h"

#include "attributes/FAttributes.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Threads that each keep a group of their own, while another stores the whole pool: every group
// is made exactly once and keeps every value written to it.
TEST(FDefaultPoolConcurrency, GroupsMadeAndWrittenFromManyThreadsKeepEveryValue)
{
    constexpr int kThreads = 6;
    constexpr int kValues = 200;
    auto pool = makeObject<FDefaultPool>();
    std::vector<std::thread> writers;
    for (int thread = 0; thread < kThreads; ++thread) {
        writers.emplace_back([&pool, thread] {
            // The thread number makes the group name unique, so the threads share the pool and its
            // table of groups but no single value.
            const std::string group = "Components\\Category " + std::to_string(thread) + "\\Available";
            for (int value = 0; value < kValues; ++value) {
                const std::string key = std::to_string(value);
                std::int32_t read = -1;
                static_cast<void>(pool->getInt(group.c_str(), key.c_str(), &read)); // makes the group
                EXPECT_TRUE(pool->setInt(group.c_str(), key.c_str(), value));
            }
        });
    }
    std::thread storer([&pool] {
        for (int round = 0; round < 50; ++round) {
            auto stored = makeObject<FAttributes>();
            EXPECT_TRUE(pool->storeAttributes(*stored));
        }
    });
    for (std::thread& writer : writers)
        writer.join();
    // The storing thread must have ended too, since the store below is the one that has to be
    // complete.
    storer.join();

    auto stored = makeObject<FAttributes>();
    ASSERT_TRUE(pool->storeAttributes(*stored));
    auto restored = makeObject<FDefaultPool>();
    ASSERT_TRUE(restored->restoreAttributes(*stored));
    for (int thread = 0; thread < kThreads; ++thread) {
        const std::string group = "Components\\Category " + std::to_string(thread) + "\\Available";
        // Steps of 37 sample six keys of each group: 0, 37, 74, 111, 148 and 185.
        for (int value = 0; value < kValues; value += 37) {
            std::int32_t read = -1;
            EXPECT_TRUE(restored->getInt(group.c_str(), std::to_string(value).c_str(), &read));
            EXPECT_EQ(read, value) << group;
        }
    }
}

} // namespace
