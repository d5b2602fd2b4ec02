#pragma once

#include <memory>
#include <pthread.h>

class FObject;

// A per-thread slot holding one reference per thread. A thread's value is released when the
// thread ends. Any thread may use it; each sees only its own value.
class FThreadLocal {
public:
    // Null when the system has no thread-specific key left.
    [[nodiscard]] static std::unique_ptr<FThreadLocal> create();

    FThreadLocal(const FThreadLocal&) = delete;
    FThreadLocal& operator=(const FThreadLocal&) = delete;
    // Deletes the slot; values that running threads still hold are not released (each thread
    // clears its own with setObject(nullptr) before the slot goes).
    ~FThreadLocal();

    // Releases the calling thread's value, adds a reference to the new one (null clears) and stores
    // it. False when the system refuses; the old value is then kept.
    [[nodiscard]] bool setObject(FObject* object);
    // The calling thread's value, borrowed; null when none.
    [[nodiscard]] FObject* get() const;

private:
    explicit FThreadLocal(pthread_key_t key);

    const pthread_key_t m_key;
};
