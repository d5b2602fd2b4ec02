/*
 * Passes the change reports of host objects on to clients and ends registrations from whichever
 * side goes first. addDependent puts a wrapper between an adapter and a client's dependent; the
 * adapter calls the wrapper, which queues ordinary messages and delivers going-away ones directly.
 * Every way of ending a registration through the handler follows the same order: move the wrappers
 * out of m_wrappers under m_lock, call unfollowUnlisted while still locked, then call release
 * after unlocking. createValueUpdateHandler gives a client the polling alternative.
 */
#include "project/updates/UpdateHandlerImpl.h"

#include "plugin/FHostClassWrapper.h"
#include "project/updates/RemoteUpdater.h"
#include "project/updates/RemoteValueUpdateHandlerImpl.h"
#include "remote/stubs/InterfaceStub.h"

#include <algorithm>
#include <mutex>

namespace RemoteVUX {

namespace {

// Serves both directions: host objects reported to a wrapper, and client proxies reported to the
// handler.
bool isGoingAway(std::int32_t message)
{
    return message == IDependent::kMessageDestroyed || message == IDependent::kMessageWillDestroy;
}

// Whether a report may go to the dependent: a proxy still part of its remote object, or an object
// of this process that answers for itself.
bool canReach(IRemoteDependent* dependent)
{
    IPtr<FObject> object = queryAs<FObject>(dependent);
    if (!object || !object->isTypeOf(CmObject::kClassName, true))
        return false;
    // A proxy whose remote object let it go answers for itself.
    return !castObject<Remote::InterfaceStub>(object.get());
}

} // namespace

// ---- the wrapper

UpdateHandlerImpl::RemoteDependentWrapper::RemoteDependentWrapper(
    FHostClassWrapper* object, IRemoteDependent* dependent, UpdateHandlerImpl* handler)
    : m_object(object)
    , m_dependent(dependent)
    , m_handler(handler)
{ }

UpdateHandlerImpl::RemoteDependentWrapper::~RemoteDependentWrapper()
{
    // A wrapper that went through release() has already left its adapter; this covers one that
    // ends in another way.
    if (m_object)
        m_object->removeHostDependent(this);
}

void UpdateHandlerImpl::RemoteDependentWrapper::update(FUnknown*, std::int32_t message)
{
    IPtr<RemoteDependentWrapper> keepAlive(this); // the handler may drop its reference meanwhile
    // The object sent is always the adapter, whatever the host named.
    FUnknown* adapter = static_cast<CmObject*>(m_object.get());
    // For a dependent that cannot be reached the report is dropped, but a going-away message still
    // ends the registration below.
    if (canReach(m_dependent.get())) {
        if (isGoingAway(message)) {
            // Sent from the notifying thread before removeWrapper ends the registration; the queue
            // would deliver it only on a later tick.
            m_dependent->update(adapter, message);
        } else {
            RemoteUpdater* updater = RemoteUpdater::instance();
            // A missing updater is treated like a refused push: the client is called directly on
            // this thread.
            if (!updater || !updater->push(m_dependent.get(), adapter, message))
                m_dependent->update(adapter, message); // queue full: nothing is lost
        }
    }
    // removeWrapper drops the list's reference and takes the wrapper off its adapter, so
    // afterwards keepAlive may be the only thing holding this object.
    if (isGoingAway(message) && m_handler)
        m_handler->removeWrapper(this);
}

IPtr<CmObject> UpdateHandlerImpl::RemoteDependentWrapper::clone() const
{
    // The copy names the same handler without being on its list, so a removeWrapper call for it
    // changes nothing.
    return adopt(static_cast<CmObject*>(new RemoteDependentWrapper(m_object.get(), m_dependent.get(), m_handler)));
}

// ---- the handler

UpdateHandlerImpl::UpdateHandlerImpl()
    : Remote::Object(nullptr)
{ }

UpdateHandlerImpl::~UpdateHandlerImpl()
{
    std::vector<IPtr<RemoteDependentWrapper>> left;
    {
        std::lock_guard locked(m_lock);
        left.swap(m_wrappers);
        // m_wrappers is already empty, so isListed answers false for each dependent and the
        // handler leaves all the proxies it followed.
        unfollowUnlisted(left);
    }
    release(left);
}

ResultCode UpdateHandlerImpl::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IRemoteUpdateHandler>(this, iid, object) || answerQuery<Remote::IDispatch>(this, iid, object))
        return kResultOk;
    return Remote::Object::queryInterface(iid, object);
}

Remote::DispatchResult UpdateHandlerImpl::invoke(Remote::DispatchMessage& message)
{
    if (!(message.getInterfaceID() == IRemoteUpdateHandler::iid))
        return Remote::kDispatchNotHandled;
    return dispatch(message);
}

FHostClassWrapper* UpdateHandlerImpl::hostObjectAdapter(FUnknown* object)
{
    return dynamic_cast<FHostClassWrapper*>(FObject::fromUnknown(object));
}

