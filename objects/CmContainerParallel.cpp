#include "objects/CmContainer.h"

#include "core/system/CpuInfo.h"
#include "objects/CmObjectPredicate.h"
#include "objects/ConcurrencyIteratorThread.h"
#include "objects/detail/ContainerWalk.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

// The most threads, up to the count asked, of which each gets at least the minimum chunk; at least
// one. (The largest t with total / t >= minimum is total / minimum: no need to count down.)
std::int32_t threadsFor(std::int32_t total, std::int32_t threadCount, std::int32_t minimumChunk)
{
    if (threadCount < 1)
        threadCount = std::max(CpuInfo().availableCount(), 1);
    return std::clamp(total / minimumChunk, 1, threadCount);
}

} // namespace

bool CmContainer::forEachParallel(
    CmObjectPredicate& predicate, std::int32_t threadCount, std::int32_t minimumChunk) const
{
    const std::int32_t total = count();
    // A chunk of at least one element: no thread is started with nothing to test.
    const std::int32_t threads = threadsFor(total, threadCount, std::max(minimumChunk, 1));
    if (threads < 2) {
        bool passed = true;
        Objects::detail::walkElements(*this, [&](CmObject* element) { return passed = predicate.test(element); });
        return passed;
    }

    const std::int32_t chunk = total / threads;
    std::atomic<bool> stopFlag = false;
    std::vector<std::unique_ptr<ConcurrencyIteratorThread>> started;
    for (std::int32_t k = 0; k < threads - 1 && !stopFlag.load(); ++k) {
        auto thread = std::make_unique<ConcurrencyIteratorThread>(*this, predicate, stopFlag, k * chunk, chunk);
        // A chunk whose thread cannot start is tested here rather than skipped.
        if (thread->start() != 0)
            thread->testChunk();
        else
            started.push_back(std::move(thread));
    }
    const std::int32_t restIndex = (threads - 1) * chunk;
    if (!stopFlag.load())
        ConcurrencyIteratorThread::testChunk(*this, predicate, stopFlag, restIndex, total - restIndex);
    for (const auto& thread : started)
        static_cast<void>(thread->join()); // an unbounded join returns once the thread ended
    return !stopFlag.load();
}
