#pragma once

#include "core/threads/FThread.h"

#include <atomic>
#include <cstdint>

class CmContainer;
class CmObjectPredicate;

// One thread of CmContainer::forEachParallel: tests a chunk of the container's elements, from a
// first index on, until the chunk ends or the shared stop flag is set, and sets the flag when a
// test fails. Container, predicate and flag are borrowed: the call that starts the thread joins it
// before they go.
class ConcurrencyIteratorThread : public FThread {
public:
    ConcurrencyIteratorThread(const CmContainer& container, CmObjectPredicate& predicate, std::atomic<bool>& stopFlag,
        std::int32_t firstIndex, std::int32_t elementCount);

    // The chunk's walk on the calling thread, for the part that the starting thread handles itself
    // and for a chunk whose thread could not be started.
    static void testChunk(const CmContainer& container, CmObjectPredicate& predicate, std::atomic<bool>& stopFlag,
        std::int32_t firstIndex, std::int32_t elementCount);
    void testChunk() { testChunk(m_container, m_predicate, m_stopFlag, m_firstIndex, m_elementCount); }

protected:
    std::int32_t run() override;

private:
    const CmContainer& m_container;
    CmObjectPredicate& m_predicate;
    std::atomic<bool>& m_stopFlag;
    const std::int32_t m_firstIndex;
    const std::int32_t m_elementCount;
};
