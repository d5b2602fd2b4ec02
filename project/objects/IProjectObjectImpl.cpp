/*
 * Presents one host project object to remote clients: it reads titles, flags, positions, colours
 * and children from the host and wraps what comes back in adapters. createAdapter picks the
 * adapter type, setHostObject stores the host object and publishes the adapter, and the methods
 * then take a counted reference to that object before they use it. Contexts from clients pass
 * through hostContextOf, which accepts just this node's own published adapters. Adapters also
 * enter a process registry, through which an object finds the adapters of its project to attach to
 * or detach from. Most setters here answer kNotImplemented; setSelected reaches the host.
 */
#include "project/objects/IProjectObjectImpl.h"

#include "objects/CmArray.h"
#include "project/detail/HeldInterface.h"
#include "project/detail/ProjectObjectRegistry.h"
#include "project/hostapi/IHostTrack.h"
#include "project/objects/IProjectContextImpl.h"
#include "project/tracks/IMarkerObjectImpl.h"
#include "project/tracks/IMarkerTrackImpl.h"
#include "project/tracks/ITempoObjectImpl.h"
#include "project/tracks/ITempoTrackImpl.h"
#include "project/tracks/ITrackImpl.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/node/LocalNode.h"

#include <algorithm>
#include <string>

namespace RemoteVUX {

namespace {

using Project::detail::ProjectObjectRegistry;

// Parent walks stop here: a host whose parents form a loop must not hang the call.
constexpr int kMaxAncestors = 1024;
// The children array's first room; it grows in steps of 10 beyond.
constexpr std::int32_t kMaxInitialChildren = 1024;
constexpr std::int32_t kChildrenDelta = 10;

using Project::detail::queryHost;

// The queried reference is dropped at once; just the fact of an answer counts.
bool answers(FUnknown* object, const FUID& iid)
{
    return static_cast<bool>(queryHost<FUnknown>(object, iid));
}

// The creation reference goes to the caller, which must release it.
CmString* newText(const String& text)
{
    return makeObject<CmString>(text).take();
}

// A new adapter's IProjectObject with its creation reference; null for none.
IProjectObject* handOut(IPtr<IProjectObjectImpl> adapter)
{
    return adapter ? static_cast<IProjectObject*>(adapter.take()) : nullptr;
}

} // namespace

// The registry may be absent; the adapter then works, but registry walks do not find it.
IProjectObjectImpl::IProjectObjectImpl()
{
    if (ProjectObjectRegistry* registry = ProjectObjectRegistry::instance())
        registry->enter(this);
}

IProjectObjectImpl::~IProjectObjectImpl()
{
    // Out of the registry first: no walk meets this adapter any more, and the detach below then
    // walks the others.
    if (ProjectObjectRegistry* registry = ProjectObjectRegistry::instance())
        registry->leave(this);
    // Needs the host object to walk up to the project, so the release comes after it.
    detachFromHostHere();
    releaseHostObject();
}

// Chooses the adapter by the interfaces the host object answers, and the order decides. The tempo
// and marker track interfaces are asked before IHostTrack, so an object that answers both gets the
// more specific adapter. The plain adapter is the last resort, for an object that answers just
// IHostProjectObject. Null comes back for null, for the project itself, and for an object with
// none of these interfaces.
IPtr<IProjectObjectImpl> IProjectObjectImpl::createAdapter(FUnknown* hostObject)
{
    if (!hostObject || answers(hostObject, HostProjectIds::kProject))
        return {};
    if (IPtr<IHostTempoTrack> tempoTrack = queryHost<IHostTempoTrack>(hostObject))
        return ITempoTrackImpl::create(tempoTrack.get());
    if (IPtr<IHostMarkerTrack> markerTrack = queryHost<IHostMarkerTrack>(hostObject))
        return IMarkerTrackImpl::create(markerTrack.get());
    if (IPtr<IHostTrack> track = queryHost<IHostTrack>(hostObject))
        return ITrackImpl::create(track.get());
    if (IPtr<IHostMarker> marker = queryHost<IHostMarker>(hostObject))
        return IMarkerObjectImpl::create(marker.get());
    if (IPtr<IHostTempoEvent> event = queryHost<IHostTempoEvent>(hostObject))
        return ITempoObjectImpl::create(event.get());
    IPtr<IHostProjectObject> host = queryHost<IHostProjectObject>(hostObject);
    if (!host)
        return {};
    auto adapter = makeObject<IProjectObjectImpl>();
    // When publishing fails, the local holder releases the adapter on return.
    if (!adapter->setHostObject(host.get()))
        return {};
    return adapter;
}

// The host object is stored before publishing, so a call that arrives right after it already finds
// the object.
bool IProjectObjectImpl::setHostObject(IHostProjectObject* hostObject)
{
    m_hostObject.hold(IPtr<IHostProjectObject>(hostObject));
    return publish();
}

IPtr<IHostProjectObject> IProjectObjectImpl::hostObject() const
{
    return m_hostObject.get();
}

// Without a local node the array is emptied too, so the caller cannot mistake earlier entries for
// results.
bool IProjectObjectImpl::collectNodeAdapters(const FUID& nodeID, CmArray& adapters)
{
    Remote::LocalNode* node = Remote::LocalNode::instance();
    if (!node) {
        adapters.removeAll();
        return false;
    }
    return node->collectOwnedObjects(IProjectObject::iid, kClassName, nodeID, adapters);
}

// Reads the colour as alpha, red, green, blue from the top byte down and writes alpha last. A
// colour with zero alpha is taken as opaque: 0x00336699 gives "#336699ff", while 0x80336699 gives
// "#33669980".
String IProjectObjectImpl::colourText(std::uint32_t colour)
{
    if (colour <= 0x00FFFFFFu)
        colour |= 0xFF000000u;
    String text;
    text.format(
        "#%02x%02x%02x%02x", (colour >> 16) & 0xFFu, (colour >> 8) & 0xFFu, colour & 0xFFu, (colour >> 24) & 0xFFu);
    return text;
}

FUnknown* IProjectObjectImpl::getHostObject()
{
    return m_hostObject.peek();
}

// Both sides are compared as IHostProjectObject pointers, because one object can have a different
// address for each of its interfaces.
bool IProjectObjectImpl::isHostObject(FUnknown* changed)
{
    IPtr<IHostProjectObject> asked = queryHost<IHostProjectObject>(changed);
    return asked.get() == m_hostObject.peek();
}

void IProjectObjectImpl::releaseHostObject()
{
    m_hostObject.release();
}

// Climbs the host's parents until one answers as the project, then collects the live project
// adapters that hold this ancestor. True means that a project ancestor was found, even when the
// list stays empty because nobody has an adapter for it. False means no host object, no project
// above it, or more ancestors than the limit.
bool IProjectObjectImpl::findProjectAdapters(std::vector<IPtr<IProjectObjectImpl>>& projects)
{
    IPtr<IHostProjectObject> current = hostObject();
    if (!current)
        return false;
    FUnknown* ancestor = current->getParent();
    for (int depth = 0; ancestor && depth < kMaxAncestors; ++depth) {
        if (answers(ancestor, HostProjectIds::kProject)) {
            if (ProjectObjectRegistry* registry = ProjectObjectRegistry::instance()) {
                for (IPtr<IProjectObjectImpl>& entry : registry->liveAdapters()) {
                    // The class name is checked first, so the host is not queried for adapters of
                    // other kinds. A match is moved out with its reference, which keeps the
                    // project adapter alive for the caller.
                    if (entry->isTypeOf("IProjectImpl", true) && entry->isHostObject(ancestor))
                        projects.push_back(std::move(entry));
                }
            }
            return true;
        }
        current = queryHost<IHostProjectObject>(ancestor); // keeps the ancestor while asking it
        ancestor = current ? current->getParent() : nullptr;
    }
    return false;
}

// Under a project, the project's adapters take over the attachment and the base class is not
// called, even if there are no such adapters. The base class serves just objects without a project
// above them.
void IProjectObjectImpl::attachToHost(FUnknown* hostObject)
{
    std::vector<IPtr<IProjectObjectImpl>> projects;
    if (findProjectAdapters(projects)) {
        for (IPtr<IProjectObjectImpl>& project : projects)
            project->attachObject(*this);
        return;
    }
    FHostClassWrapper::attachToHost(hostObject);
}

void IProjectObjectImpl::detachFromHost()
{
    detachFromHostHere();
}

// Shared by detachFromHost and the destructor. It mirrors attachToHost and searches for the
// project again, so it depends on the parents the host reports now. Without a host object there is
// nothing to detach.
void IProjectObjectImpl::detachFromHostHere()
{
    if (!hostObject())
        return;
    std::vector<IPtr<IProjectObjectImpl>> projects;
    if (findProjectAdapters(projects)) {
        for (IPtr<IProjectObjectImpl>& project : projects)
            project->detachObject(*this);
        return;
    }
    FHostClassWrapper::detachFromHost();
}

// Does nothing here, as does detachObject; attachToHost calls it on adapters of type IProjectImpl.
void IProjectObjectImpl::attachObject(IProjectObjectImpl&) { }

void IProjectObjectImpl::detachObject(IProjectObjectImpl&) { }

// The null answer never matches in projectWith, which turns a null track away before it compares.
FUnknown* IProjectObjectImpl::projectTempoTrack()
{
    return nullptr;
}

FUnknown* IProjectObjectImpl::projectMarkerTrack()
{
    return nullptr;
}

namespace {
// Finds the first live project adapter whose track, as told by ask, is the given one. Both
// pointers are compared as FUnknown, so ask must return the track's address in that form. The
// returned holder keeps the project alive after the registry list is gone.
template <typename Track, typename Ask> IPtr<IProjectObjectImpl> projectWith(Track* track, Ask ask)
{
    ProjectObjectRegistry* registry = ProjectObjectRegistry::instance();
    if (!track || !registry)
        return {};
    for (IPtr<IProjectObjectImpl>& entry : registry->liveAdapters()) {
        if (entry->isTypeOf("IProjectImpl", true) && ask(*entry) == static_cast<FUnknown*>(track))
            return std::move(entry);
    }
    return {};
}
} // namespace

IPtr<IProjectObjectImpl> IProjectObjectImpl::projectWithTempoTrack(IHostTempoTrack* track)
{
    return projectWith(track, [](IProjectObjectImpl& project) { return project.projectTempoTrack(); });
}

IPtr<IProjectObjectImpl> IProjectObjectImpl::projectWithMarkerTrack(IHostMarkerTrack* track)
{
    return projectWith(track, [](IProjectObjectImpl& project) { return project.projectMarkerTrack(); });
}

bool IProjectObjectImpl::hasHostParent() const
{
    IPtr<IHostProjectObject> host = hostObject();
    return host && host->getParent();
}

void IProjectObjectImpl::update(FUnknown* changed, std::int32_t message)
{
    // Cleared before the base class handles the change, so a flag set again during that handling
    // is not lost.
    m_dirty.store(false);
    FHostClassWrapper::update(changed, message);
}

ResultCode IProjectObjectImpl::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IProjectObject>(this, iid, object))
        return kResultOk;
    return Remote::Object::queryInterface(iid, object);
}

