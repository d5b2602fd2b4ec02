#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "core/threads/FThread.h"
#include "remote/dispatch/DispatchResult.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace Remote {

// One call to run on a node's call thread.
class IRemoteCallItemContext : public FUnknown {
public:
    static constexpr FUID iid { 0xAC42A025, 0xF7C545D5, 0x833D92BF, 0xE678D39E };

    // Runs the call; its result.
    virtual DispatchResult execute() = 0;
    // Abandons the running call: its transport is cut, so execute returns soon.
    virtual void cancel() = 0;
    // How long the call may run before the time-out question is asked, in milliseconds.
    [[nodiscard]] virtual std::int32_t getTimeOut() = 0;

protected:
    ~IRemoteCallItemContext() = default;
};

// Asked once when a queued call runs past its time-out: true abandons the call. The flag tells
// whether the call has ended meanwhile (borrowed for the question).
class IRemoteCallTimeOutCallback : public FUnknown {
public:
    static constexpr FUID iid { 0xA8A7D2BC, 0x85EF4A79, 0x91F8FC21, 0xB2AD81EC };

    // Asked on the main thread that issued the call, while it waits.
    virtual bool onTimeOutInCallingThread(const std::atomic<bool>* finished) = 0;
    // Asked for a call issued on any other thread, on that thread while it waits.
    virtual bool onTimeOut(const std::atomic<bool>* finished) = 0;

protected:
    ~IRemoteCallTimeOutCallback() = default;
};

class IMainThreadDetector : public FUnknown {
public:
    static constexpr FUID iid { 0x2C47F8A6, 0x0ABE4955, 0xBD1F10CD, 0x537E6B54 };

    [[nodiscard]] virtual bool isMainThread() = 0;

protected:
    ~IMainThreadDetector() = default;
};

// Answers whether the calling thread is the one recorded as the main thread (setMainThread, at
// initialize). Before anything is recorded no thread is the main thread.
class DefaultMainThreadDetector : public FObject, public IMainThreadDetector {
    DECLARE_FOBJECT_CLASS(DefaultMainThreadDetector, FObject, "DefaultMainThreadDetector")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    // Records the calling thread as the main thread.
    static void setMainThread();
    // Forgets the record (the module's main thread goes).
    static void clearMainThread();
    [[nodiscard]] static std::thread::id getMainThread();
    [[nodiscard]] static bool isCallerMainThread();

    [[nodiscard]] bool isMainThread() override { return isCallerMainThread(); }
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

private:
    static inline std::atomic<std::thread::id> s_mainThread {};
};

// Runs the calls of one node, one after another, on its own "Remote Call" thread, while each
// calling thread waits for its call. A call that runs longer than its context's time-out is
// asked about once: the time-out callback (onTimeOutInCallingThread when the caller is the main
// thread, onTimeOut otherwise) runs on the waiting thread itself; true cancels the call through
// its context, and from then on the manager's calls are no longer asked about. No lock is held
// while a call runs or a callback is asked. The wait for a call's end relies on the transport's
// own bounds (every network wait has one).
//
// Threads: call from any thread; the manager is destroyed after every caller has returned.
class RemoteCallManager {
public:
    static constexpr std::int32_t kDefaultTimeOutMs = 15000;

    RemoteCallManager();
    ~RemoteCallManager();
    RemoteCallManager(const RemoteCallManager&) = delete;
    RemoteCallManager& operator=(const RemoteCallManager&) = delete;

    // Runs the context's call on the call thread and returns its result (kDispatchNoObject
    // without a context or when the thread could not start). The callback is borrowed for the
    // call; null: a call past its time-out is abandoned.
    [[nodiscard]] DispatchResult call(IRemoteCallItemContext* context, IRemoteCallTimeOutCallback* callback);

    // Replaces the detector (null: a DefaultMainThreadDetector is made on next use).
    void setMainThreadDetector(IMainThreadDetector* detector);
    [[nodiscard]] IPtr<IMainThreadDetector> getMainThreadDetector();

    // Whether a time-out question may still be asked (false after one was answered true).
    [[nodiscard]] bool isWatching() const { return m_watching.load(); }

private:
    struct Item {
        IPtr<IRemoteCallItemContext> context;
        std::mutex lock;
        std::condition_variable changed;
        bool started = false;
        std::chrono::steady_clock::time_point startedAt;
        std::atomic<bool> finished { false };
        DispatchResult result = kDispatchNoObject;
    };
    class CallThread : public FThread {
    public:
        explicit CallThread(RemoteCallManager& manager)
            : FThread("Remote Call")
            , m_manager(manager)
        { }

    protected:
        std::int32_t run() override;

    private:
        RemoteCallManager& m_manager;
    };

    [[nodiscard]] bool ensureThread();
    void runQueue();

    std::mutex m_queueLock;
    std::condition_variable m_queueChanged;
    std::deque<std::shared_ptr<Item>> m_queue;
    bool m_running = false;
    bool m_threadStarted = false;
    std::unique_ptr<CallThread> m_thread;
    std::atomic<bool> m_watching { true };
    std::mutex m_detectorLock;
    IPtr<IMainThreadDetector> m_detector;
};

} // namespace Remote
