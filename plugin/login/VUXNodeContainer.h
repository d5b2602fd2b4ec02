#pragma once

#include "core/base/FObject.h"
#include "core/base/FUID.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace RemoteVUX {

// The table of connected client nodes the setup view shows: node ID to display name, ordered by
// the ID's 16 bytes; row n is the n-th entry. Every change queues a change notice with
// kMsgNodesChanged, delivered by the main-thread pass.
//
// Threads: filled on the main thread by the device's node notices; read from any thread.
class VUXNodeContainer : public FObject {
    DECLARE_FOBJECT_CLASS(VUXNodeContainer, FObject, "VUXNodeContainer")

    static constexpr std::int32_t kMsgNodesChanged = 1;

    // The process's table, made on first use (borrowed); null after the module unloaded.
    [[nodiscard]] static VUXNodeContainer* instance();

    // Enters the node or replaces its name (UTF-8); a notice queued either way.
    void setNode(const FUID& nodeID, std::string name);
    // True when the node was entered (a notice queued) and now is not.
    bool removeNode(const FUID& nodeID);
    [[nodiscard]] std::size_t count() const;
    // The name of the node, if entered.
    [[nodiscard]] std::optional<std::string> nameOf(const FUID& nodeID) const;
    // Row n's node ID and name, if there is such a row.
    [[nodiscard]] std::optional<std::pair<FUID, std::string>> rowAt(std::size_t row) const;
    // Empties the table (a notice queued when it held any).
    void clear();

private:
    mutable std::mutex m_lock;
    std::map<FUID, std::string> m_nodes;

    static inline std::atomic<VUXNodeContainer*> s_instance { nullptr };
};

} // namespace RemoteVUX