bool IProjectObjectImpl::needsMainThread(const FUID& iid, std::int32_t dispatchID) const
{
    // The numbers count only together with this interface's id; call 3 of another interface
    // answers false here.
    return iid == IProjectObject::iid && (dispatchID == 3 || dispatchID == 26 || dispatchID == 28);
}

Remote::DispatchResult IProjectObjectImpl::invoke(Remote::DispatchMessage& message)
{
    if (message.getInterfaceID() != IProjectObject::iid)
        return Remote::kDispatchNotHandled;
    return dispatch(message);
}

// Turns a client's context argument into the host context behind it. A null context, a foreign
// object or an unpublished adapter gives null, and the callers then skip the host call. The result
// holds its own reference, so it outlasts the adapter.
IPtr<IHostProjectContext> IProjectObjectImpl::hostContextOf(IProjectContext* context)
{
    auto* adapter = castObject<IProjectContextImpl>(context);
    if (!adapter || !adapter->isPublished())
        return {};
    return adapter->getHostContext();
}

bool IProjectObjectImpl::isOfKind(CmString* kind)
{
    IPtr<IHostProjectObject> host = hostObject();
    if (!host || !kind)
        return false;
    // Works on a copy, because the conversion to 8 bits changes the string and the argument
    // belongs to the caller.
    String text(static_cast<const String&>(*kind));
    if (!text.convertTo8Bit() || !text.text8())
        return false;
    return host->isOfKind(text.text8());
}

