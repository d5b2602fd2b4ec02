#pragma once

#include "core/base/FUnknown.h"

#include <array>
#include <atomic>
#include <cstdint>

// One thread's record of the platform reader/writer locks it holds and how deep, so that the
// thread can take a lock again without waiting for itself. Used only by its own thread; the
// record of each thread is released when the thread ends. Errors go to reportLockError.
class RWLockRecursion final : public FUnknown {
public:
    enum class Mode : std::int32_t { Read = 1, Write = 2 };
    // What the caller does with the platform lock after enter or leave.
    enum class Step {
        Platform, // take it (first hold) or release it (last hold)
        Nested, // nothing: the thread holds it at another level
        Refused, // nothing: the error was reported
    };
    static constexpr std::size_t kMaxLocks = 16;

    // The calling thread's record, made on first use; borrowed (the thread holds it). Null, after
    // reporting kLockNoThreadKey or the system's error, when no record can be kept.
    [[nodiscard]] static RWLockRecursion* forCurrentThread();

    // A first hold adds an entry (kLockTableFull when all are in use). A thread that holds the lock
    // enters it again in either mode, except for a write asked for while it holds only a read
    // (kLockReadHeldForWrite).
    [[nodiscard]] Step enter(const void* lock, Mode mode);
    // Undoes one enter; the last frees the entry. A lock not held, or a write release of a lock
    // held only for reading, is refused with kLockNotHeld.
    [[nodiscard]] Step leave(const void* lock, Mode mode);

    // Answers only FUnknown.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override;
    std::uint32_t release() override;

private:
    struct Entry {
        const void* lock = nullptr; // null: free
        std::int32_t depth = 0;
        Mode mode = Mode::Read;
    };

    RWLockRecursion() = default;
    // Reports kLockNotHeld when the thread ends while still holding locks.
    ~RWLockRecursion();

    [[nodiscard]] Entry* find(const void* lock);
    [[nodiscard]] bool addEntry(const void* lock, Mode mode);

    std::atomic<std::int32_t> m_refCount { 1 };
    std::array<Entry, kMaxLocks> m_entries;
    std::size_t m_top = 0; // entries at and above this are free
    std::size_t m_lastFound = 0;
};
