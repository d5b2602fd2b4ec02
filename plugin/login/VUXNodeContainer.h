#pragma once

#include "core/base/FObject.h"
#include "core/base/FUID.h"
#include "plugin/hostapi/ITableControl.h"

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
// An entry remembers the node object that entered it: a node that goes removes its entry only
// while the entry is still its own, so a newer connection of the same node ID keeps its row
// whichever of the two the device hears of first.
//
// As the data source of the setup view's table (IMatrixDef): column "name" is the row's name,
// column "connected" is 1 when the row's node logged in (is listed among the connected nodes) and
// the node manager knows it.
//
// Threads: filled on the main thread by the device's node notices; read from any thread (the
// cell texts on the main thread, where they stay valid until the next change).
class VUXNodeContainer : public FObject, public IMatrixDef {
    DECLARE_FOBJECT_CLASS(VUXNodeContainer, FObject, "VUXNodeContainer")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    static constexpr std::int32_t kMsgNodesChanged = 1;
    static constexpr const char* kNameColumn = "name";
    static constexpr const char* kConnectedColumn = "connected";

    // The process's table, made on first use (borrowed); null after the module unloaded.
    [[nodiscard]] static VUXNodeContainer* instance();

    // Enters the node or replaces its name (UTF-8) and the object that entered it (an identity
    // only, never called); a notice queued either way.
    void setNode(const FUID& nodeID, std::string name, const void* enteredBy = nullptr);
    // True when the node was entered (a notice queued) and now is not. With enteredBy, only an
    // entry that object made is removed.
    bool removeNode(const FUID& nodeID, const void* enteredBy = nullptr);
    [[nodiscard]] std::size_t count() const;
    // The name of the node, if entered.
    [[nodiscard]] std::optional<std::string> nameOf(const FUID& nodeID) const;
    // Row n's node ID and name, if there is such a row.
    [[nodiscard]] std::optional<std::pair<FUID, std::string>> rowAt(std::size_t row) const;
    // Empties the table (a notice queued when it held any).
    void clear();

    // --- IMatrixDef and FUnknown.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    [[nodiscard]] ResultCode getCellText(std::int32_t row, const char* column, const char16_t** text) override;
    ResultCode hostOperation2() override { return kResultFalse; }
    [[nodiscard]] ResultCode getCellFlag(std::int32_t row, const char* column, std::uint8_t* flag) override;
    ResultCode hostOperation4() override { return kResultFalse; }

private:
    struct Entry {
        std::string name;
        std::u16string wideName;
        const void* enteredBy = nullptr;
    };

    mutable std::mutex m_lock;
    std::map<FUID, Entry> m_nodes;

    static inline std::atomic<VUXNodeContainer*> s_instance { nullptr };
};

} // namespace RemoteVUX