std::int32_t IProjectObjectImpl::getChangeFlags()
{
    IPtr<IHostProjectObject> host = hostObject();
    return host ? static_cast<std::int32_t>(host->getChangeFlags()) : 0;
}

IProjectObject* IProjectObjectImpl::getObject(std::int32_t index)
{
    IPtr<IHostProjectObject> host = hostObject();
    // An index is passed to the host unchecked; a null answer comes back as null through
    // createAdapter.
    return host ? handOut(createAdapter(host->getObject(index))) : nullptr;
}

CmString* IProjectObjectImpl::getTitle()
{
    IPtr<IHostProjectObject> host = hostObject();
    if (!host)
        return nullptr;
    const char16_t* title = host->getTitle();
    // A host object without a title gives an empty text, so null means just that there is no host
    // object.
    return newText(String(title ? title : u""));
}

std::int32_t IProjectObjectImpl::setTitle(IProjectContext*, CmString*, IProjectEdit*)
{
    return kNotImplemented;
}

bool IProjectObjectImpl::isSelected()
{
    IPtr<IHostProjectObject> host = hostObject();
    return host && host->isSelected();
}

// The host's own result is returned when both the object and the context are there; kNoSelection
// tells that the host was not asked.
std::int32_t IProjectObjectImpl::setSelected(IProjectContext* context, bool state)
{
    IPtr<IHostProjectObject> host = hostObject();
    IPtr<IHostProjectContext> hostContext = hostContextOf(context);
    if (!host || !hostContext)
        return kNoSelection;
    return host->select(hostContext.get(), state);
}

