#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class PlatformRwLock;

// A reader/writer lock: any number of readers together, or one writer. The writer may take the
// write lock again (nested) and may take read locks while it writes; it unlocks each as often as it
// took it. There is no upgrade: a thread holding only a read lock must not ask for the write lock.
// A blocked thread holds no lock while it waits. Any thread may use it.
//
// Kind::Counted (what the system uses) counts readers and writers itself; asking for an upgrade
// waits for itself, and waiting writers have no precedence over new readers. Kind::Platform stands
// on the system's reader/writer lock: a thread may hold at most 16 of them at once, and misuse
// (an upgrade, a release of a lock not held, more than 16 locks) is refused and reported through
// reportLockError (LockError.h) instead of blocking; a refused call leaves the lock as it was.
class FRwLock {
public:
    enum class Kind { Counted, Platform };

    // The name is not stored.
    explicit FRwLock(const char* name = "FRwLock", Kind kind = Kind::Counted);
    FRwLock(const FRwLock&) = delete;
    FRwLock& operator=(const FRwLock&) = delete;
    ~FRwLock();

    // False when the system could not make the platform lock.
    [[nodiscard]] bool isValid() const;

    // Waits while another thread holds the write lock.
    void lockRead();
    void unlockRead();
    // Waits while there are readers or another thread holds the write lock; the writer itself
    // passes at once.
    void lockWrite();
    void unlockWrite();

private:
    [[nodiscard]] bool isWriterLocked() const;

    const std::unique_ptr<PlatformRwLock> m_platform; // null for Kind::Counted
    std::mutex m_guard;
    std::condition_variable m_readersMayGo;
    std::condition_variable m_writersMayGo;
    std::thread::id m_writer;
    std::int32_t m_readers = 0;
    std::int32_t m_writers = 0; // the writer's nesting depth
    std::int32_t m_waitingReaders = 0;
    std::int32_t m_waitingWriters = 0;
};
