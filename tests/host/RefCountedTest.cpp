// The host objects' reference count when two threads drop the last references at once: one of them
// is told none is left and deletes the owner, the other is told one was left, and neither reads the
// count once the owner is gone.
#include "host/RefCounted.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// An owner as the host's objects are: deleted by the release that drops its last reference.
class Owner final {
public:
    explicit Owner(std::atomic<int>& deletions)
        : m_deletions(deletions)
    { }
    std::uint32_t addRef() { return m_refs.addRef(); }
    std::uint32_t release()
    {
        return m_refs.release([this] { delete this; });
    }

private:
    ~Owner() { m_deletions.fetch_add(1); }
    RefCounted m_refs;
    std::atomic<int>& m_deletions;
};

TEST(RefCountedConcurrency, TwoThreadsDroppingTheLastReferencesDeleteTheOwnerOnce)
{
    // Many rounds, the two threads let go together in each, so the drops meet in every order.
    constexpr std::size_t kRounds = 4000;
    std::atomic<int> deletions { 0 };
    std::vector<Owner*> owners;
    for (std::size_t round = 0; round < kRounds; ++round) {
        owners.push_back(new Owner(deletions));
        EXPECT_EQ(owners.back()->addRef(), 2u);
    }
    std::vector<std::uint32_t> firstAnswers(kRounds), secondAnswers(kRounds);
    std::barrier together(2);
    auto releaseAll = [&](std::vector<std::uint32_t>& answers) {
        for (std::size_t round = 0; round < kRounds; ++round) {
            together.arrive_and_wait();
            answers[round] = owners[round]->release();
        }
    };
    std::thread first(releaseAll, std::ref(firstAnswers));
    std::thread second(releaseAll, std::ref(secondAnswers));
    first.join();
    second.join();

    EXPECT_EQ(deletions.load(), static_cast<int>(kRounds));
    for (std::size_t round = 0; round < kRounds; ++round) {
        const auto [fewer, more] = std::minmax(firstAnswers[round], secondAnswers[round]);
        ASSERT_EQ(fewer, 0u) << "round " << round;
        ASSERT_EQ(more, 1u) << "round " << round;
    }
}

} // namespace