bool IProjectObjectImpl::isMuted()
{
    IPtr<IHostProjectObject> host = hostObject();
    return host && host->isMuted();
}

std::int32_t IProjectObjectImpl::setMuted(IProjectContext*, bool, IProjectEdit*)
{
    return kNotImplemented;
}

std::int32_t IProjectObjectImpl::getPriority()
{
    IPtr<IHostProjectObject> host = hostObject();
    return host ? host->getPriority() : 0;
}

std::int32_t IProjectObjectImpl::setPriority(IProjectContext*, std::int32_t, IProjectEdit*)
{
    return kNotImplemented;
}

std::int32_t IProjectObjectImpl::getVertical()
{
    IPtr<IHostProjectObject> host = hostObject();
    return host ? host->getVertical() : 0;
}

std::int32_t IProjectObjectImpl::setVertical(IProjectContext*, std::int32_t, IProjectEdit*)
{
    return kNotImplemented;
}

namespace {
// Shared by the four position getters. Both holders are taken by value, so the object and the
// context stay alive while read runs. kNoPosition tells a missing object or context apart from a
// real position of 0.
template <typename Read> double positionIn(IPtr<IHostProjectObject> host, IPtr<IHostProjectContext> context, Read read)
{
    if (!host || !context)
        return IProjectObjectImpl::kNoPosition;
    return read(*host, context.get());
}
} // namespace

double IProjectObjectImpl::getStartPos(IProjectContext* context)
{
    return positionIn(hostObject(), hostContextOf(context),
        [](IHostProjectObject& host, IHostProjectContext* in) { return host.getStartPos(in); });
}

