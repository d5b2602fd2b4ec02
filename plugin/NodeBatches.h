#pragma once

#include "core/base/IPtr.h"
#include "plugin/ITimerNodeBatches.h"
#include "remote/node/Node.h"

#include <vector>

namespace RemoteVUX {

// The timer thread's way to the node manager's nodes: a tick takes a snapshot of the connected
// nodes (each with a reference, so none goes away during the tick) and collects the one-way calls
// its callbacks make into one batch per node, sent when the tick ends. The device installs it
// while its node manager runs.
//
// Threads: the timer thread alone calls it (one tick at a time).
class NodeBatches final : public ITimerNodeBatches {
public:
    // The manager's node list is copied under its own lock; no lock is held across the tick.
    void lockNodes() override { }
    void openBatches() override;
    void closeBatches() override;
    void unlockNodes() override;

private:
    std::vector<IPtr<Remote::Node>> m_snapshot;
};

} // namespace RemoteVUX
