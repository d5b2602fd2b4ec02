/*
 * Tests a range of container elements against a predicate, on a new thread through run() or on the
 * caller's thread through the static testChunk. Chunks cooperate only through the stop flag.
 */
#include "objects/ConcurrencyIteratorThread.h"

#include "objects/CmContainer.h"
#include "objects/CmObjectPredicate.h"

ConcurrencyIteratorThread::ConcurrencyIteratorThread(const CmContainer& container, CmObjectPredicate& predicate,
    std::atomic<bool>& stopFlag, std::int32_t firstIndex, std::int32_t elementCount)
    : FThread("ConcurrencyIteratorThread")
    , m_container(container)
    , m_predicate(predicate)
    , m_stopFlag(stopFlag)
    , m_firstIndex(firstIndex)
    , m_elementCount(elementCount)
{ }

void ConcurrencyIteratorThread::testChunk(const CmContainer& container, CmObjectPredicate& predicate,
    std::atomic<bool>& stopFlag, std::int32_t firstIndex, std::int32_t elementCount)
{
    // Each chunk walks with its own iterator, so no position is shared between threads.
    const auto iterator = container.newIterator();
    if (!iterator)
        return;
    iterator->advance(firstIndex);
    // With firstIndex 100 and elementCount 50, elements 100 to 149 are tested at most.
    for (std::int32_t tested = 0; tested < elementCount && !iterator->done() && !stopFlag.load(); ++tested) {
        if (!predicate.test(iterator->current())) {
            stopFlag.store(true);
            return;
        }
        iterator->next();
    }
}

std::int32_t ConcurrencyIteratorThread::run()
{
    testChunk();
    return 0;
}
