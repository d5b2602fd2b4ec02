#pragma once

#include "core/base/IPtr.h"
#include "project/hostapi/IHostProject.h"
#include "remote/interfaces/HostInterfaces.h"
#include "remote/objects/Object.h"

class IHostClasses;

namespace RemoteVUX {

class ProjectNotification;

// Serves IProjectInformation: the host's open projects, the active one, and the clients' sinks.
// One instance is shared by the whole plug-in: the device makes it at initialize (makeShared) and
// lets it go at terminate (releaseShared); every client that creates the class gets this one
// object. It counts references like any object, so a call still running at terminate keeps it
// (and the projects it hands out) alive until the call ends; only the references taken are given
// back.
//
// Threads: calls on the call threads; the shared instance is made and let go on the main thread.
class IProjectInformationImpl : public Remote::Object, public Remote::SkeletonOf<IProjectInformation> {
    DECLARE_FOBJECT_CLASS(IProjectInformationImpl, Remote::Object, "IProjectInformationImpl")
    DECLARE_FOBJECT_REFCOUNT(Remote::Object)

    // Makes the shared instance with the host's class maker (borrowed; null gives an instance
    // without host projects), replacing and letting go an earlier one.
    static void makeShared(IHostClasses* hostClasses);
    // Lets the shared instance go: no client gets it any more, and it goes once the calls holding
    // it ended.
    static void releaseShared();
    // The shared instance with a reference for the caller, or null outside initialize/terminate.
    [[nodiscard]] static IPtr<IProjectInformationImpl> shared();

    explicit IProjectInformationImpl(IHostClasses* hostClasses);

    [[nodiscard]] ProjectNotification* getNotification() const { return m_notification.get(); }

    // Never bound to a client node: the object is shared by all.
    void setOwnerNode(const FUID& nodeID) override;
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override;

    // IProjectInformation
    std::int64_t getProjectCount() override;
    IProject* getProject(std::int64_t index) override;
    IProject* getActiveProject() override;
    void addNotification(IProjectNotification* notification) override;
    void removeNotification(IProjectNotification* notification) override;

protected:
    ~IProjectInformationImpl() override;

private:
    IPtr<IHostProjectInformation> m_hostInformation;
    IPtr<ProjectNotification> m_notification;
};

} // namespace RemoteVUX
