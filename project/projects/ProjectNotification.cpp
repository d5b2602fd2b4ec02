/*
 * Turns the host's project notices into notices for the clients and keeps the adapters and sinks
 * they need. A host notice finds or makes the project's adapter, updates the active project under
 * the project lock, then queues the notice for the listed sinks under the client lock. Dependent
 * registrations run alongside both lists, so that update can delist an adapter or sink that is
 * going away. The active project is a bare pointer that relies on the adapter list for its
 * lifetime.
 */
#include "project/projects/ProjectNotification.h"

#include "project/projects/IProjectImpl.h"

#include <algorithm>
#include <mutex>

namespace RemoteVUX {

namespace {

FObject* objectOf(FUnknown* unknown)
{
    return FObject::fromUnknown(unknown);
}

// Two interface pointers into one object can differ in address, so unequal pointers are compared
// again by their FObject. The test of one keeps two different objects without an FObject, both
// giving null, from counting as the same.
bool sameObject(FUnknown* first, FUnknown* second)
{
    if (first == second)
        return true;
    FObject* one = objectOf(first);
    return one && one == objectOf(second);
}

} // namespace

ProjectNotification::ProjectNotification(IHostProjectInformation* hostInformation, IHostClasses* hostClasses)
    : m_hostInformation(hostInformation)
    , m_hostClasses(hostClasses)
{
    if (!m_hostInformation)
        return;
    // Asked for at the start, because notices only report later changes: without this,
    // getActiveProject would give null until the next activation.
    if (IHostProject* active = m_hostInformation->getActiveProject()) {
        IPtr<IProjectImpl> adapter = findOrCreateProject(active);
        std::lock_guard locked(m_projectLock);
        m_activeProject = adapter.get(); // the list keeps it
    }
    // Remembers whether the host accepted the sink, so that shutDown withdraws only a registration
    // that was made.
    m_registered = m_hostInformation->addNotification(static_cast<IHostProjectNotification*>(this)) == kResultOk;
}

ProjectNotification::~ProjectNotification()
{
    // Ends the host's notices before the adapter list is emptied; returns at once if the owner
    // already called it.
    shutDown();
    std::vector<IPtr<IProjectImpl>> projects;
    {
        std::lock_guard locked(m_projectLock);
        m_activeProject = nullptr;
        projects.swap(m_projects);
    }
    // Runs outside the lock on the swapped-out list. Each adapter forgets this object, which would
    // otherwise be told of the adapter's end after it is gone.
    for (IPtr<IProjectImpl>& project : projects)
        project->removeDependent(this);
}

void ProjectNotification::shutDown()
{
    {
        std::lock_guard locked(m_projectLock);
        if (m_shutDown)
            return;
        m_shutDown = true;
        m_activeProject = nullptr;
    }
    if (m_registered && m_hostInformation)
        static_cast<void>(m_hostInformation->removeNotification(static_cast<IHostProjectNotification*>(this)));
    m_registered = false;
    m_notices.stop();
    std::vector<IPtr<IProjectNotification>> clients;
    {
        std::lock_guard locked(m_clientLock);
        // Swapped out so that the sinks are unregistered and released without the client lock
        // held.
        clients.swap(m_clients);
    }
    for (IPtr<IProjectNotification>& client : clients)
        if (FObject* object = objectOf(client.get()))
            object->removeDependent(this);
}

ResultCode ProjectNotification::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IHostProjectNotification>(this, iid, object))
        return kResultOk;
    return FObject::queryInterface(iid, object);
}

// --- Projects --------------------------------------------------------------------------------

IPtr<IProjectImpl> ProjectNotification::findOrCreateProject(IHostProject* hostProject)
{
    if (!hostProject)
        return {};
    // Held across both search and creation, so two threads asking for the same project cannot each
    // make an adapter.
    std::lock_guard locked(m_projectLock);
    // An adapter whose host project was let go reports null and so never matches here.
    for (IPtr<IProjectImpl>& project : m_projects)
        if (project->getHostProject() == hostProject)
            return project;
    IPtr<IProjectImpl> made = IProjectImpl::create(hostProject, m_hostClasses);
    addProject(*made);
    return made;
}

void ProjectNotification::addProject(IProjectImpl& project)
{
    // findOrCreateProject already holds this lock when it calls, so the lock must let the same
    // thread enter again. The same goes for removeProject when update calls it.
    std::lock_guard locked(m_projectLock);
    project.addDependent(this);
    m_projects.emplace_back(&project);
}

void ProjectNotification::removeProject(IProjectImpl& project)
{
    IPtr<IProjectImpl> leaving; // released after the lock
    std::lock_guard locked(m_projectLock);
    project.removeDependent(this);
    auto found = std::find_if(
        m_projects.begin(), m_projects.end(), [&](const IPtr<IProjectImpl>& entry) { return entry.get() == &project; });
    if (found != m_projects.end()) {
        leaving = *found;
        m_projects.erase(found);
    }
}

IPtr<IProjectImpl> ProjectNotification::getActiveProject()
{
    std::lock_guard locked(m_projectLock);
    // The reference is added while the lock is held, before another thread can delist the adapter
    // and end its life.
    return IPtr<IProjectImpl>(m_activeProject);
}

std::size_t ProjectNotification::projectCount() const
{
    std::lock_guard locked(m_projectLock);
    return m_projects.size();
}

// --- Clients ---------------------------------------------------------------------------------

void ProjectNotification::addClient(IProjectNotification* sink)
{
    if (!sink)
        return;
    std::lock_guard locked(m_clientLock);
    if (m_shutDown)
        return;
    // A sink without an FObject is still listed but cannot announce its end through update. A sink
    // added twice has two listings and two registrations, so one removeClient leaves one of each.
    if (FObject* object = objectOf(sink))
        object->addDependent(this);
    m_clients.emplace_back(sink);
}

