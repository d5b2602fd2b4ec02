#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "core/threads/FLock.h"
#include "project/hostapi/IHostProject.h"
#include "project/projects/ClientNotices.h"
#include "remote/interfaces/HostInterfaces.h"

#include <vector>

class IHostClasses;

namespace RemoteVUX {

class IProjectImpl;

// The one sink of the host's project notices, and the registry of project adapters (one per host
// project, made on demand and shared by all clients) and of the clients' notification sinks. A
// notice about a project no adapter exists for makes its adapter first. Clients are told through
// ClientNotices, from threads of its own: the host's thread never waits for a client.
//
// A project that is removed while active is prepared for removal at once and its clients hear
// projectDeactivated before projectRemoved; any other removed project is prepared once every
// client had its projectRemoved (or the notice was dropped).
//
// Threads: host notices on the host's thread; clients come and go on call threads. The client
// lock guards the sinks, the project lock the adapters and the active project; the client lock
// comes first when both are taken. No client is called under either.
class ProjectNotification : public FObject, public IHostProjectNotification {
    DECLARE_FOBJECT_CLASS(ProjectNotification, FObject, "ProjectNotification")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    // Takes the host's active project's adapter and registers with the host. Both arguments are
    // borrowed and may be null (then there are no projects and nothing is registered).
    ProjectNotification(IHostProjectInformation* hostInformation, IHostClasses* hostClasses);

    // Unregisters from the host, lets the clients go and stops the notices (queued ones are
    // dropped; calls under way end within the call time-out). Called once by the owner before it
    // drops its reference; the destructor does it when the owner did not.
    void shutDown();

    // The adapter of the host project (null for null), one reference for the caller.
    [[nodiscard]] IPtr<IProjectImpl> findOrCreateProject(IHostProject* hostProject);
    // The active project's adapter with a reference, or null.
    [[nodiscard]] IPtr<IProjectImpl> getActiveProject();
    [[nodiscard]] std::size_t projectCount() const;

    // A sink is listed once per addClient (no duplicate check); removeClient takes away the first
    // listing of the same object.
    void addClient(IProjectNotification* sink);
    void removeClient(IProjectNotification* sink);
    [[nodiscard]] std::size_t clientCount() const;

    [[nodiscard]] ClientNotices& notices() { return m_notices; }

    // A client's proxy or a project adapter going away (messages 2 and 3) leaves its list.
    using FObject::update;
    void update(FUnknown* changed, std::int32_t message) override;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    // IHostProjectNotification
    void projectActivated(IHostProject* project) override;
    void projectDeactivated(IHostProject* project) override;
    void projectAdded(IHostProject* project) override;
    void projectRemoved(IHostProject* project) override;
    [[nodiscard]] std::int32_t hostOperation5() override;

protected:
    ~ProjectNotification() override;

private:
    void addProject(IProjectImpl& project);
    void removeProject(IProjectImpl& project);
    // Queues the notice for every listed sink, in list order, within one round.
    void tellClients(ClientNotices::Method method, IProjectImpl& project, const ClientNotices::Round& round);

    IHostProjectInformation* m_hostInformation = nullptr;
    IHostClasses* m_hostClasses = nullptr;
    bool m_registered = false;
    bool m_shutDown = false;
    mutable FLock m_clientLock { "FLock" };
    mutable FLock m_projectLock { "FLock" };
    std::vector<IPtr<IProjectNotification>> m_clients;
    std::vector<IPtr<IProjectImpl>> m_projects;
    IProjectImpl* m_activeProject = nullptr;
    ClientNotices m_notices;
};

} // namespace RemoteVUX
