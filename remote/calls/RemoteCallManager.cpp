/*
 * Runs remote calls one after another on a single thread, started by the first call, while each
 * caller blocks until its own call is done. call wraps the context in a shared Item, queues it and
 * waits on that item; runQueue executes the front item, stores the result and wakes the waiter.
 * m_queueLock guards the queue and the running flag, and each item's lock guards its progress; the
 * two are never held together. The main-thread detector decides which timeout callback a caller
 * gets.
 */
#include "remote/calls/RemoteCallManager.h"

#include "platform/CaughtFailures.h"

void Remote::DefaultMainThreadDetector::setMainThread()
{
    s_mainThread.store(std::this_thread::get_id());
}

void Remote::DefaultMainThreadDetector::clearMainThread()
{
    s_mainThread.store(std::thread::id());
}

std::thread::id Remote::DefaultMainThreadDetector::getMainThread()
{
    return s_mainThread.load();
}

bool Remote::DefaultMainThreadDetector::isCallerMainThread()
{
    const std::thread::id recorded = s_mainThread.load();
    // A default id stands for no thread, so after clearMainThread the answer is false everywhere.
    return recorded != std::thread::id() && recorded == std::this_thread::get_id();
}

ResultCode Remote::DefaultMainThreadDetector::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IMainThreadDetector>(this, iid, object))
        return kResultOk;
    return FObject::queryInterface(iid, object);
}

Remote::RemoteCallManager::RemoteCallManager() = default;

Remote::RemoteCallManager::~RemoteCallManager()
{
    {
        std::lock_guard locked(m_queueLock);
        // Calls already queued still run before the join returns, as runQueue leaves only when the
        // queue is empty.
        m_running = false;
    }
    m_queueChanged.notify_all();
    if (m_thread)
        static_cast<void>(m_thread->join()); // never this thread: calls hold the node
}

bool Remote::RemoteCallManager::ensureThread()
{
    std::lock_guard locked(m_queueLock);
    if (m_threadStarted)
        return m_running;
    // Stays set when the start fails: it is not tried again, and later calls answer
    // kDispatchNoObject.
    m_threadStarted = true;
    m_running = true;
    m_thread = std::make_unique<CallThread>(*this);
    static_cast<void>(m_thread->setPriority(3)); // applied when it starts
    if (m_thread->start() != 0) {
        m_running = false;
        m_thread.reset();
    }
    return m_running;
}

std::int32_t Remote::RemoteCallManager::CallThread::run()
{
    m_manager.runQueue();
    return 0;
}

void Remote::RemoteCallManager::runQueue()
{
    for (;;) {
        std::shared_ptr<Item> item;
        {
            std::unique_lock locked(m_queueLock);
            m_queueChanged.wait(locked, [&] { return !m_running || !m_queue.empty(); });
            if (m_queue.empty())
                return; // stopped with nothing left
            // The item stays at the front while it runs. Callers only append and this thread alone
            // removes, so pop_front below takes off the same item.
            item = m_queue.front();
        }
        {
            std::lock_guard locked(item->lock);
            item->started = true;
            item->startedAt = std::chrono::steady_clock::now();
        }
        item->changed.notify_all();
        // Stands as the result when execute throws, so the waiter is released in that case too.
        DispatchResult result = kDispatchNoObject;
        try {
            result = item->context->execute();
        } catch (...) {
            Platform::reportCaughtFailure("remote call");
        }
        {
            std::lock_guard locked(m_queueLock);
            m_queue.pop_front();
        }
        {
            std::lock_guard locked(item->lock);
            item->result = result;
            item->finished.store(true);
        }
        item->changed.notify_all();
    }
}

Remote::DispatchResult Remote::RemoteCallManager::call(
    IRemoteCallItemContext* context, IRemoteCallTimeOutCallback* callback)
{
    if (!context || !ensureThread())
        return kDispatchNoObject;
    const bool calledOnMainThread = getMainThreadDetector()->isMainThread();
    auto item = std::make_shared<Item>();
    item->context = context;
    std::int32_t timeOutMs = context->getTimeOut();
    if (timeOutMs <= 0)
        timeOutMs = kDefaultTimeOutMs;
    {
        std::lock_guard locked(m_queueLock);
        if (!m_running)
            return kDispatchNoObject;
        m_queue.push_back(item);
    }
    m_queueChanged.notify_all();

    bool asked = false;
    std::unique_lock locked(item->lock);
    while (!item->finished.load()) {
        // The time limit counts from the start of execution, not from queueing: with 2000 ms and 5
        // s spent behind another call, the deadline falls 7 s after queueing. Once the callback
        // was asked, the wait has no deadline.
        if (!item->started || asked || !m_watching.load()) {
            item->changed.wait(locked);
            continue;
        }
        const auto deadline = item->startedAt + std::chrono::milliseconds(timeOutMs);
        if (item->changed.wait_until(locked, deadline, [&] { return item->finished.load(); }))
            break;
        // Once per call, and only while the manager still watches.
        asked = true;
        if (!m_watching.load())
            continue;
        // Released during the callback, so the call thread can store a result meanwhile and the
        // callback can watch finished change.
        locked.unlock();
        bool abandon = true;
        if (callback)
            abandon = calledOnMainThread ? callback->onTimeOutInCallingThread(&item->finished)
                                         : callback->onTimeOut(&item->finished);
        // Without a callback the call is abandoned at its deadline. Even then the loop waits for
        // execute to return, so the context is not in use once call is back.
        if (abandon) {
            m_watching.store(false);
            context->cancel();
        }
        locked.lock();
    }
    return item->result;
}

void Remote::RemoteCallManager::setMainThreadDetector(IMainThreadDetector* detector)
{
    std::lock_guard locked(m_detectorLock);
    m_detector = detector;
}

IPtr<Remote::IMainThreadDetector> Remote::RemoteCallManager::getMainThreadDetector()
{
    std::lock_guard locked(m_detectorLock);
    // Made under the lock, so that simultaneous first callers share one detector; setting a null
    // detector brings the default back.
    if (!m_detector) {
        auto made = makeObject<DefaultMainThreadDetector>();
        m_detector = IPtr<IMainThreadDetector>(static_cast<IMainThreadDetector*>(made.get()));
    }
    return m_detector;
}
