#pragma once

namespace RemoteVUX {

// How a tick of the timer thread reaches the connected nodes: it holds the node table still for
// the tick and wraps the callbacks' one-way calls into one batch per node. The node manager (with
// its node-table lock and each node's call batch) installs it with TimerThread::installNodeBatches;
// without one a tick calls every callback and opens no batch.
//
// A tick calls, on the timer thread: lockNodes, then (only when the tick gets the timer lock)
// openBatches, the callbacks, closeBatches, and always unlockNodes last.
class ITimerNodeBatches {
public:
    // Takes the node table's lock for reading.
    virtual void lockNodes() = 0;
    // Keeps a reference to every connected node (the snapshot) and opens a call batch on each.
    virtual void openBatches() = 0;
    // Closes and sends each node's batch, in snapshot order.
    virtual void closeBatches() = 0;
    // Drops the snapshot's references, last node first, then releases the node table's lock.
    virtual void unlockNodes() = 0;

protected:
    ~ITimerNodeBatches() = default;
};

} // namespace RemoteVUX
