/*
 * Installs a static handler that appends reported codes to a static list, and hands out copies of
 * that list. List and mutex belong to the class, not to an instance, so two recorders alive
 * together would share codes, and the first one destroyed would end recording for both.
 */
#pragma once

#include "core/threads/LockError.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace TestSupport {

// Collects every lock error reported, from any thread, while it lives; then the silent default
// hook is back.
class LockErrorRecorder {
public:
    LockErrorRecorder()
    {
        std::lock_guard lock(mutex());
        store().clear();
        setLockErrorHandler(record);
    }
    LockErrorRecorder(const LockErrorRecorder&) = delete;
    LockErrorRecorder& operator=(const LockErrorRecorder&) = delete;
    ~LockErrorRecorder() { setLockErrorHandler(nullptr); }

    [[nodiscard]] std::vector<std::int32_t> codes() const
    {
        std::lock_guard lock(mutex());
        // Copied while the lock is held, so a test can inspect the result while other threads
        // still report.
        return store();
    }

private:
    static void record(std::int32_t code)
    {
        std::lock_guard lock(mutex());
        store().push_back(code);
    }
    static std::mutex& mutex()
    {
        static std::mutex instance;
        return instance;
    }
    static std::vector<std::int32_t>& store()
    {
        static std::vector<std::int32_t> instance;
        return instance;
    }
};

} // namespace TestSupport
