#pragma once

#include "core/base/IUpdateHandler.h"
#include "host/RefCounted.h"

#include <map>
#include <mutex>
#include <vector>

// The host's update handler: the plug-in's adapters follow host objects through it. Objects are
// identified by their FUnknown identity; nothing is counted.
//
// Threads: registration from any thread; triggerUpdates tells on the calling thread, deferUpdates
// on the main run loop.
class HostUpdateHandler final : public IUpdateHandler {
public:
    HostUpdateHandler() = default;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return m_refs.addRef(); }
    std::uint32_t release() override;

    [[nodiscard]] ResultCode addDependent(FUnknown* object, IDependent* dependent) override;
    [[nodiscard]] ResultCode removeDependent(FUnknown* object, IDependent* dependent) override;
    [[nodiscard]] ResultCode triggerUpdates(FUnknown* object, std::int32_t message) override;
    [[nodiscard]] ResultCode deferUpdates(FUnknown* object, std::int32_t message) override;

    // How many registrations there are (for the console and tests).
    [[nodiscard]] std::size_t countDependents() const;

private:
    ~HostUpdateHandler();
    // The object's identity: its FUnknown pointer (queried), or null.
    [[nodiscard]] static FUnknown* identityOf(FUnknown* object);

    RefCounted m_refs;
    mutable std::mutex m_lock;
    std::multimap<FUnknown*, IDependent*> m_dependents;
};
