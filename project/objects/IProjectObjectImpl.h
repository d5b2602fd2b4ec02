#pragma once

#include "core/base/IPtr.h"
#include "plugin/FHostClassWrapper.h"
#include "project/detail/HeldInterface.h"
#include "project/hostapi/IHostProjectObject.h"
#include "remote/interfaces/HostInterfaces.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CmArray;
class IHostMarkerTrack;
class IHostTempoTrack;

namespace RemoteVUX {

// Serves IProjectObject for one object of a host project, and is the base of every project
// adapter (tracks, tempo, markers, the project itself). Every live adapter is listed in the
// project-object registry, which attach and detach search for the adapter of the project the
// host object belongs to.
//
// Contexts: a context argument counts only when it is a context adapter published by this node;
// a client's proxy, a foreign object or null is no context, and the host never sees it.
//
// Threads: calls arrive on any call thread (getTitle, getChildren and getInfo on the main thread);
// the host object is guarded by its own lock, so a going-away message may release it meanwhile.
class IProjectObjectImpl : public FHostClassWrapper, public Remote::SkeletonOf<IProjectObject> {
    // Not an "FHostClassWrapper" by name: the adapters answer only their own names and Object's.
    DECLARE_FOBJECT_CLASS(IProjectObjectImpl, Remote::Object, "IProjectObjectImpl")
    DECLARE_FOBJECT_REFCOUNT(FHostClassWrapper)

    // The words getKind can answer before its suffix, in the order the host is asked.
    static constexpr const char* kKindWords[]
        = { "midi", "audio", "video", "instrument", "automation", "marker", "range", "folder", "playorder", "transpose",
              "chord", "tempo", "signature", "ruler", "group", "plugin", "ioChannel", "instrumentChannel",
              "instrumentAutomation", "rewire", "effect", "midiDevice", "genericDevice", "loudness", "sampler" };
    // What the setters answer: not implemented.
    static constexpr std::int32_t kNotImplemented = 3;
    // setSelected without host object or context.
    static constexpr std::int32_t kNoSelection = 1;
    // The double getters without host object or context.
    static constexpr double kNoPosition = 1.0;

    // An adapter without host object, entered in the registry.
    IProjectObjectImpl();

    // The adapter for an object a host operation returned (borrowed), with one reference for the
    // caller, published; null for a host project (served by the project adapter alone), for an
    // object without the host project-object interface, or once the local node is shut down.
    // The kind is asked in this order: tempo track, marker track, track, marker, tempo event; an
    // object of none of them gets a plain adapter. Every call makes a new adapter.
    [[nodiscard]] static IPtr<IProjectObjectImpl> createAdapter(FUnknown* hostObject);

    // Keeps the host object (a reference added; the previous one released), then publishes the
    // adapter; false when the local node no longer takes objects.
    [[nodiscard]] bool setHostObject(IHostProjectObject* hostObject);

    // Empties the array, then appends (adopting a reference each) the published project adapters
    // owned by the node; whether any was found.
    static bool collectNodeAdapters(const FUID& nodeID, CmArray& adapters);

    // The colour text "#rrggbbaa" of a host colour (alpha 0 counts as opaque).
    [[nodiscard]] static String colourText(std::uint32_t colour);

    [[nodiscard]] bool isDirty() const { return m_dirty.load(); }
    void setDirty(bool dirty) { m_dirty.store(dirty); }

    // FHostClassWrapper
    [[nodiscard]] FUnknown* getHostObject() override;
    [[nodiscard]] bool isHostObject(FUnknown* changed) override;
    void releaseHostObject() override;
    void attachToHost(FUnknown* hostObject) override;
    void detachFromHost() override;
    using FHostClassWrapper::update;
    void update(FUnknown* changed, std::int32_t message) override;

    // Remote::Object
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    [[nodiscard]] bool needsMainThread(const FUID& iid, std::int32_t dispatchID) const override;
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override;

