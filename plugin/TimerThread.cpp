#include "plugin/TimerThread.h"

#include "core/base/IPtr.h"
#include "core/base/Singleton.h"
#include "core/threads/FLock.h"
#include "objects/IMessage2.h"
#include "platform/CaughtFailures.h"
#include "services/messages/FMessage.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace RemoteVUX {

namespace {

struct TimerState {
    // The timer lock.
    FLock lock { "TimerThread" };
    // Holds the creation reference; guarded by the timer lock.
    TimerThread* instance = nullptr;
    // Held by every tick from start to end; guards the installed node batches.
    std::mutex batchesLock;
    ITimerNodeBatches* batches = nullptr;
};

std::atomic<TimerState*> s_state = nullptr;

// Null once the module has unloaded.
TimerState* timerState()
{
    return processObject(s_state);
}

} // namespace

TimerThread::TimerThread()
    : FThread(kThreadName)
{
    static_cast<void>(setPriority(kPriority)); // false before start: start applies it
}

TimerThread::~TimerThread()
{
    if (TimerState* state = timerState()) {
        std::lock_guard locked(state->lock);
        if (state->instance == this)
            state->instance = nullptr;
    }
    if (FMessenger* messenger = globalMessenger())
        messenger->cancel(this);
}

void TimerThread::addCallback(ITimerCallback* callback)
{
    TimerState* state = timerState();
    if (!callback || !state)
        return;
    std::lock_guard locked(state->lock);
    if (!state->instance)
        state->instance = new TimerThread;
    TimerThread& instance = *state->instance;
    instance.m_callbacks.push_back(callback);
    instance.m_callbackCount.store(instance.m_callbacks.size());
    if (!instance.m_started)
        instance.m_started = instance.start() == 0;
}

void TimerThread::removeCallback(ITimerCallback* callback)
{
    TimerState* state = timerState();
    if (!state)
        return;
    std::lock_guard locked(state->lock);
    TimerThread* instance = state->instance;
    if (!instance)
        return;
    auto& callbacks = instance->m_callbacks;
    if (auto found = std::find(callbacks.begin(), callbacks.end(), callback); found != callbacks.end())
        callbacks.erase(found);
    instance->m_callbackCount.store(callbacks.size());
    if (callbacks.empty()) {
        state->instance = nullptr;
        postRelease(instance);
    }
}

void TimerThread::stopAll()
{
    TimerState* state = timerState();
    if (!state)
        return;
    TimerThread* instance = nullptr;
    std::vector<ITimerCallback*> callbacks;
    {
        // Taking the list under the lock lets a running tick finish its walk first, so the walk
        // never reads a list that is being emptied.
        std::lock_guard locked(state->lock);
        instance = state->instance;
        if (!instance)
            return;
        state->instance = nullptr;
        callbacks.swap(instance->m_callbacks);
        instance->m_callbackCount.store(0);
    }
    for (ITimerCallback* callback : callbacks)
        callback->timerStopped();
    postRelease(instance);
}

void TimerThread::postRelease(TimerThread* instance)
{
    FMessenger* messenger = globalMessenger();
    if (messenger) {
        messenger->post(instance, makeObject<FMessage>(kReleaseMessage), FMessenger::Duplicates::Allowed, 0);
        return;
    }
    // No main-thread delivery any more (the module is going): join here unless this is the timer
    // thread itself, whose run() holds its own reference to the end.
    static_cast<void>(instance->join()); // false only on the timer thread itself
    instance->release();
}

void TimerThread::installNodeBatches(ITimerNodeBatches* batches)
{
    if (TimerState* state = timerState()) {
        std::lock_guard locked(state->batchesLock);
        state->batches = batches;
    }
}

void TimerThread::uninstallNodeBatches(ITimerNodeBatches* batches)
{
    if (TimerState* state = timerState()) {
        std::lock_guard locked(state->batchesLock);
        if (state->batches == batches)
            state->batches = nullptr;
    }
}

bool TimerThread::isRunning()
{
    TimerState* state = timerState();
    if (!state)
        return false;
    std::lock_guard locked(state->lock);
    return state->instance != nullptr;
}

bool TimerThread::handleMessage(IMessage2& message)
{
    if (!message.isMessageID(kReleaseMessage))
        return false;
    static_cast<void>(join()); // the main thread is never the timer thread
    release(); // the creation reference: the object goes unless a holder is left
    return true;
}

std::int32_t TimerThread::run()
{
    IPtr<TimerThread> self(this);
    using Clock = std::chrono::steady_clock;
    // Ticks are due every period on the monotonic clock, so a late wake-up does not stretch the
    // periods after it; a tick that overruns its period is followed at once, and the schedule
    // starts again from then (no ticks are made up).
    Clock::time_point due = Clock::now();
    while (m_callbackCount.load() > 0) {
        tick();
        due += std::chrono::milliseconds(kPeriodMs);
        const Clock::time_point now = Clock::now();
        if (due <= now)
            due = now;
        else if (m_callbackCount.load() > 0)
            std::this_thread::sleep_until(due);
    }
    return 0;
}

void TimerThread::tick()
{
    TimerState* state = timerState();
    if (!state)
        return;
    std::lock_guard gate(state->batchesLock);
    ITimerNodeBatches* batches = state->batches;
    if (batches)
        batches->lockNodes();
    if (state->lock.tryLock()) {
        if (batches)
            batches->openBatches();
        // The list as it stands when the walk begins: a callback that registers from its own
        // onTimer (the lock is recursive) does not change this walk.
        const std::vector<ITimerCallback*> callbacks = m_callbacks;
        for (ITimerCallback* callback : callbacks) {
            try {
                callback->onTimer();
            } catch (...) {
                Platform::reportCaughtFailure(kThreadName); // one failing callback spoils no other
            }
        }
        if (batches)
            batches->closeBatches();
        state->lock.unlock();
    }
    if (batches)
        batches->unlockNodes();
}

} // namespace RemoteVUX
