#pragma once

#include "core/base/FObject.h"
#include "core/base/FUID.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace RemoteVUX {

// The nodes that logged in (or were told they need not): each node ID at most once, in the order
// they came. Every change queues a change notice with kMsgNodesChanged for the dependents (the
// setup view), delivered by the main-thread pass.
//
// Threads: any; one lock guards the list.
class ConnectedNodes : public FObject {
    DECLARE_FOBJECT_CLASS(ConnectedNodes, FObject, "ConnectedNodes")

    static constexpr std::int32_t kMsgNodesChanged = 1;

    // The process's list, made on first use (borrowed); null after the module unloaded.
    [[nodiscard]] static ConnectedNodes* instance();

    // True when the node was not listed and now is (a notice queued).
    bool add(const FUID& nodeID);
    // True when the node was listed and no longer is (a notice queued).
    bool remove(const FUID& nodeID);
    [[nodiscard]] bool contains(const FUID& nodeID) const;
    [[nodiscard]] std::vector<FUID> getNodes() const;
    // Empties the list (a notice queued when it held any).
    void clear();

private:
    mutable std::mutex m_lock;
    std::vector<FUID> m_nodes;

    static inline std::atomic<ConnectedNodes*> s_instance { nullptr };
};

} // namespace RemoteVUX
