#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

// A ring of pointers for exactly one producer thread and one consumer thread, without a lock:
// the producer stores an item before it publishes the new write index, the consumer reads an
// item before it publishes the new read index. It holds at most capacity - 1 items.
//
// Threads: push from the producer only; pop, peek and drain from the consumer only; the
// destructor once neither runs.
class FLockFreeQueue {
public:
    // Called by drain for each non-null item taken, with the queue's item array (borrowed).
    using DrainCallback = void (*)(void* item, void** items);

    // capacity: item slots (none for 0 or less: every push fails). drain may be null.
    FLockFreeQueue(std::int32_t capacity, DrainCallback drain);
    FLockFreeQueue(const FLockFreeQueue&) = delete;
    FLockFreeQueue& operator=(const FLockFreeQueue&) = delete;
    // Drains the queue through the callback.
    ~FLockFreeQueue();

    // False when the queue is full.
    [[nodiscard]] bool push(void* item);
    // The oldest item, taken; null when the queue is empty (or the item was null).
    void* pop();
    // The oldest item without taking it; null when the queue is empty.
    [[nodiscard]] void* peek() const;
    // Takes items in order until the queue is empty or a null item was taken, handing each
    // non-null one to the callback; items after a null one stay queued.
    void drain();

private:
    [[nodiscard]] std::int32_t next(std::int32_t index) const { return index + 1 == m_capacity ? 0 : index + 1; }

    const std::int32_t m_capacity;
    const DrainCallback m_drain;
    std::unique_ptr<void*[]> m_items;
    std::atomic<std::int32_t> m_writeIndex = 0;
    std::atomic<std::int32_t> m_readIndex = 0;
};