std::int32_t IProjectObjectImpl::setStartPos(IProjectContext*, double, IProjectEdit*)
{
    return kNotImplemented;
}

double IProjectObjectImpl::getDuration(IProjectContext* context)
{
    return positionIn(hostObject(), hostContextOf(context),
        [](IHostProjectObject& host, IHostProjectContext* in) { return host.getDuration(in); });
}

std::int32_t IProjectObjectImpl::setDuration(IProjectContext*, double, IProjectEdit*)
{
    return kNotImplemented;
}

double IProjectObjectImpl::getEndPos(IProjectContext* context)
{
    return positionIn(hostObject(), hostContextOf(context),
        [](IHostProjectObject& host, IHostProjectContext* in) { return host.getEndPos(in); });
}

std::int32_t IProjectObjectImpl::setEndPos(IProjectContext*, double, IProjectEdit*)
{
    return kNotImplemented;
}

double IProjectObjectImpl::getDataOffset(IProjectContext* context)
{
    return positionIn(hostObject(), hostContextOf(context),
        [](IHostProjectObject& host, IHostProjectContext* in) { return host.getDataOffset(in); });
}

std::int32_t IProjectObjectImpl::setDataOffset(IProjectContext*, double, IProjectEdit*)
{
    return kNotImplemented;
}

// The iterator keeps this adapter alive, so a client may release the adapter and go on walking.
IProjectIterator* IProjectObjectImpl::getChildIterator()
{
    if (!hostObject())
        return nullptr;
    IPtr<IProjectIteratorImpl> iterator = IProjectIteratorImpl::create(*this);
    return iterator ? static_cast<IProjectIterator*>(iterator.take()) : nullptr;
}

IProjectObject* IProjectObjectImpl::getParent()
{
    IPtr<IHostProjectObject> host = hostObject();
    return host ? handOut(createAdapter(host->getParent())) : nullptr;
}

// An empty text stands for no colour: the object has no colour interface, or the host's call
// returned something other than 0. getColor turns that into null, getInfo stores it as it is.
String IProjectObjectImpl::colourIn(IHostProjectObject& host, IHostProjectContext* context) const
{
    IPtr<IHostColorObject> coloured = queryHost<IHostColorObject>(&host);
    std::uint32_t colour = 0;
    if (!coloured || coloured->getColor(context, &colour) != 0)
        return {};
    return colourText(colour);
}

CmString* IProjectObjectImpl::getColor(IProjectContext* context)
{
    IPtr<IHostProjectObject> host = hostObject();
    IPtr<IHostProjectContext> hostContext = hostContextOf(context);
    if (!host || !hostContext)
        return nullptr;
    String text = colourIn(*host, hostContext.get());
    return text.isEmpty() ? nullptr : newText(text);
}

std::int32_t IProjectObjectImpl::setColor(IProjectContext*, CmString*, IProjectEdit*)
{
    return kNotImplemented;
}

// Builds a text from the first matching kind word and a suffix for tracks or parts. A track of
// kind "vca" that matches no earlier word gives "loudness|track". When no word matches, a track
// still gives "|track", and an object that is neither gives an empty text.
CmString* IProjectObjectImpl::getKind()
{
    IPtr<IHostProjectObject> host = hostObject();
    if (!host)
        return nullptr;
    std::string kind;
    for (const char* word : kKindWords) {
        const bool loudness = std::string_view(word) == "loudness";
        // The first match ends the search, so the order of kKindWords decides for an object of
        // several kinds.
        if (host->isOfKind(word) || (loudness && host->isOfKind("vca"))) {
            kind = word;
            break;
        }
    }
    if (host->isOfKind("track"))
        kind += "|track";
    else if (host->isOfKind("part"))
        kind += "|part";
    return newText(String(kind.c_str()));
}

