#include "plugin/FHostClassWrapper.h"

#include "core/base/IDependent.h"
#include "core/base/IPtr.h"
#include "core/base/IUpdateHandler.h"
#include "core/base/Singleton.h"
#include "plugin/HostServices.h"

#include <algorithm>
#include <mutex>

namespace RemoteVUX {

namespace {

// attachedHostWrappers, with the lock that serialises its changes.
struct AttachedWrappers {
    FLock lock { "attachedHostWrappers" };
    std::vector<FHostClassWrapper*> wrappers;
};

std::atomic<AttachedWrappers*> s_attached = nullptr;

AttachedWrappers* attached()
{
    return processObject(s_attached);
}

} // namespace

FHostClassWrapper::FHostClassWrapper()
    : Remote::Object(nullptr)
{ }

FHostClassWrapper::~FHostClassWrapper() = default;

void FHostClassWrapper::addHostDependent(IDependent* dependent)
{
    std::lock_guard locked(m_lock);
    m_hostDependents.push_back(dependent);
    attachToHost(getHostObject());
}

void FHostClassWrapper::removeHostDependent(IDependent* dependent)
{
    std::lock_guard locked(m_lock);
    if (auto found = std::find(m_hostDependents.begin(), m_hostDependents.end(), dependent);
        found != m_hostDependents.end())
        m_hostDependents.erase(found);
}

void FHostClassWrapper::attachToHost(FUnknown* hostObject)
{
    IUpdateHandler* handler = hostUpdateHandler();
    AttachedWrappers* list = attached();
    if (!hostObject || !handler || !list)
        return;
    std::lock_guard locked(m_lock);
    if (m_attached)
        return;
    if (handler->addDependent(hostObject, this) != kResultOk)
        return; // not registered: not listed either
    std::lock_guard listLocked(list->lock);
    list->wrappers.push_back(this);
    m_attached = true;
}

void FHostClassWrapper::detachFromHost()
{
    std::lock_guard locked(m_lock);
    FUnknown* hostObject = getHostObject();
    if (!m_attached || !hostObject)
        return;
    if (IUpdateHandler* handler = hostUpdateHandler())
        static_cast<void>(handler->removeDependent(hostObject, this)); // kResultFalse: it was not there
    if (AttachedWrappers* list = attached()) {
        std::lock_guard listLocked(list->lock);
        if (auto found = std::find(list->wrappers.begin(), list->wrappers.end(), this); found != list->wrappers.end())
            list->wrappers.erase(found);
    }
    m_attached = false;
}

bool FHostClassWrapper::isAttached() const
{
    std::lock_guard locked(m_lock);
    return m_attached;
}

void FHostClassWrapper::tellDependents(FUnknown* changed, std::int32_t message)
{
    // A snapshot: a dependent that removes itself (or another) while told changes no walk, and
    // each is told once, so one that stays registered cannot keep the walk going.
    const std::vector<IDependent*> snapshot = m_hostDependents;
    for (auto dependent = snapshot.rbegin(); dependent != snapshot.rend(); ++dependent) {
        const bool stillListed
            = std::find(m_hostDependents.begin(), m_hostDependents.end(), *dependent) != m_hostDependents.end();
        if (stillListed)
            (*dependent)->update(changed, message);
    }
}

void FHostClassWrapper::update(FUnknown* changed, std::int32_t message)
{
    IPtr<FHostClassWrapper> keepAlive(this); // a dependent may drop the last other reference
    std::lock_guard locked(m_lock);
    if (!isHostObject(changed))
        return;
    tellDependents(changed, message);
    if (message == IDependent::kMessageDestroyed || message == IDependent::kMessageWillDestroy) {
        detachFromHost();
        releaseHostObject();
    }
}

void FHostClassWrapper::detachAll()
{
    AttachedWrappers* list = attached();
    if (!list)
        return;
    // References taken under the list's lock keep the listed wrappers alive while they detach
    // outside it (a wrapper's lock comes before the list's). One already being destroyed is
    // skipped: its destructor detaches it, and it waits for the list's lock until it is given back.
    std::vector<IPtr<FHostClassWrapper>> snapshot;
    {
        std::lock_guard listLocked(list->lock);
        for (FHostClassWrapper* wrapper : list->wrappers) {
            if (std::int32_t(wrapper->addRef()) > 1)
                snapshot.push_back(IPtr<FHostClassWrapper>::adopt(wrapper));
            else
                wrapper->release(); // dying: its count is the destroying mark, so nothing is deleted
        }
    }
    for (auto wrapper = snapshot.rbegin(); wrapper != snapshot.rend(); ++wrapper)
        (*wrapper)->detachFromHost();
    std::lock_guard listLocked(list->lock);
    list->wrappers.clear();
}

std::size_t FHostClassWrapper::attachedCount()
{
    AttachedWrappers* list = attached();
    if (!list)
        return 0;
    std::lock_guard listLocked(list->lock);
    return list->wrappers.size();
}

} // namespace RemoteVUX
