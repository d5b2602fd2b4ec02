#pragma once

#include "core/base/IPtr.h"
#include "project/hostapi/IHostProjectObject.h"
#include "remote/interfaces/HostInterfaces.h"
#include "remote/objects/Object.h"

namespace RemoteVUX {

// Serves IProjectContext for one host project context. Every call that yields a context makes a
// new adapter. An object argument reaches the host only as the host object of one of this node's
// project adapters: anything else (a client's proxy, a foreign object) gets null without a host
// call, so the host never meets an object it cannot read.
//
// Threads: calls run on the receiving thread; the adapter holds no lock.
class IProjectContextImpl : public Remote::Object, public Remote::SkeletonOf<IProjectContext> {
    DECLARE_FOBJECT_CLASS(IProjectContextImpl, Remote::Object, "IProjectContextImpl")
    DECLARE_FOBJECT_REFCOUNT(Remote::Object)

    // A published adapter of the host context (a reference added), one reference for the caller;
    // null for a null context or once the local node is shut down.
    [[nodiscard]] static IPtr<IProjectContextImpl> create(IHostProjectContext* hostContext);

    // Borrowed from the adapter.
    [[nodiscard]] IHostProjectContext* getHostContext() const { return m_hostContext.get(); }

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override;

    IProjectContext* getContextFor(FUnknown* object) override;
    IProjectContext* getParentContext() override;
    IProjectObject* getObject() override;
    double toParentPosition(double position) override;
    double fromParentPosition(double position) override;

    explicit IProjectContextImpl(IHostProjectContext* hostContext);

protected:
    ~IProjectContextImpl() override = default;

private:
    IPtr<IHostProjectContext> m_hostContext;
};

class IProjectObjectImpl;

// Serves IProjectIterator over the children of one project adapter, through a host object
// iterator the adapter's host object makes. It keeps its owner alive.
//
// Threads: calls run on the receiving thread; the host iterator keeps the position.
class IProjectIteratorImpl : public Remote::Object, public Remote::SkeletonOf<IProjectIterator> {
    DECLARE_FOBJECT_CLASS(IProjectIteratorImpl, Remote::Object, "IProjectIteratorImpl")
    DECLARE_FOBJECT_REFCOUNT(Remote::Object)

    // A published iterator over the owner's children, one reference for the caller; null once the
    // local node is shut down. Without a host object or host iterator it walks nothing.
    [[nodiscard]] static IPtr<IProjectIteratorImpl> create(IProjectObjectImpl& owner);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override;

    IProjectObject* next() override;
    bool isDone() override;
    void toFirst() override;
    void toLast() override;
    std::int32_t getCount() override;
    // Null for an index below 0 or not below the host's count, without asking the host for it.
    IProjectObject* getAt(std::int32_t index) override;

    explicit IProjectIteratorImpl(IProjectObjectImpl& owner);

protected:
    ~IProjectIteratorImpl() override;

private:
    IPtr<IProjectObjectImpl> m_owner;
    IPtr<IHostObjectIterator> m_hostIterator;
};

} // namespace RemoteVUX
