#pragma once

class FThread;

// Told of every thread object's construction and destruction (see FThread::setObserver). Called on
// the thread that constructs or destroys the object; at construction the object is only an
// FThread yet, at destruction only an FThread still.
class IThreadObserver {
public:
    virtual ~IThreadObserver() = default;
    virtual void threadCreated(FThread& thread) = 0;
    virtual void threadDestroyed(FThread& thread) = 0;
};