void UpdateHandlerImpl::addDependent(FUnknown* object, IRemoteDependent* dependent)
{
    FHostClassWrapper* adapter = hostObjectAdapter(object);
    if (!adapter || !dependent)
        return;
    auto wrapper = makeObject<RemoteDependentWrapper>(adapter, dependent, this);
    {
        std::lock_guard locked(m_lock);
        // The handler hears when the client's proxy goes: once, however many registrations it has.
        if (!isListed(dependent))
            follow(dependent);
        // Added after the isListed test: the other way round, the new wrapper would be found as an
        // earlier registration and the proxy would never be followed. Test and insertion share one
        // lock, so two calls for the same dependent cannot both follow it.
        m_wrappers.push_back(wrapper);
    }
    // Registered with the adapter outside the handler's lock (an adapter's lock comes first).
    adapter->addHostDependent(wrapper.get());
    // Without an updater the registration still stands, and its reports go to the client directly.
    if (RemoteUpdater* updater = RemoteUpdater::instance())
        updater->ensureRegistered();
}

void UpdateHandlerImpl::removeDependent(FUnknown* object, IRemoteDependent* dependent)
{
    if (!dependent)
        return;
    FObject* target = FObject::fromUnknown(object);
    std::vector<IPtr<RemoteDependentWrapper>> erased;
    {
        std::lock_guard locked(m_lock);
        auto found
            = std::find_if(m_wrappers.begin(), m_wrappers.end(), [&](const IPtr<RemoteDependentWrapper>& wrapper) {
                  // Both sides are compared as FObject pointers, since the argument may be any
                  // interface of the adapter. An argument with no FObject behind it matches
                  // nothing.
                  return target && static_cast<FObject*>(wrapper->object()) == target
                      && wrapper->dependent() == dependent;
              });
        if (found == m_wrappers.end())
            return;
        erased.push_back(std::move(*found));
        m_wrappers.erase(found);
        // Must come after the erase, so that the removed wrapper no longer counts as listed. For a
        // pair registered twice, the first removal leaves the proxy followed and the second ends
        // that.
        unfollowUnlisted(erased);
    }
    release(erased);
}

IRemoteValueUpdateHandler* UpdateHandlerImpl::createValueUpdateHandler()
{
    auto handler = makeObject<RemoteValueUpdateHandlerImpl>();
    // take() passes the reference to the caller. The cast selects the interface base, as the class
    // has several bases.
    return static_cast<IRemoteValueUpdateHandler*>(handler.take());
}

void UpdateHandlerImpl::removeWrapper(RemoteDependentWrapper* wrapper)
{
    std::vector<IPtr<RemoteDependentWrapper>> erased;
    {
        std::lock_guard locked(m_lock);
        // Matched by address and not by pair, so another registration of the same pair stays. A
        // wrapper that a different path has already taken off is not found, and that path releases
        // it.
        auto found = std::find_if(m_wrappers.begin(), m_wrappers.end(),
            [&](const IPtr<RemoteDependentWrapper>& listed) { return listed.get() == wrapper; });
        if (found == m_wrappers.end())
            return;
        erased.push_back(std::move(*found));
        m_wrappers.erase(found);
        unfollowUnlisted(erased);
    }
    release(erased);
}

void UpdateHandlerImpl::update(FUnknown* changed, std::int32_t message)
{
    if (!isGoingAway(message))
        return;
    // The notice names the proxy as a plain object while the list holds dependents, so the
    // matching interface is asked for before comparing.
    IPtr<IRemoteDependent> dependent = queryAs<IRemoteDependent>(changed);
    if (!dependent)
        return;
    std::vector<IPtr<RemoteDependentWrapper>> erased;
    {
        std::lock_guard locked(m_lock);
        for (auto wrapper = m_wrappers.begin(); wrapper != m_wrappers.end();) {
            if ((*wrapper)->dependent() == dependent.get()) {
                erased.push_back(std::move(*wrapper));
                // erase gives the next wrapper, so neighbouring registrations of the same
                // dependent are all caught.
                wrapper = m_wrappers.erase(wrapper);
            } else {
                ++wrapper;
            }
        }
        unfollowUnlisted(erased);
    }
    release(erased);
}

std::int32_t UpdateHandlerImpl::countRegistrations() const
{
    std::lock_guard locked(m_lock);
    return static_cast<std::int32_t>(m_wrappers.size());
}

void UpdateHandlerImpl::release(std::vector<IPtr<RemoteDependentWrapper>>& erased)
{
    // Each leaves its adapter while a reference still keeps it alive for a running report.
    for (const IPtr<RemoteDependentWrapper>& wrapper : erased)
        wrapper->object()->removeHostDependent(wrapper.get());
    // The last references to wrappers, adapters and client dependents may go here, which is why
    // callers have given up m_lock by now.
    erased.clear();
}

bool UpdateHandlerImpl::isListed(IRemoteDependent* dependent) const
{
    return std::any_of(m_wrappers.begin(), m_wrappers.end(),
        [dependent](const IPtr<RemoteDependentWrapper>& wrapper) { return wrapper->dependent() == dependent; });
}

void UpdateHandlerImpl::follow(IRemoteDependent* dependent)
{
    // A dependent with no FObject behind it is not followed; its registrations end only through
    // the other paths.
    if (IPtr<FObject> proxy = queryAs<FObject>(dependent))
        proxy->addDependent(this);
}

void UpdateHandlerImpl::unfollowUnlisted(const std::vector<IPtr<RemoteDependentWrapper>>& erased)
{
    // The erased wrappers must be off m_wrappers already, as isListed looks only there, and must
    // still be held, as their dependents are read here.
    for (const IPtr<RemoteDependentWrapper>& wrapper : erased)
        if (!isListed(wrapper->dependent()))
            if (IPtr<FObject> proxy = queryAs<FObject>(wrapper->dependent()))
                proxy->removeDependent(this); // every entry of the pair: it was made once
}

} // namespace RemoteVUX
