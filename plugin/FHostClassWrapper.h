#pragma once

#include "core/threads/FLock.h"
#include "remote/objects/Object.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class IDependent;

namespace RemoteVUX {

// The base of every adapter that wraps one host object. It follows the host object as a dependent
// through the host's update handler (hostUpdateHandler), passes the host's change messages on to
// its own dependents, and lets go of the host object when the host says it goes away. Every
// wrapper registered with the host is listed process-wide, so that the device's terminate can
// unregister them all (detachAll) before the host's update handler is released.
//
// Dependents are borrowed (compared by identity); each removes itself before it goes.
//
// Threads: dependents are added and removed on any thread; change messages arrive on the main
// thread. The wrapper's recursive lock serialises both. Lock order: the wrapper's lock before the
// list of attached wrappers.
class FHostClassWrapper : public Remote::Object {
    DECLARE_FOBJECT_CLASS(FHostClassWrapper, Remote::Object, "FHostClassWrapper")

    // The wrapped host object (borrowed from the wrapper), or null.
    [[nodiscard]] virtual FUnknown* getHostObject() = 0;
    // Whether a changed object (borrowed) is the wrapped host object.
    [[nodiscard]] virtual bool isHostObject(FUnknown* changed) = 0;
    // Releases and forgets the host object.
    virtual void releaseHostObject() = 0;

    // Appends the dependent, then attaches to the host object.
    virtual void addHostDependent(IDependent* dependent);
    // Removes the first identical entry; nothing when absent. The wrapper stays attached.
    virtual void removeHostDependent(IDependent* dependent);
    // When the host object is not null and the wrapper is not attached: registers the wrapper as
    // dependent of the host object and lists it. Attaching twice registers once.
    virtual void attachToHost(FUnknown* hostObject);
    // When attached and holding a host object: unregisters from it and leaves the list.
    virtual void detachFromHost();

    // From the host: message 2 or 3 (the host object goes away) tells each dependent once, the last
    // added first, then detaches and releases the host object; any other message tells every
    // dependent, the last added first. A change of another object reaches nobody.
    using CmObject::update;
    void update(FUnknown* changed, std::int32_t message) override;

    [[nodiscard]] bool isAttached() const;

    // The device's terminate: detaches every listed wrapper once, the last listed first, and
    // empties the list (a wrapper whose detach left it listed is dropped from it all the same).
    static void detachAll();
    // How many wrappers are listed.
    [[nodiscard]] static std::size_t attachedCount();

protected:
    FHostClassWrapper();
    // Subclass destructors call detachFromHost first (it needs their host object).
    ~FHostClassWrapper() override;

private:
    // The dependents still listed of a snapshot, called the last first.
    void tellDependents(FUnknown* changed, std::int32_t message);

    mutable FLock m_lock { "FHostClassWrapper" };
    std::vector<IDependent*> m_hostDependents;
    bool m_attached = false;
};

} // namespace RemoteVUX
