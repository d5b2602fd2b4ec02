/*
 * Exercises forEachParallel: how elements are split into chunks, which thread tests which chunk,
 * and what a false result or a thread that cannot start does to the outcome. The tests fill a
 * container with Numbers keyed by index and pass a RecordingPredicate whose records use those keys
 * as indexes, so its size must cover the highest key. Its records may be read once forEachParallel
 * has returned, because the threads write them without a lock.
 */
#include "objects/CmContainer.h"

#include "core/system/CpuInfo.h"
#include "objects/CmArray.h"
#include "objects/CmObjectPredicate.h"
#include "tests/core/ImpossibleStackScope.h"
#include "tests/objects/ObjectRows.h"
#include "tests/objects/WalkList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <memory>
#include <pthread.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace TestSupport;

namespace {

// Records, for each element (a Number whose key is its index), how often it was tested and on
// which thread, and fails the test of one chosen key. Each element's record is written by the one
// thread that tests it and read after forEachParallel has joined every thread.
class RecordingPredicate : public CmObjectPredicate {
public:
    // make_unique value-initializes the array, so the counters start at zero. The default failing
    // key of -1 equals no index and lets every element pass.
    explicit RecordingPredicate(int elementCount, int failingKey = -1)
        : m_tests(std::make_unique<std::atomic<int>[]>(std::size_t(elementCount)))
        , m_threads(std::size_t(elementCount))
        , m_threadNames(std::size_t(elementCount))
        , m_failingKey(failingKey)
    { }

    bool test(CmObject* element) override
    {
        const int key = static_cast<Number*>(element)->key();
        // Atomic, so that an element handed to two threads by mistake would count as 2 instead of
        // losing an increment.
        m_tests[std::size_t(key)].fetch_add(1);
        m_threads[std::size_t(key)] = std::this_thread::get_id();
        // Linux limits a thread name to 16 bytes with its terminator, and pthread_getname_np fails
        // when given a smaller buffer.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        m_threadNames[std::size_t(key)] = name;
        return key != m_failingKey;
    }

    [[nodiscard]] int testsOf(int key) const { return m_tests[std::size_t(key)].load(); }
    [[nodiscard]] std::thread::id threadOf(int key) const { return m_threads[std::size_t(key)]; }
    [[nodiscard]] const std::string& threadNameOf(int key) const { return m_threadNames[std::size_t(key)]; }

private:
    std::unique_ptr<std::atomic<int>[]> m_tests;
    std::vector<std::thread::id> m_threads;
    std::vector<std::string> m_threadNames;
    const int m_failingKey;
};

// An array of elementCount Numbers keyed by their index, in mode kAdopts.
IPtr<CmArray> indexedArray(int elementCount)
{
    auto array = makeObject<CmArray>(elementCount, 0);
    // In this mode the array takes over the reference each new Number starts with, so nothing here
    // has to release them.
    array->setOwnership(Ownership::Adopt);
    for (int key = 0; key < elementCount; ++key)
        EXPECT_TRUE(array->add(new Number(key)));
    return array;
}

// The same elements in a container whose iterator steps one at a time.
std::unique_ptr<WalkList> walkListOf(const CmArray& array)
{
    // The list is in the default borrowing mode: it holds the array's own elements without
    // references, so the array must outlive it.
    auto list = std::make_unique<WalkList>();
    EXPECT_TRUE(list->addAll(array));
    return list;
}

} // namespace

TEST(CmContainerParallelConcurrency, ChunksGoToOneMoreThreadAndTheRestToTheCaller)
{
    const IPtr<CmArray> array = indexedArray(25);
    const auto list = walkListOf(*array);
    for (const CmContainer* container : std::vector<const CmContainer*> { array.get(), list.get() }) {
        RecordingPredicate predicate(25);
        // 25 / 4 = 6 and 25 / 3 = 8 are below the minimum of 10; 25 / 2 = 12 is not.
        EXPECT_TRUE(container->forEachParallel(predicate, 4, 10));
        const std::thread::id caller = std::this_thread::get_id();
        const std::thread::id helper = predicate.threadOf(0);
        EXPECT_NE(helper, caller);
        EXPECT_EQ(predicate.threadNameOf(0), "ConcurrencyIter") << "the name cut to the system's 15 bytes";
        for (int key = 0; key < 25; ++key) {
            EXPECT_EQ(predicate.testsOf(key), 1) << key;
            // Keys 0 to 11 form the helper's chunk; the caller's chunk takes the remainder too, 12
            // to 24, which is 13 elements.
            EXPECT_EQ(predicate.threadOf(key), key < 12 ? helper : caller) << key;
        }
    }
}

