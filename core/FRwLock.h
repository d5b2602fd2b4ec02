#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// A reader/writer lock: any number of readers together, or one writer. The writer may take the
// write lock again (nested) and may take read locks while it writes; it unlocks each as often as it
// took it. There is no upgrade: a thread holding only a read lock must not ask for the write lock
// (it would wait for itself). Waiting writers have no precedence over new readers. A blocked thread
// holds no lock while it waits. Any thread may use it.
class FRwLock {
public:
    // The name is not stored.
    explicit FRwLock(const char* name = "FRwLock");
    FRwLock(const FRwLock&) = delete;
    FRwLock& operator=(const FRwLock&) = delete;

    [[nodiscard]] bool isValid() const { return true; }

    // Waits while another thread holds the write lock.
    void lockRead();
    void unlockRead();
    // Waits while there are readers or another thread holds the write lock; the writer itself
    // passes at once.
    void lockWrite();
    void unlockWrite();

private:
    [[nodiscard]] bool isWriterLocked() const;

    std::mutex m_guard;
    std::condition_variable m_readersMayGo;
    std::condition_variable m_writersMayGo;
    std::thread::id m_writer;
    std::int32_t m_readers = 0;
    std::int32_t m_writers = 0; // the writer's nesting depth
    std::int32_t m_waitingReaders = 0;
    std::int32_t m_waitingWriters = 0;
};