    // IProjectObject
    bool isOfKind(CmString* kind) override;
    std::int32_t getChangeFlags() override;
    IProjectObject* getObject(std::int32_t index) override;
    CmString* getTitle() override;
    std::int32_t setTitle(IProjectContext* context, CmString* title, IProjectEdit* edit) override;
    bool isSelected() override;
    std::int32_t setSelected(IProjectContext* context, bool state) override;
    bool isMuted() override;
    std::int32_t setMuted(IProjectContext* context, bool state, IProjectEdit* edit) override;
    std::int32_t getPriority() override;
    std::int32_t setPriority(IProjectContext* context, std::int32_t priority, IProjectEdit* edit) override;
    std::int32_t getVertical() override;
    std::int32_t setVertical(IProjectContext* context, std::int32_t value, IProjectEdit* edit) override;
    double getStartPos(IProjectContext* context) override;
    std::int32_t setStartPos(IProjectContext* context, double value, IProjectEdit* edit) override;
    double getDuration(IProjectContext* context) override;
    std::int32_t setDuration(IProjectContext* context, double value, IProjectEdit* edit) override;
    double getEndPos(IProjectContext* context) override;
    std::int32_t setEndPos(IProjectContext* context, double value, IProjectEdit* edit) override;
    double getDataOffset(IProjectContext* context) override;
    std::int32_t setDataOffset(IProjectContext* context, double value, IProjectEdit* edit) override;
    IProjectIterator* getChildIterator() override;
    IProjectObject* getParent() override;
    CmString* getColor(IProjectContext* context) override;
    std::int32_t setColor(IProjectContext* context, CmString* colour, IProjectEdit* edit) override;
    CmString* getKind() override;
    CmContainer* getChildren() override;
    std::int32_t getChildCount() override;
    ProjectObjectInfo* getInfo(IProjectContext* context) override;

    // The held host object with a reference of the caller's own; null when there is none.
    [[nodiscard]] IPtr<IHostProjectObject> hostObject() const;

protected:
    ~IProjectObjectImpl() override;

    // The project adapter's side of attaching through a project: an adapter whose class is
    // "IProjectImpl" takes the object into its list (and lets it go again). Nothing here.
    virtual void attachObject(IProjectObjectImpl& object);
    virtual void detachObject(IProjectObjectImpl& object);
    // The project adapter's side of matching a tempo or marker track without parent: its host
    // project's tempo track and marker track as the host project hands them out (the host's
    // tempo-track or marker-track interface, borrowed), compared by identity with the track's own.
    // Null here, and for a project adapter without host project.
    [[nodiscard]] virtual FUnknown* projectTempoTrack();
    [[nodiscard]] virtual FUnknown* projectMarkerTrack();

    // The first live project adapter (class "IProjectImpl", in registry walk order) whose host
    // project's tempo track (marker track) is the given one, with a reference; null for a null
    // track or when no project adapter has it.
    [[nodiscard]] static IPtr<IProjectObjectImpl> projectWithTempoTrack(IHostTempoTrack* track);
    [[nodiscard]] static IPtr<IProjectObjectImpl> projectWithMarkerTrack(IHostMarkerTrack* track);
    // A project adapter's attachObject and detachObject, for the adapters derived from this one.
    static void attachThrough(IProjectObjectImpl& project, IProjectObjectImpl& object) { project.attachObject(object); }
    static void detachThrough(IProjectObjectImpl& project, IProjectObjectImpl& object) { project.detachObject(object); }
    // Whether the held host object has a parent (no host object: false).
    [[nodiscard]] bool hasHostParent() const;

    // The host project context of a context argument, or null when it is none of this node's
    // context adapters.
    [[nodiscard]] static IPtr<IHostProjectContext> hostContextOf(IProjectContext* context);

private:
    // The project adapters of the first ancestor of the host object that is a host project, each
    // with a reference; empty when there is no host object or no such ancestor. Whether such an
    // ancestor was found.
    bool findProjectAdapters(std::vector<IPtr<IProjectObjectImpl>>& projects);
    // The detaching steps of this class (the destructor calls them directly).
    void detachFromHostHere();
    [[nodiscard]] String colourIn(IHostProjectObject& host, IHostProjectContext* context) const;

    Project::detail::HeldInterface<IHostProjectObject> m_hostObject;
    std::atomic<bool> m_dirty { false };
};

} // namespace RemoteVUX