void ProjectNotification::removeClient(IProjectNotification* sink)
{
    if (!sink)
        return;
    IPtr<IProjectNotification> leaving; // released after the lock
    std::lock_guard locked(m_clientLock);
    auto found = std::find_if(m_clients.begin(), m_clients.end(),
        [&](const IPtr<IProjectNotification>& entry) { return sameObject(entry.get(), sink); });
    if (found == m_clients.end())
        return;
    // One dependent registration per listing: the one of this listing goes with it.
    if (FObject* object = objectOf(found->get()))
        object->removeDependent(this);
    leaving = *found;
    m_clients.erase(found);
}

std::size_t ProjectNotification::clientCount() const
{
    std::lock_guard locked(m_clientLock);
    return m_clients.size();
}

void ProjectNotification::update(FUnknown* changed, std::int32_t message)
{
    if (message != IDependent::kMessageDestroyed && message != IDependent::kMessageWillDestroy)
        return;
    if (auto* project = castObject<IProjectImpl>(changed)) {
        // Declared before the lock guard, so the adapter outlives its delisting and this reference
        // is dropped only after the lock.
        IPtr<IProjectImpl> keep(project);
        std::lock_guard locked(m_projectLock);
        if (m_activeProject == project)
            m_activeProject = nullptr;
        removeProject(*project);
        return;
    }
    // A client's proxy going away: every listing of it goes.
    IPtr<IProjectNotification> sink;
    void* answered = nullptr;
    if (changed && changed->queryInterface(IProjectNotification::iid, &answered) == kResultOk && answered)
        sink = IPtr<IProjectNotification>::adopt(static_cast<IProjectNotification*>(answered));
    // The leaving object is matched both through its sink interface and by its FObject, so a
    // listing is still found when the interface query gives nothing.
    FObject* gone = objectOf(changed);
    std::vector<IPtr<IProjectNotification>> leaving; // released after the lock
    std::lock_guard locked(m_clientLock);
    for (auto entry = m_clients.begin(); entry != m_clients.end();) {
        if ((sink && sameObject(entry->get(), sink.get())) || (gone && objectOf(entry->get()) == gone)) {
            // Once per listing, to balance addClient: a sink listed twice is unregistered twice.
            if (gone)
                gone->removeDependent(this);
            leaving.push_back(*entry);
            entry = m_clients.erase(entry);
        } else
            ++entry;
    }
}

void ProjectNotification::tellClients(
    ClientNotices::Method method, IProjectImpl& project, const ClientNotices::Round& round)
{
    // Held over the whole loop, so the list cannot change between two sends of one round.
    std::lock_guard locked(m_clientLock);
    for (IPtr<IProjectNotification>& client : m_clients)
        static_cast<void>(m_notices.send(client.get(), method, &project, round));
}

// --- Host notices ----------------------------------------------------------------------------

void ProjectNotification::projectActivated(IHostProject* hostProject)
{
    IPtr<IProjectImpl> project = findOrCreateProject(hostProject);
    if (!project)
        return;
    {
        std::lock_guard locked(m_projectLock);
        // After shutDown the active project stays null, even if a host notice is still running.
        if (!m_shutDown)
            m_activeProject = project.get();
    }
    tellClients(ClientNotices::Method::Activated, *project, ClientNotices::makeRound({}));
}

void ProjectNotification::projectDeactivated(IHostProject* hostProject)
{
    IPtr<IProjectImpl> project = findOrCreateProject(hostProject);
    if (!project)
        return;
    {
        std::lock_guard locked(m_projectLock);
        // Cleared only if it is still this project: when B was activated before the notice that A
        // is deactivated, B stays active.
        if (m_activeProject == project.get())
            m_activeProject = nullptr;
    }
    tellClients(ClientNotices::Method::Deactivated, *project, ClientNotices::makeRound({}));
}

void ProjectNotification::projectAdded(IHostProject* hostProject)
{
    // The adapter may already exist, for instance because a client fetched the project by index;
    // it is then reused.
    IPtr<IProjectImpl> project = findOrCreateProject(hostProject);
    if (!project)
        return;
    tellClients(ClientNotices::Method::Added, *project, ClientNotices::makeRound({}));
}

void ProjectNotification::projectRemoved(IHostProject* hostProject)
{
    IPtr<IProjectImpl> project = findOrCreateProject(hostProject);
    if (!project)
        return;
    bool wasActive = false;
    {
        // The answer is settled and the pointer cleared in one step under the lock; prepareRemoval
        // and the client notices follow outside it.
        std::lock_guard locked(m_projectLock);
        if (m_activeProject == project.get()) {
            m_activeProject = nullptr;
            wasActive = true;
        }
    }
    if (wasActive) {
        project->prepareRemoval();
        tellClients(ClientNotices::Method::Deactivated, *project, ClientNotices::makeRound({}));
    }
    // Any other project is prepared once every client had its notice.
    ClientNotices::Round round
        = wasActive ? ClientNotices::makeRound({}) : ClientNotices::makeRound([project] { project->prepareRemoval(); });
    // For a project that was not active, the round's closure holds its own reference, so the
    // adapter survives the delisting below until it has been prepared.
    tellClients(ClientNotices::Method::Removed, *project, round);
    // Once delisted, the adapter is no longer found, so a later host project at the same address
    // gets a new one.
    removeProject(*project);
}

std::int32_t ProjectNotification::hostOperation5()
{
    return 0;
}

} // namespace RemoteVUX
