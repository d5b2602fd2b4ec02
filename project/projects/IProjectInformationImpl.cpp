/*
 * Answers clients' questions about the host's open projects through one instance held in a
 * lock-guarded slot. The constructor obtains the host's project information and builds the
 * ProjectNotification on it; a host project then passes through that registry to become an adapter
 * reference for the caller. makeShared has to run before shared() gives anything, and
 * releaseShared empties the slot and shuts the notification down.
 */
#include "project/projects/IProjectInformationImpl.h"

#include "core/base/IHostClasses.h"
#include "core/base/Singleton.h"
#include "project/projects/IProjectImpl.h"
#include "project/projects/ProjectNotification.h"

#include <limits>
#include <mutex>

namespace RemoteVUX {

namespace {

// The shared instance; the lock lets a reader add its reference before terminate drops the
// device's.
struct SharedInformation {
    std::mutex lock;
    IPtr<IProjectInformationImpl> instance;
};

std::atomic<SharedInformation*> s_shared = nullptr;

// May give null: makeShared and releaseShared then do nothing, and shared() returns an empty
// pointer.
SharedInformation* sharedSlot()
{
    return processObject(s_shared);
}

// The reference held by the smart pointer moves into the raw result, so the receiver has to
// release it.
IProject* handOut(IPtr<IProjectImpl> project)
{
    return project ? static_cast<IProject*>(project.take()) : nullptr;
}

} // namespace

void IProjectInformationImpl::makeShared(IHostClasses* hostClasses)
{
    SharedInformation* slot = sharedSlot();
    if (!slot)
        return;
    auto made = makeObject<IProjectInformationImpl>(hostClasses);
    static_cast<void>(made->publish()); // not published once the local node is shut down
    IPtr<IProjectInformationImpl> previous;
    {
        // Only the exchange runs under the lock; the earlier instance is shut down after it, so
        // shared() never waits for that.
        std::lock_guard locked(slot->lock);
        previous = slot->instance;
        slot->instance = made;
    }
    if (previous)
        previous->m_notification->shutDown();
}

void IProjectInformationImpl::releaseShared()
{
    SharedInformation* slot = sharedSlot();
    if (!slot)
        return;
    IPtr<IProjectInformationImpl> previous;
    {
        std::lock_guard locked(slot->lock);
        previous = std::move(slot->instance);
        slot->instance = nullptr;
    }
    // The host hears no more of it; the object itself goes with the last call holding it.
    if (previous)
        previous->m_notification->shutDown();
}

IPtr<IProjectInformationImpl> IProjectInformationImpl::shared()
{
    SharedInformation* slot = sharedSlot();
    if (!slot)
        return {};
    std::lock_guard locked(slot->lock);
    return slot->instance;
}

IProjectInformationImpl::IProjectInformationImpl(IHostClasses* hostClasses)
    : Remote::Object(nullptr)
{
    if (hostClasses) {
        FUnknown* made = nullptr;
        if (hostClasses->createInstance(IHostProjectInformation::iid.bytes(), &made) == kResultOk && made) {
            // Takes over the reference from createInstance and drops it at the end of this block;
            // the interface queried below brings its own reference, which the member keeps.
            auto owned = IPtr<FUnknown>::adopt(made);
            void* answered = nullptr;
            if (made->queryInterface(IHostProjectInformation::iid, &answered) == kResultOk && answered)
                m_hostInformation
                    = IPtr<IHostProjectInformation>::adopt(static_cast<IHostProjectInformation*>(answered));
        }
    }
    // Made even without host information, so the methods below use it without a null check.
    m_notification = makeObject<ProjectNotification>(m_hostInformation.get(), hostClasses);
}

IProjectInformationImpl::~IProjectInformationImpl()
{
    // The notification only borrows the host information and needs it to unregister, so it shuts
    // down before that reference is dropped.
    if (m_notification) {
        m_notification->shutDown();
        m_notification = nullptr;
    }
    m_hostInformation = nullptr;
}

void IProjectInformationImpl::setOwnerNode(const FUID&) { }

ResultCode IProjectInformationImpl::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IProjectInformation>(this, iid, object))
        return kResultOk;
    return Remote::Object::queryInterface(iid, object);
}

Remote::DispatchResult IProjectInformationImpl::invoke(Remote::DispatchMessage& message)
{
    if (message.getInterfaceID() != IProjectInformation::iid)
        return Remote::kDispatchNotHandled;
    return dispatch(message);
}

std::int64_t IProjectInformationImpl::getProjectCount()
{
    return m_hostInformation ? m_hostInformation->getProjectCount() : 0;
}

IProject* IProjectInformationImpl::getProject(std::int64_t index)
{
    // An index beyond 32 bits names no project; the host never sees it cut short.
    if (!m_hostInformation || index < std::numeric_limits<std::int32_t>::min()
        || index > std::numeric_limits<std::int32_t>::max())
        return nullptr;
    // The range test makes this cast exact: 4294967296 would otherwise become 0 and fetch the
    // project at index 0. Negative values within 32 bits still reach the host.
    IHostProject* project = m_hostInformation->getProject(static_cast<std::int32_t>(index));
    if (!project)
        return nullptr;
    return handOut(m_notification->findOrCreateProject(project));
}

IProject* IProjectInformationImpl::getActiveProject()
{
    // Read from the state that the host's notices maintain, not asked of the host again.
    return handOut(m_notification->getActiveProject());
}

void IProjectInformationImpl::addNotification(IProjectNotification* notification)
{
    if (notification)
        m_notification->addClient(notification);
}

void IProjectInformationImpl::removeNotification(IProjectNotification* notification)
{
    if (notification)
        m_notification->removeClient(notification);
}

} // namespace RemoteVUX