// Lists the children as adapters and reuses those the calling node already has, so that a client
// meets the same adapter for the same child again. The caller's adapters are collected first, then
// each host child is looked up among them by host object, and createAdapter serves the rest. The
// result can be shorter than the host's count, since children without an adapter are left out.
CmContainer* IProjectObjectImpl::getChildren()
{
    IPtr<IHostProjectObject> host = hostObject();
    if (!host)
        return nullptr;
    auto children = IPtr<IHostObjectIterator>::adopt(host->createChildIterator());
    if (!children)
        return nullptr;

    // The calling node: the one this adapter was handed out to, else the sender of the call.
    CmUID caller = getOwnerNode();
    // An empty owner id means that the adapter has no owner node yet; outside a remote call the id
    // then stays empty.
    if (caller == CmUID()) {
        if (Remote::DispatchMessage* current = Remote::DispatchMessage::getCurrent())
            caller.assign(current->getSenderNodeID());
    }
    auto live = makeObject<CmArray>(500, 100);
    live->setOwnership(Ownership::Adopt);
    static_cast<void>(collectNodeAdapters(caller, *live)); // none found: every child gets a new adapter

    const std::int32_t count = children->getCount();
    // The limits affect just the first allocation: a count of 5000 starts with room for 1024 and
    // grows, and a negative count gives room for 0 and no loop.
    auto result = makeObject<CmArray>(std::clamp(count, 0, kMaxInitialChildren), kChildrenDelta);
    result->setOwnership(Ownership::Adopt);
    for (std::int32_t index = 0; index < count; ++index) {
        // The host iterator is advanced before the check, so a skipped child does not stop the
        // walk.
        IPtr<IHostProjectObject> child = queryHost<IHostProjectObject>(children->next());
        if (!child)
            continue;
        IPtr<IProjectObjectImpl> adapter;
        for (std::int32_t at = 0; at < live->count() && !adapter; ++at) {
            // The cast relies on collectNodeAdapters asking for objects by this class's name.
            auto* candidate = static_cast<IProjectObjectImpl*>(live->at(at));
            // The assignment adds a reference, so the adapter survives when the list of live
            // adapters is released.
            if (candidate->hostObject().get() == child.get())
                adapter = candidate;
        }
        if (!adapter)
            adapter = createAdapter(child.get());
        // The reference is given up only after add succeeded; otherwise the holder still releases
        // it.
        if (adapter && result->add(adapter.get()))
            static_cast<void>(adapter.take()); // the array adopted this reference
    }
    return result.take();
}

// Counts the host's children, including those that getChildren leaves out, so the two numbers can
// differ.
std::int32_t IProjectObjectImpl::getChildCount()
{
    IPtr<IHostProjectObject> host = hostObject();
    if (!host)
        return 0;
    auto children = IPtr<IHostObjectIterator>::adopt(host->createChildIterator());
    return children ? children->getCount() : 0;
}

// Gathers what the single getters answer into one record, which saves a client a call for each. A
// null context gives null, while a context that is not this node's own still gives the title,
// flags, priority and vertical value.
ProjectObjectInfo* IProjectObjectImpl::getInfo(IProjectContext* context)
{
    IPtr<IHostProjectObject> host = hostObject();
    if (!host || !context)
        return nullptr;
    auto info = makeObject<ProjectObjectInfo>();
    const char16_t* title = host->getTitle();
    info->title = String(title ? title : u"");
    info->selected = host->isSelected();
    info->muted = host->isMuted();
    info->priority = host->getPriority();
    info->vertical = host->getVertical();
    IPtr<IHostProjectContext> hostContext = hostContextOf(context);
    // Positions and colour need a host context; without one these fields keep the values the
    // record was created with.
    if (!hostContext)
        return info.take();
    info->startPos = host->getStartPos(hostContext.get());
    info->duration = host->getDuration(hostContext.get());
    info->endPos = host->getEndPos(hostContext.get());
    info->dataOffset = host->getDataOffset(hostContext.get());
    info->color = colourIn(*host, hostContext.get());
    return info.take();
}

} // namespace RemoteVUX
