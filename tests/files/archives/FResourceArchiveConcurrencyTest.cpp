#include "files/archives/FResourceArchive.h"

#include "tests/files/CompressionTestSupport.h"
#include "tests/files/ResourceArchiveTestSupport.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace TestSupport;

namespace {

// Eight threads read eight different members, compressed and plain, at once; each member stream
// has its own handle on the container (or, for a compressed one, bytes inflated once for all), so
// no thread disturbs another's position.
TEST(FResourceArchiveConcurrency, EightThreadsReadDifferentMembers)
{
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    constexpr int kThreads = 8;
    std::vector<std::pair<std::u16string, std::string>> members;
    for (int index = 0; index < kThreads; ++index) {
        const auto number = std::to_string(index);
        std::string content = index % 2 ? randomBytes(150000, std::uint32_t(index))
                                        : compressibleBytes(150000 + std::size_t(index)) + number;
        members.emplace_back(u"/m/" + std::u16string(number.begin(), number.end()), std::move(content));
    }
    const auto path = folder.path() / "threads.zpk";
    ASSERT_TRUE(writeArchive(path, true, members));
    auto archive = openArchive(path);
    ASSERT_TRUE(archive);
    archive->setFlags(archive->getFlags() | FFileArchive::kOwnHandlePerEntry);
    {
        // A plain member (random bytes do not shrink): a compressed one, once inflated, is read
        // from memory and holds no handle.
        auto probe = openMember(*archive, u"/m/1");
        ASSERT_TRUE(probe);
        EXPECT_EQ(archive->countOpenEntryStreams(), 1);
    }

    std::atomic<int> matches { 0 };
    std::atomic<bool> go { false };
    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index)
        threads.emplace_back([&, index] {
            while (!go)
                std::this_thread::yield();
            for (int round = 0; round < 3; ++round) {
                auto stream = openMember(*archive, members[std::size_t(index)].first.c_str());
                if (stream && readAll(*stream) == members[std::size_t(index)].second)
                    ++matches;
            }
        });
    go = true;
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(matches, 3 * kThreads);
    EXPECT_EQ(archive->countOpenEntryStreams(), 0);
}

} // namespace
