#pragma once

#include "core/threads/ILock.h"

#include <mutex>

// A recursive mutex: the thread that holds it may lock it again and must unlock it as often.
// Any thread may use it; hold it with std::lock_guard<FLock>.
class FLock : public ILock {
public:
    // The name is not stored.
    explicit FLock(const char* name = "FLock");
    FLock(const FLock&) = delete;
    FLock& operator=(const FLock&) = delete;

    void lock() override;
    void unlock() override;
    [[nodiscard]] bool tryLock() override;

private:
    std::recursive_mutex m_mutex;
};
