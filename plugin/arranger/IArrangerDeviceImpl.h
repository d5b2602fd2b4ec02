#pragma once

#include "core/base/IPtr.h"
#include "remote/interfaces/HostInterfaces.h"
#include "remote/objects/Object.h"

#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

class IHostArranger;
class IHostClasses;
class IValue2;

namespace RemoteVUX {

class ArrangerSlaveBridge;

// The arranger clients create through the remote factory: its play order, queries and commands
// go to the host arranger (made through the class maker at construction), and the values
// "playordergridmenu" and "playorderactivate" are read and set by name. Registered slaves are told
// change codes through a bridge each (ArrangerSlaveBridge): 5 when the host arranger changes (its
// two values are then fetched anew), 4 for "playordergridmenu", 0 for "playorderactivate".
//
// Without a class maker, or when the host makes no arranger, every method answers its empty result
// (0, false, an empty text, -1 for method 3, 1 for methods 8 to 10) and no slave is registered. A
// negative entry index answers as a refused one without reaching the host. Slaves beyond kMaxSlaves
// are not registered.
//
// Threads: calls on the binding's workers, change notices on the host's thread. One lock guards
// the values and the registry; it is never held while a bridge is destroyed or a slave is called.
class IArrangerDeviceImpl : public Remote::Object, public Remote::SkeletonOf<IArrangerDevice> {
    DECLARE_CMOBJECT_CLASS(IArrangerDeviceImpl, Remote::Object, "IArrangerDeviceImpl")
    DECLARE_FOBJECT_REFCOUNT(Remote::Object)

    static constexpr const char* kGridMenu = "playordergridmenu";
    static constexpr const char* kActivate = "playorderactivate";
    // Each slave has a bridge with a sender thread of its own: one adapter serves at most this many.
    static constexpr std::size_t kMaxSlaves = 16;

    // The class maker is borrowed and may be null.
    explicit IArrangerDeviceImpl(IHostClasses* classes);
    ~IArrangerDeviceImpl() override;

    // --- IArrangerDevice.
    std::int32_t getEntryCount() override;
    CmString* getEntryName(std::int32_t index) override;
    std::uint32_t getEntryFirstNumber(std::int32_t index) override;
    std::int32_t getEntrySecondNumber(std::int32_t index) override;
    std::int32_t getActiveEntry() override;
    std::int32_t getNextEntry() override;
    std::int32_t getGridMenu() override;
    bool getState() override;
    std::int32_t setActivate(bool on) override;
    std::int32_t selectEntry(std::int32_t index) override;
    std::int32_t setGridMenu(std::int32_t value) override;
    void restart() override;
    void addSlave(IArrangerSlave* slave, double value) override;
    void removeSlave(IArrangerSlave* slave) override;

    // FObject: the host arranger, "playordergridmenu" or "playorderactivate" changed.
    void update(FUnknown* changedUnknown, std::int32_t message) override;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override;

    [[nodiscard]] bool hasHostArranger() const { return bool(m_arranger); }
    [[nodiscard]] std::size_t countSlaves();
    // The bridge that serves the slave, or empty.
    [[nodiscard]] IPtr<ArrangerSlaveBridge> findBridge(IArrangerSlave* slave);

private:
    // Fills the entry; false when there is no arranger or the host refused the index.
    bool readEntry(std::int32_t index, void* entry);
    // The named host value, looked up anew (one reference), or empty.
    [[nodiscard]] IPtr<::IValue2> lookUp(const char* name);
    void pushAll(std::int32_t code);
    // Follows the two values anew (the old ones left); under no lock.
    void refetchValues();

    IHostClasses* m_classes = nullptr;
    IPtr<IHostArranger> m_arranger;
    std::mutex m_lock;
    IPtr<::IValue2> m_gridMenu;
    IPtr<::IValue2> m_activate;
    // The slave (as the dispatcher handed it) and its bridge, in registration order.
    std::vector<std::pair<IArrangerSlave*, IPtr<ArrangerSlaveBridge>>> m_slaves;
};

} // namespace RemoteVUX
