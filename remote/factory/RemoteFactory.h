#pragma once

#include "core/base/FUID.h"
#include "remote/factory/RemoteFactoryInterfaces.h"
#include "remote/objects/Object.h"

#include <mutex>
#include <vector>

namespace Remote {

// Every node's root object, published under the same object ID on every node so that a peer that
// knows only the node's ID reaches it: lists the classes this node creates for others, creates
// them and releases them. It always offers the system information; the plug-in adds its own root
// classes.
//
// Threads: classes are added on the main thread at initialize; calls arrive from any thread.
class RemoteFactory : public Object, public SkeletonOf<IRemoteFactory> {
    DECLARE_FOBJECT_CLASS(RemoteFactory, Object, "RemoteFactory")
    DECLARE_FOBJECT_REFCOUNT(Object)

    static constexpr FUID kObjectID { 0x6CAC338F, 0x10CE4B7B, 0xA2782F2B, 0xFA803E56 };
    static constexpr const char* kName = "RemoteFactory";

    // Makes a new object of the class with one reference for the caller, or null.
    using CreateFunction = FUnknown* (*)(const FUID& classID);

    // The local node's factory, made and published on first use (borrowed); null once the local
    // node is shut down.
    [[nodiscard]] static RemoteFactory* instance();

    RemoteFactory();

    // Appends a class; the first class of an ID is the one created.
    void addClass(CreateFunction create, const FUID& classID);

    CmContainer* getClasses() override;
    FUnknown* createInstance(CmUID* classID) override;
    // As called in this process: releaseInstanceFor with this node as the caller.
    void releaseInstance(FUnknown* object) override;
    // Withdraws the object (a Remote::Object, or a Reference to a published one) when the caller
    // may release it: only an object handed out to the caller's node (for this node: one handed
    // out to no node), never the factory itself.
    void releaseInstanceFor(FUnknown* object, const FUID& callerNodeID);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    // IRemoteFactory calls go to the dispatcher (a release with the message's sender as caller);
    // other interfaces 3.
    DispatchResult invoke(DispatchMessage& message) override;

private:
    struct Class {
        CreateFunction create;
        FUID classID;
    };
    mutable std::mutex m_classesLock;
    std::vector<Class> m_classes;
};

// The system information object a factory creates for a client.
class RemoteSystemInfo : public Object, public SkeletonOf<IRemoteSystemInfo> {
    DECLARE_FOBJECT_CLASS(RemoteSystemInfo, Object, "RemoteSystemInfo")
    DECLARE_FOBJECT_REFCOUNT(Object)

    RemoteSystemInfo();

    SystemInfo* getSystemInfo() override;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    DispatchResult invoke(DispatchMessage& message) override;
};

} // namespace Remote
