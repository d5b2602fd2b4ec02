#pragma once

#include "core/base/FUnknown.h"
#include "core/threads/FLock.h"

#include <atomic>
#include <vector>

// The plug-in context: the one object loaded components and services are initialized with. It
// answers an interface query by asking the interfaces registered with it (the host's context among
// them) in order of addition; it answers no ID by itself.
namespace StandardPluginContext {

// The process-wide container behind the context, made on first use and deleted at unload. Not
// reference counted. Registered interfaces are not referenced: whoever adds one removes it before
// it goes.
//
// Threads: any thread. Add, remove and the whole query hold the container's lock, so a query
// asks the registered interfaces with the lock held.
class InterfaceContainer : public FUnknown {
public:
    [[nodiscard]] static InterfaceContainer* instance();

    InterfaceContainer() = default;
    InterfaceContainer(const InterfaceContainer&) = delete;
    InterfaceContainer& operator=(const InterfaceContainer&) = delete;
    virtual ~InterfaceContainer() = default;

    // The first registered interface that answers the ID gives the result; none: null, kNoInterface.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return 1; }
    std::uint32_t release() override { return 1; }

    // Appends the interface (borrowed; it may be added twice); null is ignored.
    void add(FUnknown* unknown);
    // Removes its first occurrence; an absent interface is ignored.
    void remove(FUnknown* unknown);

private:
    FLock m_lock;
    std::vector<FUnknown*> m_interfaces;
    static inline std::atomic<InterfaceContainer*> s_instance = nullptr;
};

// The container as FUnknown, borrowed; null after unload.
[[nodiscard]] FUnknown* getContext();
// InterfaceContainer::add and remove on the process-wide container.
void addInterface(FUnknown* unknown);
void removeInterface(FUnknown* unknown);

} // namespace StandardPluginContext
