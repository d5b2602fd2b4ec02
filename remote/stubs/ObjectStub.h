#pragma once

#include "core/base/IPtr.h"
#include "remote/node/Node.h"
#include "remote/objects/Object.h"
#include "remote/stubs/InterfaceStub.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace Remote {

// Stands for one object of another node: a copy of its reference, one attached proxy per
// interface of its type info that has a registered proxy class (in type-info order), and the node
// it lives on, looked up on the first call.
//
// Threads: the proxies are attached before the object is published and read-only afterwards; the
// node is guarded.
class ObjectStub : public Object {
    DECLARE_CMOBJECT_CLASS(ObjectStub, Object, "ObjectStub")

    ObjectStub();
    // Tells its dependents it is destroyed, detaches its proxies and drops its node.
    ~ObjectStub() override;

    // Attaches a proxy; takes over the caller's reference to it.
    void addInterfaceStub(InterfaceStub* stub);
    [[nodiscard]] std::int32_t countInterfaceStubs() const { return static_cast<std::int32_t>(m_stubs.size()); }

    // The first attached proxy of the ID answers with its interface (the caller then holds the
    // proxy, not this object); then the IDispatch ID and FObject's answers.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    // Carries the call to the object's node; -1 when no connected node has its ID (the dependents
    // then hear that the object is about to go).
    DispatchResult invoke(DispatchMessage& message) override;

private:
    [[nodiscard]] IPtr<Node> node();

    std::vector<IPtr<InterfaceStub>> m_stubs;
    std::mutex m_nodeLock;
    IPtr<Node> m_node;
};

} // namespace Remote