TEST(CmContainerParallelConcurrency, TooFewElementsStayOnTheCallingThread)
{
    const IPtr<CmArray> array = indexedArray(5);
    RecordingPredicate predicate(5);
    // Even two threads would get 5 / 2 = 2 elements each, below the minimum of 10, so no helper is
    // used.
    EXPECT_TRUE(array->forEachParallel(predicate, 4, 10));
    for (int key = 0; key < 5; ++key) {
        EXPECT_EQ(predicate.testsOf(key), 1);
        EXPECT_EQ(predicate.threadOf(key), std::this_thread::get_id());
    }

    RecordingPredicate failingFirst(5, 0);
    EXPECT_FALSE(array->forEachParallel(failingFirst, 4, 10));
    EXPECT_EQ(failingFirst.testsOf(0), 1);
    EXPECT_EQ(failingFirst.testsOf(1), 0) << "the walk on one thread stops at the first false";

    RecordingPredicate none(1);
    EXPECT_TRUE(makeObject<CmArray>()->forEachParallel(none, 4, 1)) << "nothing to test: every test passed";
}

TEST(CmContainerParallelConcurrency, AFailedTestStopsEveryThreadAndAnswersFalse)
{
    const int elementCount = 4000;
    const IPtr<CmArray> array = indexedArray(elementCount);
    // 4000 / 4 gives chunks of 1000: these keys are the first and last of the first chunk, the
    // first of the second, the middle of the third and the end of the last.
    for (int failingKey : { 0, 999, 1000, 2500, 3999 }) {
        RecordingPredicate predicate(elementCount, failingKey);
        EXPECT_FALSE(array->forEachParallel(predicate, 4, 1)) << failingKey;
        EXPECT_EQ(predicate.testsOf(failingKey), 1);
        // At most once rather than exactly once, because how far the other threads get before they
        // stop depends on timing.
        for (int key = 0; key < elementCount; ++key)
            ASSERT_LE(predicate.testsOf(key), 1) << key;
    }
}

TEST(CmContainerParallelConcurrency, NoThreadCountMeansOnePerProcessor)
{
    const std::int32_t processors = std::max(CpuInfo().availableCount(), 1);
    // One minimum chunk for each processor: with 8 processors, 512 elements make 8 chunks of 64.
    const int elementCount = 64 * processors;
    const IPtr<CmArray> array = indexedArray(elementCount);
    RecordingPredicate predicate(elementCount);
    EXPECT_TRUE(array->forEachParallel(predicate, 0, 64));
    std::set<std::thread::id> threads;
    for (int key = 0; key < elementCount; ++key) {
        EXPECT_EQ(predicate.testsOf(key), 1);
        threads.insert(predicate.threadOf(key));
    }
    EXPECT_EQ(std::int32_t(threads.size()), processors);
}

TEST(CmContainerParallelConcurrency, NoMoreThreadsThanChunksOfTheMinimum)
{
    const IPtr<CmArray> array = indexedArray(4);
    // Minimums below 1 act as 1, so 4 elements cap the huge thread request at 4.
    for (std::int32_t minimumChunk : { 1, 0, -5 }) {
        RecordingPredicate predicate(4);
        EXPECT_TRUE(array->forEachParallel(predicate, std::numeric_limits<std::int32_t>::max(), minimumChunk));
        std::set<std::thread::id> threads;
        for (int key = 0; key < 4; ++key) {
            EXPECT_EQ(predicate.testsOf(key), 1);
            threads.insert(predicate.threadOf(key));
        }
        EXPECT_EQ(threads.size(), 4u) << "one element each, the last on the calling thread";
        EXPECT_EQ(predicate.threadOf(3), std::this_thread::get_id());
    }
}

TEST(CmContainerParallelConcurrency, ChunksWhoseThreadCannotStartAreTestedByTheCaller)
{
    const IPtr<CmArray> array = indexedArray(40);
    RecordingPredicate predicate(40);
    {
        // 40 / 4 = 10 meets the minimum, so four chunks are due. The scope covers just this call
        // and ends before the records are checked.
        ImpossibleStackScope noThreads;
        EXPECT_TRUE(array->forEachParallel(predicate, 4, 10));
    }
    for (int key = 0; key < 40; ++key) {
        EXPECT_EQ(predicate.testsOf(key), 1) << key;
        EXPECT_EQ(predicate.threadOf(key), std::this_thread::get_id());
    }
}
