#pragma once

// A lock that code can take without knowing its kind. Meets BasicLockable, so std::lock_guard
// and std::scoped_lock hold it.
class ILock {
public:
    virtual ~ILock() = default;

    virtual void lock() = 0;
    virtual void unlock() = 0;
    // True when the lock was taken (also when the caller already held a recursive lock); false at
    // once when another thread holds it.
    [[nodiscard]] virtual bool tryLock() = 0;
};
