/*
 * Serves client calls on one host project and passes the host's change notices on at a limited
 * pace. Adapters of the project's objects attach here and are kept in a list; a change notice only
 * marks the changed ones dirty, and a later timer tick hands the marks on through each adapter's
 * update. Attaching and detaching record whether the timer is wanted, and a posted message applies
 * that. One lock guards the host project pointer, m_lock guards the list and the converter, and a
 * third guards the timer registration. Removal runs through prepareRemoval, which takes down the
 * attached adapters before the project itself and then withdraws it.
 */
#include "project/projects/IProjectImpl.h"

#include "core/base/IHostClasses.h"
#include "core/base/IUpdateHandler.h"
#include "core/threads/SystemTime.h"
#include "objects/CmArray.h"
#include "objects/IMessage2.h"
#include "plugin/HostServices.h"
#include "plugin/TimerThread.h"
#include "project/detail/HeldInterface.h"
#include "project/hostapi/IHostTrack.h"
#include "project/objects/IProjectContextImpl.h"
#include "project/tracks/IMarkerTrackImpl.h"
#include "project/tracks/ITempoTrackImpl.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/node/LocalNode.h"
#include "services/messages/FMessage.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"

#include <algorithm>
#include <mutex>

namespace RemoteVUX {

namespace {

using Project::detail::queryHost;

// The adapter of the host track T that the calling client already holds: the first of the
// adapters of the class its node owns whose host object T is; null without a calling client (a
// call without a current message, such as a binary one) or when it holds none.
template <typename Adapter> IPtr<Adapter> clientsTrackAdapter(FUnknown* track, const FUID& trackIid)
{
    Remote::DispatchMessage* current = Remote::DispatchMessage::getCurrent();
    Remote::LocalNode* node = Remote::LocalNode::instance();
    if (!current || !node)
        return {};
    // The array adopts the references the node adds, so every return below releases the adapters
    // that were not chosen.
    auto owned = makeObject<CmArray>(0, 10);
    owned->setOwnership(Ownership::Adopt);
    if (!node->collectOwnedObjects(trackIid, Adapter::kClassName, current->getSenderNodeID(), *owned))
        return {};
    // The node's lock is no longer held while the host objects are compared.
    for (std::int32_t index = 0; index < owned->count(); ++index) {
        auto* adapter = castObject<Adapter>(static_cast<FObject*>(owned->at(index)));
        // The match is on the host object, since a client may hold several adapters of this class
        // for different tracks. The result takes a reference of its own before the array lets go.
        if (adapter && adapter->isHostObject(track))
            return IPtr<Adapter>(adapter);
    }
    return {};
}

} // namespace

// Only stores the two host interfaces; create does the publishing, so an adapter built directly is
// not yet published.
IProjectImpl::IProjectImpl(IHostProject* hostProject, IHostClasses* hostClasses)
    : m_hostProject(hostProject)
    , m_hostClasses(hostClasses)
{ }

// The pointer is borrowed and may go stale once the lock is released. Code that calls the host
// uses hostProject instead, whose reference keeps the project alive for the length of the call.
IHostProject* IProjectImpl::getHostProject() const
{
    std::lock_guard locked(m_hostProjectLock);
    return m_hostProject.get();
}

IPtr<IHostProject> IProjectImpl::hostProject() const
{
    std::lock_guard locked(m_hostProjectLock);
    return m_hostProject;
}

void IProjectImpl::forgetHostProject()
{
    // Declared before the guard, so it is destroyed after it: the host's release code then runs
    // without this lock.
    IPtr<IHostProject> previous; // released after the lock
    std::lock_guard locked(m_hostProjectLock);
    previous = std::move(m_hostProject);
    m_hostProject = nullptr;
}

IPtr<IProjectImpl> IProjectImpl::create(IHostProject* hostProject, IHostClasses* hostClasses)
{
    auto adapter = makeObject<IProjectImpl>(hostProject, hostClasses);
    // The base class works on the project-object side of the same host project; this is null when
    // the host project does not offer that interface.
    IPtr<IHostProjectObject> side = queryHost<IHostProjectObject>(hostProject);
    static_cast<void>(adapter->setHostObject(side.get())); // unpublished once the node is shut down
    return adapter;
}

// Undoes everything that could still call back into this adapter, and only then lets go of the
// host project.
IProjectImpl::~IProjectImpl()
{
    // Messages already queued for this adapter go first, so that none of them reaches it while it
    // is being taken down.
    if (FMessenger* messenger = globalMessenger())
        messenger->cancel(this);
    {
        std::lock_guard locked(m_timerLock);
        m_timerWanted.store(false);
        // Removed directly and not through unregisterTimer: a posted change would be cancelled
        // with the other messages at the end, and the callback would stay registered. The exchange
        // makes sure that it is removed only if it was registered.
        if (m_timerRegistered.exchange(false))
            TimerThread::removeCallback(this);
    }
    std::vector<IPtr<IProjectObjectImpl>> attached;
    {
        std::lock_guard locked(m_lock);
        m_converter = nullptr;
        // Swapped out so that the adapters are told and released without m_lock held.
        attached.swap(m_attachedObjects);
    }
    for (IPtr<IProjectObjectImpl>& object : attached)
        object->removeDependent(this);
    attached.clear();
    FHostClassWrapper::detachFromHost();
    IProjectObjectImpl::releaseHostObject();
    forgetHostProject();
    // A second time, for messages posted while the steps above ran.
    if (FMessenger* messenger = globalMessenger())
        messenger->cancel(this);
}

std::size_t IProjectImpl::attachedCount() const
{
    std::lock_guard locked(m_lock);
    return m_attachedObjects.size();
}

bool IProjectImpl::isTimerRegistered() const
{
    return m_timerRegistered.load();
}

// Records the wish and posts a change only when it differs from the present state. If a detach
// follows an attach before the message is handled, wanted is false again and registered is still
// false, so the message finds nothing to do.
void IProjectImpl::registerTimer()
{
    m_timerWanted.store(true);
    if (!m_timerRegistered.load())
        postTimerChange();
}

void IProjectImpl::unregisterTimer()
{
    m_timerWanted.store(false);
    if (m_timerRegistered.load())
        postTimerChange();
}

void IProjectImpl::postTimerChange()
{
    // The timer's lock is taken on the main thread, where no adapter's lock is held: a tick holds
    // it while it tells adapters of their changes, and those take their own locks.
    if (FMessenger* messenger = globalMessenger())
        messenger->post(this, makeObject<FMessage>(kTimerMessage), FMessenger::Duplicates::Allowed, 0);
    else
        applyTimerChange();
}

void IProjectImpl::applyTimerChange()
{
    // Not under m_lock: an attaching adapter holds its own lock while it waits for m_lock, and a
    // tick holds the timer's lock while it waits for that adapter's lock.
    std::lock_guard locked(m_timerLock);
    const bool wanted = m_timerWanted.load();
    if (wanted == m_timerRegistered.load())
        return;
    // Only a real difference gets here, so repeated messages neither add the callback twice nor
    // remove it twice.
    m_timerRegistered.store(wanted);
    if (wanted)
        TimerThread::addCallback(this);
    else
        TimerThread::removeCallback(this);
}

// --- Attaching -------------------------------------------------------------------------------

void IProjectImpl::attachObject(IProjectObjectImpl& object)
{
    // Entries are compared by address: two adapters for the same host object count as different
    // entries.
    const auto isObject = [&](const IPtr<IProjectObjectImpl>& entry) { return entry.get() == &object; };
    {
        std::lock_guard locked(m_lock);
        if (std::any_of(m_attachedObjects.begin(), m_attachedObjects.end(), isObject))
            return;
    }
    // Outside the lock: attaching takes this adapter's own wrapper lock, which a host notice holds
    // while it detaches through this lock.
    attachToHost(nullptr);
    // Checked again because m_lock was free during attachToHost, and another thread may have added
    // the same adapter meanwhile.
    std::lock_guard locked(m_lock);
    if (std::any_of(m_attachedObjects.begin(), m_attachedObjects.end(), isObject))
        return;
    m_attachedObjects.emplace_back(&object);
    // Makes this project a dependent of the adapter, so the adapter's going-away message arrives
    // in update, which takes it off the list. Each removal from the list must undo this.
    object.addDependent(this);
    registerTimer();
}

void IProjectImpl::detachObject(IProjectObjectImpl& object)
{
    // Takes over the list's reference, which may be the last one; the adapter's destructor then
    // runs without m_lock held.
    IPtr<IProjectObjectImpl> leaving; // released after the lock
    std::lock_guard locked(m_lock);
    auto found = std::find_if(m_attachedObjects.begin(), m_attachedObjects.end(),
        [&](const IPtr<IProjectObjectImpl>& entry) { return entry.get() == &object; });
    if (found != m_attachedObjects.end()) {
        leaving = *found;
        m_attachedObjects.erase(found);
        object.removeDependent(this);
    }
    // Also reached when the adapter was not in the list: an empty list needs no ticks.
    if (m_attachedObjects.empty())
        unregisterTimer();
}

// The argument is ignored, which is why attachObject can pass null: a project adapter attaches to
// its own host project. Without one, neither the attachment nor the timer is set up.
void IProjectImpl::attachToHost(FUnknown*)
{
    IPtr<IHostProject> project = hostProject();
    if (project)
        FHostClassWrapper::attachToHost(project.get());
    std::lock_guard locked(m_lock);
    if (project)
        registerTimer();
}

void IProjectImpl::detachFromHost()
{
    // The wrapper's detaching comes before m_lock is taken, so its own lock is not requested while
    // m_lock is held.
    FHostClassWrapper::detachFromHost();
    std::vector<IPtr<IProjectObjectImpl>> leaving; // released after the lock
    std::lock_guard locked(m_lock);
    for (IPtr<IProjectObjectImpl>& object : m_attachedObjects)
        object->removeDependent(this);
    leaving.swap(m_attachedObjects);
    unregisterTimer();
}

void IProjectImpl::releaseHostObject()
{
    // Lives until the end of the method, so the converter is released outside m_lock.
    IPtr<IHostProjectConverter> converter;
    {
        std::lock_guard locked(m_lock);
        converter = std::move(m_converter);
        m_converter = nullptr;
        unregisterTimer();
    }
    forgetHostProject();
    IProjectObjectImpl::releaseHostObject();
}

void IProjectImpl::setOwnerNode(const FUID&) { }

// --- Changes ---------------------------------------------------------------------------------

bool IProjectImpl::tempoChanged(IProjectObjectImpl& adapter)
{
    // Tempo tracks report changes through a call of their own. One that answers false is still
    // asked for the ordinary change flags in update.
    auto* tempoTrack = castObject<ITempoTrackImpl>(static_cast<FObject*>(&adapter));
    if (!tempoTrack)
        return false;
    IPtr<IHostTempoTrack> tempo = tempoTrack->hostTempoTrack();
    return tempo && tempo->hasTempoChanged();
}

void IProjectImpl::update(FUnknown* changed, std::int32_t message)
{
    // A change is only marked here, and dependents hear of it from onTimer. Going-away messages
    // are passed on at once.
    if (message == IDependent::kMessageChanged) {
        IPtr<IHostProject> project = hostProject();
        IPtr<IHostProject> asked = queryHost<IHostProject>(changed);
        // Both sides are compared as IHostProject, so a notice about another object marks nothing,
        // though it still moves the push time.
        if (project && asked.get() == project.get()) {
            std::lock_guard locked(m_lock);
            bool contentChanged = false;
            for (IPtr<IProjectObjectImpl>& object : m_attachedObjects) {
                if (tempoChanged(*object)) {
                    object->setDirty(true);
                    contentChanged = true;
                    continue;
                }
                IPtr<IHostProjectObject> host = object->hostObject();
                const std::uint32_t flags = host ? host->getChangeFlags() : 0;
                if (flags == 0)
                    continue;
                object->setDirty(true);
                // The bit separates changes of content from the rest. An adapter whose flags hold
                // kNotContentFlag becomes dirty but leaves contentChanged false, so the project's
                // own flags are still asked below; flags without that bit set contentChanged and
                // the project is not asked.
                if ((flags & kNotContentFlag) == 0)
                    contentChanged = true;
            }
            if (!contentChanged) {
                IPtr<IHostProjectObject> own = queryHost<IHostProjectObject>(project.get());
                if (own && own->getChangeFlags() != 0)
                    setDirty(true);
            }
        }
        // Every change notice moves the push time on, so a burst of changes is delivered together,
        // once kPushIntervalMs has passed since the last of them.
        m_nextPushTime.store(getSystemTimeMs() + kPushIntervalMs);
        return;
    }
    if (message == IDependent::kMessageDestroyed || message == IDependent::kMessageWillDestroy) {
        if (auto* object = castObject<IProjectObjectImpl>(changed); object && object != this) {
            // Keeps the adapter alive through both calls, since detachObject drops the list's
            // reference.
            IPtr<IProjectObjectImpl> keep(object);
            IPtr<IHostProjectObject> host = object->hostObject();
            // The adapter is told with its own host object, because the sender of this message is
            // the adapter and not the host.
            object->update(host.get(), message);
            detachObject(*object);
        }
    }
    FHostClassWrapper::update(changed, message);
}

void IProjectImpl::onTimer()
{
    const std::uint32_t now = getSystemTimeMs();
    if (!hasPassed(now, m_nextPushTime.load()))
        return;
    std::vector<IPtr<IProjectObjectImpl>> dirty;
    bool ownDirty = false;
    {
        // A tick does not wait for m_lock. The push time stays as it is on this way out, so the
        // next tick tries again at once.
        if (!m_lock.tryLock())
            return; // a later tick delivers the marks
        std::lock_guard locked(m_lock, std::adopt_lock);
        // References are collected under the lock and used after it, because an adapter's update
        // takes locks of its own and may lead back to this project.
        for (IPtr<IProjectObjectImpl>& object : m_attachedObjects)
            if (object->isDirty())
                dirty.push_back(object);
        ownDirty = isDirty();
        m_nextPushTime.store(now + kPushIntervalMs);
    }
    for (IPtr<IProjectObjectImpl>& object : dirty) {
        IPtr<IHostProjectObject> host = object->hostObject();
        object->update(host.get(), IDependent::kMessageChanged);
    }
    if (ownDirty) {
        IPtr<IHostProject> project = hostProject();
        // Named by class on purpose: this class's update would take the message for a new host
        // change, postpone the push time and tell no one.
        IProjectObjectImpl::update(project.get(), IDependent::kMessageChanged);
    }
}

void IProjectImpl::timerStopped()
{
    // Only the registration is cleared and the wish is left alone, so the next registerTimer sees
    // a difference and posts a change again.
    m_timerRegistered.store(false);
}

// Ends the adapter's service in order: converter, attached adapters, the project itself, then its
// withdrawal.
void IProjectImpl::prepareRemoval()
{
    {
        std::lock_guard locked(m_lock);
        m_converter = nullptr;
    }
    std::vector<IPtr<IProjectObjectImpl>> objects;
    {
        std::lock_guard locked(m_lock);
        // A copy, because detachObject erases from the list during the loop below.
        objects = m_attachedObjects;
    }
    // Last attached, first told.
    for (auto object = objects.rbegin(); object != objects.rend(); ++object) {
        IPtr<IHostProjectObject> host = (*object)->hostObject();
        (*object)->update(host.get(), IDependent::kMessageWillDestroy);
        detachObject(**object); // an adapter without host object can no longer detach itself
    }
    // Dependents told by the update may drop their references to this adapter, which is still
    // needed for the withdrawal.
    IPtr<IProjectImpl> keep(this);
    IPtr<IHostProject> project = hostProject();
    update(project.get(), IDependent::kMessageWillDestroy);
    if (FMessenger* messenger = globalMessenger())
        messenger->post(this, makeObject<FMessage>(kRemovedMessage), FMessenger::Duplicates::Allowed, 0);
    else
        static_cast<void>(withdraw());
}

// The receiving end of postTimerChange and prepareRemoval; every other message goes to the base
// class.
bool IProjectImpl::handleMessage(IMessage2& message)
{
    if (message.isMessageID(kTimerMessage)) {
        applyTimerChange();
        return true;
    }
    if (!message.isMessageID(kRemovedMessage))
        return IProjectObjectImpl::handleMessage(message);
    static_cast<void>(withdraw());
    return true;
}

// --- Remote calls ----------------------------------------------------------------------------

ResultCode IProjectImpl::queryInterface(const TUID& iid, void** object)
{
    // IProject is answered here and the remaining interfaces by the base class; needsMainThread
    // and invoke divide the work in the same way.
    if (answerQuery<IProject>(this, iid, object))
        return kResultOk;
    return IProjectObjectImpl::queryInterface(iid, object);
}

bool IProjectImpl::needsMainThread(const FUID& iid, std::int32_t dispatchID) const
{
    constexpr std::int32_t kGetContext = 6;
    if (iid == IProject::iid)
        return dispatchID == kGetContext;
    return IProjectObjectImpl::needsMainThread(iid, dispatchID);
}

Remote::DispatchResult IProjectImpl::invoke(Remote::DispatchMessage& message)
{
    if (message.getInterfaceID() == IProject::iid)
        return Remote::SkeletonOf<IProject>::dispatch(message);
    return IProjectObjectImpl::invoke(message);
}

double IProjectImpl::readDouble()
{
    // The local reference keeps the host project alive during the call even if releaseHostObject
    // runs meanwhile. Without a project the answer is 0.0; the other simple calls here follow the
    // same pattern.
    IPtr<IHostProject> project = hostProject();
    return project ? project->readDouble() : 0.0;
}

void IProjectImpl::writeDouble(double value)
{
    if (IPtr<IHostProject> project = hostProject())
        project->writeDouble(value);
}

void IProjectImpl::trigger()
{
    if (IPtr<IHostProject> project = hostProject())
        project->trigger();
}

void IProjectImpl::sendText(CmString* text)
{
    IPtr<IHostProject> project = hostProject();
    if (!project || !text)
        return;
    // The conversion changes the string in place, so it works on a copy and leaves the caller's
    // text as it was. If it fails, nothing is sent.
    String wide(static_cast<const String&>(*text));
    if (!wide.convertTo16Bit(CodePage::UTF8) || !wide.text16())
        return;
    project->sendText(wide.text16());
}

double IProjectImpl::readFloat()
{
    IPtr<IHostProject> project = hostProject();
    return project ? static_cast<double>(project->readFloat()) : 0.0;
}

std::int64_t IProjectImpl::readInteger()
{
    IPtr<IHostProject> project = hostProject();
    return project ? project->readInteger() : 0;
}

IProjectContext* IProjectImpl::getContext(FUnknown* object)
{
    IPtr<IHostProject> project = hostProject();
    if (!project)
        return nullptr;
    // Stays null when no object is given, and the host is then asked for a context with a null
    // object. An object that is given must be an adapter with a host object, or the answer is
    // null.
    IPtr<IHostProjectObject> host;
    if (object) {
        auto* adapter = castObject<IProjectObjectImpl>(object);
        if (!adapter)
            return nullptr; // not a project object of this node: the host is not asked
        host = adapter->hostObject();
        if (!host)
            return nullptr;
    }
    IPtr<IProjectContextImpl> context = IProjectContextImpl::create(project->getContext(host.get()));
    // take hands the adapter's reference to the caller.
    return context ? static_cast<IProjectContext*>(context.take()) : nullptr;
}

ITempoTrack* IProjectImpl::getTempoTrack()
{
    IPtr<IHostProject> project = hostProject();
    FUnknown* track = project ? project->getTempoTrack() : nullptr;
    if (!track)
        return nullptr;
    // A client that asks again gets the adapter it already holds, so repeated calls do not pile up
    // adapters for one track. A call without a current message gets a new one each time.
    IPtr<ITempoTrackImpl> adapter = clientsTrackAdapter<ITempoTrackImpl>(track, ITempoTrack::iid);
    if (!adapter)
        adapter = ITempoTrackImpl::create(queryHost<IHostTempoTrack>(track).get());
    return adapter ? static_cast<ITempoTrack*>(adapter.take()) : nullptr;
}

IMarkerTrack* IProjectImpl::getMarkerTrack()
{
    IPtr<IHostProject> project = hostProject();
    FUnknown* track = project ? project->getMarkerTrack() : nullptr;
    if (!track)
        return nullptr;
    IPtr<IMarkerTrackImpl> adapter = clientsTrackAdapter<IMarkerTrackImpl>(track, IMarkerTrack::iid);
    if (!adapter)
        adapter = IMarkerTrackImpl::create(queryHost<IHostMarkerTrack>(track).get());
    return adapter ? static_cast<IMarkerTrack*>(adapter.take()) : nullptr;
}

FUnknown* IProjectImpl::projectTempoTrack()
{
    // Borrowed from the host and meant for comparing identity only; no adapter is made, unlike in
    // getTempoTrack.
    IPtr<IHostProject> project = hostProject();
    return project ? project->getTempoTrack() : nullptr;
}

FUnknown* IProjectImpl::projectMarkerTrack()
{
    IPtr<IHostProject> project = hostProject();
    return project ? project->getMarkerTrack() : nullptr;
}

double IProjectImpl::convert(double value)
{
    IPtr<IHostProjectConverter> converter;
    {
        // Held during the creation, so two callers at once do not make two converters.
        std::lock_guard locked(m_lock);
        IPtr<IHostProject> project = hostProject();
        if (!m_converter && m_hostClasses && project) {
            FUnknown* made = nullptr;
            if (m_hostClasses->createInstance(IHostProjectConverter::iid.bytes(), &made) == kResultOk && made) {
                // Takes over the reference createInstance returned, so the instance is released if
                // it is no converter or cannot be bound.
                auto owned = IPtr<FUnknown>::adopt(made);
                IPtr<IHostProjectConverter> candidate = queryHost<IHostProjectConverter>(made);
                // Kept only once it is bound to the project, so m_converter never holds an unbound
                // converter.
                if (candidate && candidate->bind(project.get()))
                    m_converter = candidate;
            }
        }
        // With a reference of its own the conversion runs outside the lock, even if
        // releaseHostObject clears the member meanwhile.
        converter = m_converter;
    }
    return converter ? converter->convert(value, 0) : value;
}

} // namespace RemoteVUX
