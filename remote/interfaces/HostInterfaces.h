/*
 * Binds each remote interface to two further pieces: a table that gives its methods their numbers
 * and reply options, and a proxy whose overrides forward to the remote object. A call on a proxy
 * names the interface member to call<>, which ties it to the entry for that member in the table.
 * Interfaces that clients implement run the other way, with the host calling through the proxy.
 * Adding or changing a method therefore means keeping declaration, table entry and proxy override
 * in step. Each table precedes its proxy, because a template specialization must be declared
 * before something instantiates it.
 */
#pragma once

#include "core/base/FUnknown.h"
#include "objects/CmContainer.h"
#include "objects/CmString.h"
#include "remote/interfaces/ProjectObjectData.h"
#include "remote/interfaces/ValueUpdateCollection.h"
#include "remote/stubs/RemoteInterface.h"

#include <cstdint>

// The remote interfaces through which clients drive the host: transport, login, values, arranger,
// commands, project, project objects, devices and change updates, each declared whole with its
// table and proxy. Each group enters its proxies in the stub registry in the order of its enter
// function (HostInterfaces.cpp).

namespace RemoteVUX {

// Names are enough here, since the interfaces below use these types as pointers before their full
// declarations appear.
class IProject;
class IProjectContext;
class IValue2;
class ValueUpdateCollection;

// Edits of a project, offered by clients built with the same interfaces; this node serves it
// nowhere and gives its methods no meaning (its project-object setters take it as an argument).
// The methods are known by index alone; their names here are this program's own.
class IProjectEdit : public FUnknown {
public:
    // The ID is the interface's identity when an FUnknown is asked for it. Both ends have to hold
    // the same four words; changing one of them makes this a different interface to existing
    // clients.
    static constexpr FUID iid { 0x3F322518, 0x90F4462A, 0xB9E9535C, 0x454C265E };
    static constexpr const char* kInterfaceName = "IProjectEdit";

    virtual std::int64_t request(std::int64_t code) = 0;
    // The text is null when the call carried no text object.
    virtual void renameProject(IProject* project, CmString* title) = 0;
    // The context comes first and says in which frame the object is meant. The object is a bare
    // FUnknown, so the signature puts no limit on its kind and the implementer has to ask it for
    // the interface it needs.
    virtual std::int64_t addObject(IProjectContext* context, FUnknown* object) = 0;
    virtual std::int64_t removeObject(IProjectContext* context, FUnknown* object) = 0;
    // Both contexts have the same type, so the compiler can't notice when they are swapped: the
    // source comes first, then the destination, then the object.
    virtual std::int64_t moveObject(IProjectContext* from, IProjectContext* to, FUnknown* object) = 0;
    virtual std::int64_t changeObject(IProjectContext* context, FUnknown* object, std::int64_t value) = 0;
    // An object with one reference for the caller, or null.
    virtual FUnknown* findObject(IProject* project, double start, double end) = 0;
    // Here the project replaces the context as the first argument, as it does in the range calls
    // below. The position is a double and the last value a 64-bit integer, and C++ converts
    // silently between the two if they are passed in the wrong order.
    virtual std::int64_t placeObject(IProject* project, FUnknown* object, double position, std::int64_t value) = 0;
    virtual std::int64_t clearRange(IProject* project, double start, double end) = 0;
    // Start and end are both doubles and the flag comes last, so neither swapped bounds nor a
    // number given for the flag would fail to compile.
    virtual std::int64_t insertRange(IProject* project, double start, double end, bool shift) = 0;

protected:
    // Protected and not virtual, so code that holds an interface pointer can't delete the object
    // through it. Lifetime is governed by the reference count of FUnknown, and an implementing
    // class destroys itself as its own type. The other interfaces here follow the same pattern.
    ~IProjectEdit() = default;
};

// Polled by a client for the values it registered that the host changed since its last poll.
class IRemoteValueUpdateHandler : public FUnknown {
public:
    // A client gets such a handler from IRemoteUpdateHandler::createValueUpdateHandler. It is the
    // polled counterpart of IRemoteValueUpdate: changes are gathered until the client asks,
    // instead of one call going out for each change.
    static constexpr FUID iid { 0x72B3F428, 0xF7E94577, 0x91C076FB, 0x8917047B };
    static constexpr const char* kInterfaceName = "IRemoteValueUpdateHandler";

    // Follows a value adapter of this node under the client's ID; false for anything else.
    virtual bool addValue(IValue2* value, std::int32_t id) = 0;
    // Forgets the first value registered under the ID; false when none is.
    virtual bool removeValue(std::int32_t id) = 0;
    // The values changed since the last poll, with one reference for the caller; null when none.
    virtual ValueUpdateCollection* getUpdates() = 0;

protected:
    ~IRemoteValueUpdateHandler() = default;
};

// Declared ahead because addSlave and removeSlave below take pointers to it, while its full
// declaration follows the device's.
class IArrangerSlave;

// The host arranger's play order and its two values. Integers travel cut to 32 bits; method 2's
// number travels unsigned. Texts are new CmString objects the caller owns.
class IArrangerDevice : public FUnknown {
public:
    // This ID and the one of IArrangerSlave differ only in the last hexadecimal digit, 9 here and
    // 8 there, and the one of ITransportDevice differs from this only in the second word. Compare
    // all four words when matching an ID by eye.
    static constexpr FUID iid { 0x7E64890C, 0xF55C4ECB, 0xB37AD806, 0x65A86C99 };
    static constexpr const char* kInterfaceName = "IArrangerDevice";

    // The count and the details of each entry are separate calls. Reading name and both numbers of
    // 3 entries takes 1 + 3 * 3 = 10 calls, and the play order may change between them, so a
    // client should be ready to read again on kArrangerChanged.
    virtual std::int32_t getEntryCount() = 0;
    virtual CmString* getEntryName(std::int32_t index) = 0;
    // Unsigned, unlike the second number. With all 32 bits set this one reads as 4294967295, where
    // getEntrySecondNumber would give -1.
    virtual std::uint32_t getEntryFirstNumber(std::int32_t index) = 0;
    virtual std::int32_t getEntrySecondNumber(std::int32_t index) = 0;
    // The active and the next entry are given as signed indexes, not as texts; the name belonging
    // to one comes from getEntryName.
    virtual std::int32_t getActiveEntry() = 0;
    virtual std::int32_t getNextEntry() = 0;
    virtual std::int32_t getGridMenu() = 0;
    virtual bool getState() = 0;
    // 0 when set, 1 without the host value.
    virtual std::int32_t setActivate(bool on) = 0;
    virtual std::int32_t selectEntry(std::int32_t index) = 0;
    // 0 when set, 1 without the host value.
    virtual std::int32_t setGridMenu(std::int32_t value) = 0;
    virtual void restart() = 0;
    // The slave is an object of the client, so on the host side this pointer may be a proxy, and
    // notices to it travel back to the client. Pass the same interface to removeSlave to end them.
    virtual void addSlave(IArrangerSlave* slave, double value) = 0;
    virtual void removeSlave(IArrangerSlave* slave) = 0;

protected:
    ~IArrangerDevice() = default;
};

// Implemented by clients: told a change code whenever the arranger or one of its values changes.
class IArrangerSlave : public FUnknown {
public:
    static constexpr FUID iid { 0x7E64890C, 0xF55C4ECB, 0xB37AD806, 0x65A86C98 };
    static constexpr const char* kInterfaceName = "IArrangerSlave";

    // Change codes.
    static constexpr std::int32_t kActivateChanged = 0;
    // The codes are not consecutive: no constant stands for 1. Keep the numbers as they are, since
    // the bare integer is what arrangerChanged receives.
    static constexpr std::int32_t kActiveSectionChanged = 2;
    static constexpr std::int32_t kNextActiveSectionChanged = 3;
    // A code carries no new value. The receiver reads the state back from the device, for instance
    // with getGridMenu after this code.
    static constexpr std::int32_t kGridMenuChanged = 4;
    static constexpr std::int32_t kArrangerChanged = 5;

    // The result is ignored.
    virtual std::int32_t arrangerChanged(std::int32_t code) = 0;

protected:
    ~IArrangerSlave() = default;
};

// The login interface; its ID is also the salt of the password digest.
class IDuvEVI : public FUnknown {
public:
    // Because the ID serves a second purpose as salt, changing it would alter the password digest
    // as well as the interface's identity, and digests made with the former value would no longer
    // match.
    static constexpr FUID iid { 0xE36C7992, 0x6E7440A8, 0x881C0CDD, 0xE9637F9F };
    static constexpr const char* kInterfaceName = "IDuvEVI";
    // Results of login.
    static constexpr std::int64_t kLoginAccepted = 0;
    // Success is 0, so a result must be compared with kLoginAccepted; testing it as a truth value
    // would take an accepted login for a failure. No constant stands for 3.
    static constexpr std::int64_t kLoginRefused = 1;
    static constexpr std::int64_t kLoginNotAText = 2;
    // Named in the method table as an option of login, which keeps a login that got no answer
    // apart from kLoginRefused.
    static constexpr std::int64_t kLoginNotReached = 4;

    // A new text; the caller owns it.
    virtual CmString* getName() = 0;
    // Lets a client find out whether a credential is wanted before it calls login.
    virtual bool isLoginNeeded() = 0;
    virtual std::int64_t login(CmString* credential) = 0;
    // A new text; the caller owns it.
    virtual CmString* getVersion() = 0;

protected:
    ~IDuvEVI() = default;
};

// A host value as clients see it. Texts are new CmString objects the caller owns; booleans travel
// as 0 or 1.
class IValue2 : public FUnknown {
public:
    static constexpr FUID iid { 0xF76320F7, 0x01FF4C45, 0x8839C5FD, 0xAF339176 };
    static constexpr const char* kInterfaceName = "IValue2";

    virtual CmString* getText() = 0;
    // The text setter carries a notify argument, as do setValueNotify, setValueFloat and
    // setNormalized. It is a 64-bit integer and not a bool, so the number given is what travels.
    virtual void setText(CmString* text, std::int64_t notify) = 0;
    virtual std::int64_t getValue() = 0;
    // Has no notify argument. A caller that needs to state one uses setValueNotify, which was
    // given a later index of its own instead of changing this signature.
    virtual void setValue(std::int64_t value) = 0;
    virtual std::int64_t getMin() = 0;
    virtual std::int64_t getMax() = 0;
    // The digit in an unnamed method is its index in the table, 6 here, and likewise for
    // setUnnamed8 and getUnnamed12. Keep the two equal if a method is ever given another place.
    virtual std::int64_t getUnnamed6() = 0;
    virtual std::int64_t getTag() = 0;
    virtual void setUnnamed8(bool state) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() = 0;
    // A single method serves for both ends of an edit: true begins it and false ends it, so a
    // caller has to pair its calls.
    virtual void setEditing(bool begin) = 0;
    virtual bool getUnnamed12() = 0;
    virtual void setValueNotify(std::int64_t value, std::int64_t notify) = 0;
    virtual void setMin(std::int64_t minimum) = 0;
    virtual void setMax(std::int64_t maximum) = 0;
    // From here on the value has a second set of accessors in doubles, with limits and a default
    // of their own, beside the integer set above. getNormalized and setNormalized are a third view
    // of the same value.
    virtual double getValueFloat() = 0;
    virtual void setValueFloat(double value, std::int64_t notify) = 0;
    virtual double getMinFloat() = 0;
    virtual double getMaxFloat() = 0;
    virtual void setMinFloat(double minimum) = 0;
    virtual void setMaxFloat(double maximum) = 0;
    virtual double getNormalized() = 0;
    virtual void setNormalized(double value, std::int64_t notify) = 0;
    // Unlike the plain setters this answers a bool, as does setDefaultFloat, so the caller learns
    // the outcome and has to wait for it.
    virtual bool resetToDefault() = 0;
    virtual bool setDefaultFloat(double value) = 0;
    virtual double getDefaultFloat() = 0;
    // The kind picks which flag is meant, and getter and setter must be given the same one. The
    // getter answers a bool while the setter takes a 64-bit integer for the state.
    virtual bool getStateFlag(std::int64_t kind) = 0;
    virtual void setStateFlag(std::int64_t kind, std::int64_t on) = 0;
    // The client object told of changes (an IRemoteValueUpdate), or null.
    virtual void setUpdateTarget(FUnknown* target) = 0;

protected:
    ~IValue2() = default;
};

// Implemented by clients: told when a value they follow changes or goes.
class IRemoteValueUpdate : public FUnknown {
public:
    static constexpr FUID iid { 0x268BD549, 0x97754294, 0x8DDFFA6A, 0xE235CC62 };
    static constexpr const char* kInterfaceName = "IRemoteValueUpdate";

    // Carries the new state along with the value, so the receiver can redraw without calling back
    // for text or position. The last argument corresponds to IValue2::getUnnamed12. Passing the
    // value itself lets one receiver follow several values and tell them apart.
    virtual void valueChanged(
        FUnknown* value, double normalized, CmString* text, std::int64_t enabled, std::int64_t unnamed12)
        = 0;
    // Hands over nothing but the value's identity. The receiver matches it with what it holds and
    // lets go of it.
    virtual void valueRemoved(FUnknown* value) = 0;

protected:
    ~IRemoteValueUpdate() = default;
};

// Project objects, contexts, iterators and devices refer to each other in circles, so no order of
// full declarations would do without these names.
class IDevice2;
class IProjectContext;
class IProjectIterator;
class IPlaybackObject;
class IPlaybackIterator;

// Any object of a host project: a track, a part, an event, a marker, a folder, a channel. Texts,
// containers, snapshots and interfaces carry one reference for the caller. The setters answer an
// int32 result; a context is an IProjectContext this node handed out.
class IProjectObject : public FUnknown {
public:
    static constexpr FUID iid { 0x7A6F999F, 0xBDBC4BCC, 0xAC403DAB, 0xACE8A171 };
    static constexpr const char* kInterfaceName = "IProjectObject";

    // Tests the object against a kind given as text and answers in one call; getKind returns the
    // object's own kind as a new text, which the caller would have to compare and release.
    virtual bool isOfKind(CmString* kind) = 0;
    virtual std::int32_t getChangeFlags() = 0;
    virtual IProjectObject* getObject(std::int32_t index) = 0;
    virtual CmString* getTitle() = 0;
    // Sets the pattern of the setters below: context first, then the new value, then the edit
    // object. The int32 result comes from the host, so a refused change can be told from an
    // accepted one.
    virtual std::int32_t setTitle(IProjectContext* context, CmString* title, IProjectEdit* edit) = 0;
    virtual bool isSelected() = 0;
    // The one setter of this interface without an IProjectEdit argument. Code that treats the
    // setters alike has to make an exception for it.
    virtual std::int32_t setSelected(IProjectContext* context, bool state) = 0;
    virtual bool isMuted() = 0;
    virtual std::int32_t setMuted(IProjectContext* context, bool state, IProjectEdit* edit) = 0;
    virtual std::int32_t getPriority() = 0;
    virtual std::int32_t setPriority(IProjectContext* context, std::int32_t priority, IProjectEdit* edit) = 0;
    virtual std::int32_t getVertical() = 0;
    virtual std::int32_t setVertical(IProjectContext* context, std::int32_t value, IProjectEdit* edit) = 0;
    // Positions are relative to the context passed in, so a number read in one context can't be
    // handed to a setter together with another. Read, compute and write with the same context.
    virtual double getStartPos(IProjectContext* context) = 0;
    virtual std::int32_t setStartPos(IProjectContext* context, double value, IProjectEdit* edit) = 0;
    virtual double getDuration(IProjectContext* context) = 0;
    virtual std::int32_t setDuration(IProjectContext* context, double value, IProjectEdit* edit) = 0;
    // Start, duration and end are each read and set by calls of their own. How setting one affects
    // the others is up to the host, so read them again after a change instead of computing them
    // locally.
    virtual double getEndPos(IProjectContext* context) = 0;
    virtual std::int32_t setEndPos(IProjectContext* context, double value, IProjectEdit* edit) = 0;
    virtual double getDataOffset(IProjectContext* context) = 0;
    virtual std::int32_t setDataOffset(IProjectContext* context, double value, IProjectEdit* edit) = 0;
    // The children can be reached in three ways: stepwise with this iterator, at once with
    // getChildren, or merely counted with getChildCount. For a long list the container saves a
    // remote call per child.
    virtual IProjectIterator* getChildIterator() = 0;
    virtual IProjectObject* getParent() = 0;
    virtual CmString* getColor(IProjectContext* context) = 0;
    virtual std::int32_t setColor(IProjectContext* context, CmString* colour, IProjectEdit* edit) = 0;
    virtual CmString* getKind() = 0;
    // The children's project objects in a CmArray.
    virtual CmContainer* getChildren() = 0;
    virtual std::int32_t getChildCount() = 0;
    // Brings the object's data back in a single call. Fetching title, start and duration one by
    // one would take three calls, between which the project could change.
    virtual ProjectObjectInfo* getInfo(IProjectContext* context) = 0;

protected:
    ~IProjectObject() = default;
};

// A track of a project.
class ITrack : public FUnknown {
public:
    static constexpr FUID iid { 0x2FC820EB, 0xDC93441B, 0x9851EF4F, 0x3212B068 };
    static constexpr const char* kInterfaceName = "ITrack";

    // Looks up a value by name and hands it out as the same IValue2 that devices give, so a client
    // needs one way of handling values for both.
    virtual IValue2* getValue(CmString* name) = 0;
    virtual std::int32_t getTrackFlags() = 0;
    // Follows the setter pattern of IProjectObject, with context first and edit last, whereas
    // setFlag below takes neither and addresses a flag by name.
    virtual std::int32_t setTrackFlags(IProjectContext* context, std::int32_t value, IProjectEdit* edit) = 0;
    virtual DirtyRange* getDirtyRange() = 0;
    virtual IPlaybackIterator* getPlaybackIterator() = 0;
    virtual std::int32_t setFlag(CmString* name, bool state) = 0;
    // Answers an int32 although setFlag takes a bool, so compare with zero instead of with 1.
    virtual std::int32_t getFlag(CmString* name) = 0;
    // Leads from the track to the device of its channel, whose own values and children are then
    // reached through IDevice2.
    virtual IDevice2* getChannelDevice() = 0;

protected:
    ~ITrack() = default;
};

// A tempo event.
class ITempoObject : public FUnknown {
public:
    static constexpr FUID iid { 0x744BA1A4, 0x81F44B37, 0xB0702929, 0xFB512527 };
    static constexpr const char* kInterfaceName = "ITempoObject";

    // Single precision: a tempo of 120.1 is held as about 120.099998, so compare with a tolerance.
    // ITransportDevice::setTempo takes a double instead.
    virtual float getTempo() = 0;
    virtual void setTempo(IProjectContext* context, float tempo, IProjectEdit* edit) = 0;
    virtual std::int32_t getType() = 0;
    virtual void setType(IProjectContext* context, std::int32_t type, IProjectEdit* edit) = 0;

protected:
    ~ITempoObject() = default;
};

// The tempo track of a project.
class ITempoTrack : public FUnknown {
public:
    static constexpr FUID iid { 0xA79EB43F, 0x710B473B, 0x88D6F52A, 0xD0DE45BC };
    static constexpr const char* kInterfaceName = "ITempoTrack";

    // This and the next three calls name their argument "position", but two of them expect a time
    // and two a beat. Both are doubles, so mixing them up gives a wrong number and no error.
    virtual float getTempoAtTime(double position) = 0;
    virtual float getTempoAtBeat(double position) = 0;
    virtual double timeToBeats(double position) = 0;
    virtual double beatsToTime(double position) = 0;
    // The static tempo and the switch setTempoTrackActive are set by separate calls. Setting the
    // one does not state the other, so a client that wants a fixed tempo has to see to both.
    virtual void setStaticTempo(float tempo) = 0;
    virtual float getStaticTempo() = 0;
    virtual void setTempoTrackActive(bool state) = 0;
    virtual bool isTempoTrackActive() = 0;
    virtual bool hasTempoChanged() = 0;

protected:
    ~ITempoTrack() = default;
};

// A marker.
class IMarkerObject : public FUnknown {
public:
    static constexpr FUID iid { 0x88B40F9D, 0x54B94B1D, 0xBDFAC646, 0x1F3F12E1 };
    static constexpr const char* kInterfaceName = "IMarkerObject";

    // The ID belongs to the marker, whereas the index used by IMarkerTrack::getMarkerPosition is a
    // place in the track's list. The two number ranges must not be mixed.
    virtual std::int32_t getMarkerID() = 0;
    virtual void setMarkerID(IProjectContext* context, std::int32_t id, IProjectEdit* edit) = 0;

protected:
    ~IMarkerObject() = default;
};

// The marker track of a project. The positions come back through the by-reference doubles.
class IMarkerTrack : public FUnknown {
public:
    static constexpr FUID iid { 0xB0B25C64, 0x79AF4A23, 0xB0136441, 0xE4D71DE8 };
    static constexpr const char* kInterfaceName = "IMarkerTrack";

    virtual std::int32_t getMarkerCount() = 0;
    // Answers nothing, so the caller doesn't learn from this call whether a marker came about.
    // Asking for the position by the same ID afterwards shows it.
    virtual void addMarker(double position, std::int32_t id) = 0;
    // Check the bool before using the position: on false there is no marker position to go by. The
    // pointer is the caller's own variable.
    virtual bool getMarkerPosition(std::int32_t index, double* position) = 0;
    virtual bool getMarkerPositionByID(std::int32_t id, double* position) = 0;
    virtual std::int32_t getRangeCount() = 0;
    // Start and end come before the ID here, while getRange takes an index first and hands the two
    // ends back through pointers.
    virtual void addRange(double start, double end, std::int32_t id) = 0;
    virtual bool getRange(std::int32_t index, double* start, double* end) = 0;
    // Takes a span and not a point, and answers with a project object, from which the caller asks
    // for IMarkerObject if it needs the ID.
    virtual IProjectObject* findMarker(double start, double end) = 0;

protected:
    ~IMarkerTrack() = default;
};

// The frame in which the host gives positions and relations of project objects.
class IProjectContext : public FUnknown {
public:
    static constexpr FUID iid { 0x506DDF3C, 0x719D4A51, 0x838C6843, 0x002C2BEC };
    static constexpr const char* kInterfaceName = "IProjectContext";

    // Gives the context for another object starting from this one, so a client can go down the
    // tree while getParentContext leads back up.
    virtual IProjectContext* getContextFor(FUnknown* object) = 0;
    virtual IProjectContext* getParentContext() = 0;
    virtual IProjectObject* getObject() = 0;
    // One conversion covers one level. To lift a position by two levels, convert it here, take
    // getParentContext and convert the result there; fromParentPosition goes the opposite way.
    virtual double toParentPosition(double position) = 0;
    virtual double fromParentPosition(double position) = 0;

protected:
    ~IProjectContext() = default;
};

// Walks the children of one project object.
class IProjectIterator : public FUnknown {
public:
    static constexpr FUID iid { 0xC89D44AF, 0x5B7D4DA6, 0xAA89C5D7, 0x869EA86B };
    static constexpr const char* kInterfaceName = "IProjectIterator";

    // The iterator keeps its place on the side where the object lives, so two users sharing one
    // iterator disturb each other. Start with toFirst and ask isDone before each step.
    virtual IProjectObject* next() = 0;
    virtual bool isDone() = 0;
    virtual void toFirst() = 0;
    virtual void toLast() = 0;
    virtual std::int32_t getCount() = 0;
    // Reads by index, with getCount as the matching count, for callers that don't want to depend
    // on the iterator's current place.
    virtual IProjectObject* getAt(std::int32_t index) = 0;

protected:
    ~IProjectIterator() = default;
};

// Playback objects: clients may hold proxies of them, but no object of this node answers them.
class IPlaybackObject : public FUnknown {
public:
    static constexpr FUID iid { 0x88AB30A8, 0x31784413, 0x8EA2586B, 0xF7AA320B };
    static constexpr const char* kInterfaceName = "IPlaybackObject";

    virtual IProjectObject* getProjectObject() = 0;
    virtual IPlaybackObject* getPlaybackObject(IProjectObject* object) = 0;
    // The object's extent is offered twice, as times and as positions. Take start and end from the
    // same pair when computing a length.
    virtual double getStartTime() = 0;
    virtual double getEndTime() = 0;
    virtual double getStartPosition() = 0;
    virtual double getEndPosition() = 0;
    virtual std::int32_t getState(std::int32_t value) = 0;

protected:
    ~IPlaybackObject() = default;
};

// Steps through playback objects. It is narrower than IProjectIterator: it has no toLast and no
// count, and its getAt takes a position as a double where the other takes an index.
class IPlaybackIterator : public FUnknown {
public:
    static constexpr FUID iid { 0x4357880D, 0xE7EE45F6, 0x94789378, 0x511F92BC };
    static constexpr const char* kInterfaceName = "IPlaybackIterator";

    virtual IPlaybackObject* next() = 0;
    virtual bool isDone() = 0;
    virtual void reset() = 0;
    virtual IPlaybackObject* getAt(double position) = 0;

protected:
    ~IPlaybackIterator() = default;
};

// Repeated so that the notification interface can name it ahead of its full declaration; declaring
// a class again is harmless.
class IProject;

// Implemented by clients: told when projects come, go, or become active.
class IProjectNotification : public FUnknown {
public:
    static constexpr FUID iid { 0x98F69AC5, 0x578D4A22, 0xB8E02781, 0xC06CFF25 };
    static constexpr const char* kInterfaceName = "IProjectNotification";

    // A change of the active project concerns two projects, the one that goes inactive and the one
    // that becomes active, and each of the two calls carries its own.
    virtual void projectActivated(IProject* project) = 0;
    virtual void projectDeactivated(IProject* project) = 0;
    // These two wait until the client handled them.
    virtual void projectAdded(IProject* project) = 0;
    // When this returns the client has dealt with the removal, so the host may go on. A client
    // that takes long here holds the host up, and one that calls back into the host has to reckon
    // with a caller that is still waiting.
    virtual void projectRemoved(IProject* project) = 0;

protected:
    ~IProjectNotification() = default;
};

// The host's open projects. Interface results carry one reference for the caller.
class IProjectInformation : public FUnknown {
public:
    static constexpr FUID iid { 0x3D7C2813, 0x8ABF4AAE, 0xA23A11BF, 0x37214C36 };
    static constexpr const char* kInterfaceName = "IProjectInformation";

    // Count and index are 64 bits wide here, unlike the int32 counts of the other lists, so don't
    // narrow them in shared helper code.
    virtual std::int64_t getProjectCount() = 0;
    virtual IProject* getProject(std::int64_t index) = 0;
    virtual IProject* getActiveProject() = 0;
    // Register the same interface that will later be passed to removeNotification; there is no
    // token or number by which to remove it.
    virtual void addNotification(IProjectNotification* notification) = 0;
    virtual void removeNotification(IProjectNotification* notification) = 0;

protected:
    ~IProjectInformation() = default;
};

// One project. Interface results carry one reference for the caller.
class IProject : public FUnknown {
public:
    static constexpr FUID iid { 0x5354D6AC, 0xC0D44532, 0xB1BDA33E, 0x229B9F3D };
    static constexpr const char* kInterfaceName = "IProject";

    virtual double readDouble() = 0;
    virtual void writeDouble(double value) = 0;
    virtual void trigger() = 0;
    virtual void sendText(CmString* text) = 0;
    // Returns a double in spite of its name, so its C++ type is the same as that of readDouble.
    virtual double readFloat() = 0;
    virtual std::int64_t readInteger() = 0;
    // One source of the contexts that the getters and setters of IProjectObject ask for. A client
    // typically fetches the object, then its context here, and then reads positions with the two
    // together.
    virtual IProjectContext* getContext(FUnknown* object) = 0;
    // Tempo track and marker track are reached from the project directly, without walking its
    // objects.
    virtual ITempoTrack* getTempoTrack() = 0;
    virtual IMarkerTrack* getMarkerTrack() = 0;
    virtual double convert(double value) = 0;

protected:
    ~IProject() = default;
};

// The host's command list: categories, their commands and titles, search and execution.
class IActionManager : public FUnknown {
public:
    static constexpr FUID iid { 0x762F3F61, 0x11D14115, 0x92F97AC6, 0xF239460F };
    static constexpr const char* kInterfaceName = "IActionManager";

    // Category and action are both texts, so their order matters and the compiler can't check it.
    // Nothing comes back, so the caller doesn't learn whether the command ran.
    virtual void executeAction(CmString* category, CmString* action) = 0;
    // New containers and texts; the caller owns them.
    virtual CmContainer* getTitles(CmString* category, CmString* action) = 0;
    virtual CmString* getCategoryTitle(CmString* category) = 0;
    // Where browsing begins: take a category from this container, pass it to getActions, and pass
    // both category and action to getTitles for the texts to show.
    virtual CmContainer* getCategories() = 0;
    virtual CmContainer* getActions(CmString* category) = 0;
    // The second argument has to stay in the signature even though its name says it is unused,
    // because it is part of the argument list that is sent with the call.
    virtual CmContainer* findActions(CmString* search, std::int64_t unused) = 0;

protected:
    ~IActionManager() = default;
};

// The host's devices.
class IDeviceList : public FUnknown {
public:
    static constexpr FUID iid { 0x7F60CB8A, 0xB7784BB5, 0x9465FBB7, 0xF9CCC827 };
    static constexpr const char* kInterfaceName = "IDeviceList";

    // Gives the count that goes with the index of getDevice. A device may come or go between the
    // two calls, so be ready for a null from getDevice.
    virtual std::int32_t getDeviceCount() = 0;
    // Devices with one reference for the caller; null for none.
    virtual IDevice2* getDevice(std::int32_t index) = 0;
    virtual std::int32_t getNumberFor(CmString* name) = 0;
    // Takes a name and an index together, while getDevice goes by index alone; the two indexes
    // need not mean the same place.
    virtual IDevice2* getDeviceFor(CmString* name, std::int32_t index) = 0;

protected:
    ~IDeviceList() = default;
};

// One host device, its values, children and meters. Texts, containers and interfaces carry one
// reference for the caller.
class IDevice2 : public FUnknown {
public:
    static constexpr FUID iid { 0x6A55D22C, 0xAF994846, 0xA5055148, 0x28B17F11 };
    static constexpr const char* kInterfaceName = "IDevice2";

    virtual CmString* getName() = 0;
    virtual CmString* getTitle() = 0;
    virtual std::int32_t getNumber() = 0;
    // Takes an index where getNumber takes none, and getTextAt below does the same for texts.
    virtual std::int32_t getNumberAt(std::int32_t index) = 0;
    virtual CmString* getTextAt(std::int32_t index) = 0;
    // Values can be had by name or, with getValueAt, by index. Each result is an interface with a
    // reference that the caller has to release, even if it was fetched just to look at.
    virtual IValue2* getValue(CmString* name) = 0;
    virtual IValue2* getValueAt(std::int32_t index) = 0;
    virtual std::int32_t getChildCount() = 0;
    virtual IDevice2* getChild(std::int32_t index) = 0;
    virtual CmString* getPath() = 0;
    // Both arguments are int32, so the order of the pair is the caller's responsibility.
    virtual CmString* getTextAtPair(std::int32_t first, std::int32_t second) = 0;
    virtual CmContainer* getChildren() = 0;
    // Looks for a child by name and saves fetching the children one after the other with getChild,
    // where each would arrive with a reference to release.
    virtual IDevice2* findChild(CmString* name) = 0;
    virtual CmContainer* getMeters() = 0;

protected:
    ~IDevice2() = default;
};

// Named ahead because the update handler takes dependents as arguments; its full declaration
// follows below.
class IRemoteDependent;

// Lets a client follow host objects: its dependent hears their change messages.
class IRemoteUpdateHandler : public FUnknown {
public:
    static constexpr FUID iid { 0xDFEE97F4, 0x9593484B, 0x98199B32, 0x37848B55 };
    static constexpr const char* kInterfaceName = "IRemoteUpdateHandler";

    // A registration is the pair of object and dependent, so the same dependent may follow several
    // objects and must be removed from each with both arguments given again.
    virtual void addDependent(FUnknown* object, IRemoteDependent* dependent) = 0;
    virtual void removeDependent(FUnknown* object, IRemoteDependent* dependent) = 0;
    // A new handler with one reference for the caller.
    virtual IRemoteValueUpdateHandler* createValueUpdateHandler() = 0;

protected:
    ~IRemoteUpdateHandler() = default;
};

// Implemented by clients: told of a followed object's change messages.
class IRemoteDependent : public FUnknown {
public:
    static constexpr FUID iid { 0x29334A76, 0xD75C4637, 0x95E6AA78, 0xA1229C33 };
    static constexpr const char* kInterfaceName = "IRemoteDependent";

    // The object comes with the message so that a dependent of several objects knows which one
    // changed. The message is a bare number.
    virtual void update(FUnknown* object, std::int32_t message) = 0;

protected:
    ~IRemoteDependent() = default;
};

} // namespace RemoteVUX

// Tables specialize a template of namespace Remote and so stand outside RemoteVUX. The number
// beside each method is its address for the other side and must not be renumbered. The entry of
// login has options of its own: it wants a reply, and it names kLoginNotReached, 4, so that a call
// without an answer isn't read as 0, which means accepted.
template <> struct Remote::InterfaceTable<RemoteVUX::IDuvEVI> {
    using I = RemoteVUX::IDuvEVI;
    using Methods = MethodList<RemoteMethod<&I::getName, 0>, RemoteMethod<&I::isLoginNeeded, 1>,
        RemoteMethod<&I::login, 2, MethodOptions { Reply::Wanted, I::kLoginNotReached, false }>,
        RemoteMethod<&I::getVersion, 3>>;
};

// Methods that return nothing are one-way, so a slider moved quickly doesn't wait for the host at
// each step. The price is that a failed set isn't noticed by the caller. resetToDefault and
// setDefaultFloat return a bool and hence keep their reply.
template <> struct Remote::InterfaceTable<RemoteVUX::IValue2> {
    using I = RemoteVUX::IValue2;
    using Methods = MethodList<RemoteMethod<&I::getText, 0>, RemoteMethod<&I::setText, 1, kOneWay>,
        RemoteMethod<&I::getValue, 2>, RemoteMethod<&I::setValue, 3, kOneWay>, RemoteMethod<&I::getMin, 4>,
        RemoteMethod<&I::getMax, 5>, RemoteMethod<&I::getUnnamed6, 6>, RemoteMethod<&I::getTag, 7>,
        RemoteMethod<&I::setUnnamed8, 8, kOneWay>, RemoteMethod<&I::setEnabled, 9, kOneWay>,
        RemoteMethod<&I::isEnabled, 10>, RemoteMethod<&I::setEditing, 11, kOneWay>, RemoteMethod<&I::getUnnamed12, 12>,
        RemoteMethod<&I::setValueNotify, 13, kOneWay>, RemoteMethod<&I::setMin, 14, kOneWay>,
        RemoteMethod<&I::setMax, 15, kOneWay>, RemoteMethod<&I::getValueFloat, 16>,
        RemoteMethod<&I::setValueFloat, 17, kOneWay>, RemoteMethod<&I::getMinFloat, 18>,
        RemoteMethod<&I::getMaxFloat, 19>, RemoteMethod<&I::setMinFloat, 20, kOneWay>,
        RemoteMethod<&I::setMaxFloat, 21, kOneWay>, RemoteMethod<&I::getNormalized, 22>,
        RemoteMethod<&I::setNormalized, 23, kOneWay>, RemoteMethod<&I::resetToDefault, 24>,
        RemoteMethod<&I::setDefaultFloat, 25>, RemoteMethod<&I::getDefaultFloat, 26>,
        RemoteMethod<&I::getStateFlag, 27>, RemoteMethod<&I::setStateFlag, 28, kOneWay>,
        RemoteMethod<&I::setUpdateTarget, 29, kOneWay>>;
};

// Both notices are one-way, so a slow client doesn't hold up the host when values change.
template <> struct Remote::InterfaceTable<RemoteVUX::IRemoteValueUpdate> {
    using I = RemoteVUX::IRemoteValueUpdate;
    using Methods = MethodList<RemoteMethod<&I::valueChanged, 0, kOneWay>, RemoteMethod<&I::valueRemoved, 1, kOneWay>>;
};

// The three setters with an int32 result wait for it, while restart and the two slave calls are
// one-way. After addSlave returns, the host may not have registered the slave yet.
template <> struct Remote::InterfaceTable<RemoteVUX::IArrangerDevice> {
    using I = RemoteVUX::IArrangerDevice;
    using Methods = MethodList<RemoteMethod<&I::getEntryCount, 0>, RemoteMethod<&I::getEntryName, 1>,
        RemoteMethod<&I::getEntryFirstNumber, 2>, RemoteMethod<&I::getEntrySecondNumber, 3>,
        RemoteMethod<&I::getActiveEntry, 4>, RemoteMethod<&I::getNextEntry, 5>, RemoteMethod<&I::getGridMenu, 6>,
        RemoteMethod<&I::getState, 7>, RemoteMethod<&I::setActivate, 8>, RemoteMethod<&I::selectEntry, 9>,
        RemoteMethod<&I::setGridMenu, 10>, RemoteMethod<&I::restart, 11, kOneWay>,
        RemoteMethod<&I::addSlave, 12, kOneWay>, RemoteMethod<&I::removeSlave, 13, kOneWay>>;
};

// Not marked one-way, so the notifier waits for the client's answer even though it ignores the
// result.
template <> struct Remote::InterfaceTable<RemoteVUX::IArrangerSlave> {
    using I = RemoteVUX::IArrangerSlave;
    using Methods = MethodList<RemoteMethod<&I::arrangerChanged, 0>>;
};

// Running a command is one-way, which keeps the client free while the host works or shows a
// dialog. The queries return texts or containers and have to wait for them.
template <> struct Remote::InterfaceTable<RemoteVUX::IActionManager> {
    using I = RemoteVUX::IActionManager;
    using Methods = MethodList<RemoteMethod<&I::executeAction, 0, kOneWay>, RemoteMethod<&I::getTitles, 1>,
        RemoteMethod<&I::getCategoryTitle, 2>, RemoteMethod<&I::getCategories, 3>, RemoteMethod<&I::getActions, 4>,
        RemoteMethod<&I::findActions, 5>>;
};

// Each entry here returns a result, so none of them can be one-way.
template <> struct Remote::InterfaceTable<RemoteVUX::IDeviceList> {
    using I = RemoteVUX::IDeviceList;
    using Methods = MethodList<RemoteMethod<&I::getDeviceCount, 0>, RemoteMethod<&I::getDevice, 1>,
        RemoteMethod<&I::getNumberFor, 2>, RemoteMethod<&I::getDeviceFor, 3>>;
};

// Pure queries, each with a reply. A client that shows many devices pays for one exchange per
// item, which is a reason to keep names and titles at its own end.
template <> struct Remote::InterfaceTable<RemoteVUX::IDevice2> {
    using I = RemoteVUX::IDevice2;
    using Methods = MethodList<RemoteMethod<&I::getName, 0>, RemoteMethod<&I::getTitle, 1>,
        RemoteMethod<&I::getNumber, 2>, RemoteMethod<&I::getNumberAt, 3>, RemoteMethod<&I::getTextAt, 4>,
        RemoteMethod<&I::getValue, 5>, RemoteMethod<&I::getValueAt, 6>, RemoteMethod<&I::getChildCount, 7>,
        RemoteMethod<&I::getChild, 8>, RemoteMethod<&I::getPath, 9>, RemoteMethod<&I::getTextAtPair, 10>,
        RemoteMethod<&I::getChildren, 11>, RemoteMethod<&I::findChild, 12>, RemoteMethod<&I::getMeters, 13>>;
};

// Adding and removing dependents is one-way, so a change message may still arrive at a dependent
// shortly after removeDependent has returned. Creating a handler has to wait, since the new object
// is the result.
template <> struct Remote::InterfaceTable<RemoteVUX::IRemoteUpdateHandler> {
    using I = RemoteVUX::IRemoteUpdateHandler;
    using Methods = MethodList<RemoteMethod<&I::addDependent, 0, kOneWay>,
        RemoteMethod<&I::removeDependent, 1, kOneWay>, RemoteMethod<&I::createValueUpdateHandler, 2>>;
};

// One-way, so the host doesn't wait for each dependent when an object changes often.
template <> struct Remote::InterfaceTable<RemoteVUX::IRemoteDependent> {
    using I = RemoteVUX::IRemoteDependent;
    using Methods = MethodList<RemoteMethod<&I::update, 0, kOneWay>>;
};

// All three wait: the two bools tell whether a registration took effect, and getUpdates brings the
// collected changes back as its result.
template <> struct Remote::InterfaceTable<RemoteVUX::IRemoteValueUpdateHandler> {
    using I = RemoteVUX::IRemoteValueUpdateHandler;
    using Methods
        = MethodList<RemoteMethod<&I::addValue, 0>, RemoteMethod<&I::removeValue, 1>, RemoteMethod<&I::getUpdates, 2>>;
};

// renameProject is the one-way entry, being the method without a result. The others return a
// number or an object and wait for it.
template <> struct Remote::InterfaceTable<RemoteVUX::IProjectEdit> {
    using I = RemoteVUX::IProjectEdit;
    using Methods = MethodList<RemoteMethod<&I::request, 0>, RemoteMethod<&I::renameProject, 1, kOneWay>,
        RemoteMethod<&I::addObject, 2>, RemoteMethod<&I::removeObject, 3>, RemoteMethod<&I::moveObject, 4>,
        RemoteMethod<&I::changeObject, 5>, RemoteMethod<&I::findObject, 6>, RemoteMethod<&I::placeObject, 7>,
        RemoteMethod<&I::clearRange, 8>, RemoteMethod<&I::insertRange, 9>>;
};

// The options differ within one interface: activation notices are sent without waiting, while
// added and removed lack kOneWay and hence block the caller until the client is through.
template <> struct Remote::InterfaceTable<RemoteVUX::IProjectNotification> {
    using I = RemoteVUX::IProjectNotification;
    using Methods
        = MethodList<RemoteMethod<&I::projectActivated, 0, kOneWay>, RemoteMethod<&I::projectDeactivated, 1, kOneWay>,
            RemoteMethod<&I::projectAdded, 2>, RemoteMethod<&I::projectRemoved, 3>>;
};

// Registering a notification is one-way, so a project opened right after the call may or may not
// be announced. Reading the project list after registering closes that gap.
template <> struct Remote::InterfaceTable<RemoteVUX::IProjectInformation> {
    using I = RemoteVUX::IProjectInformation;
    using Methods = MethodList<RemoteMethod<&I::getProjectCount, 0>, RemoteMethod<&I::getProject, 1>,
        RemoteMethod<&I::getActiveProject, 2>, RemoteMethod<&I::addNotification, 3, kOneWay>,
        RemoteMethod<&I::removeNotification, 4, kOneWay>>;
};

// The methods without a result, indexes 1 to 3, are one-way; the rest return a value or an
// interface.
template <> struct Remote::InterfaceTable<RemoteVUX::IProject> {
    using I = RemoteVUX::IProject;
    using Methods = MethodList<RemoteMethod<&I::readDouble, 0>, RemoteMethod<&I::writeDouble, 1, kOneWay>,
        RemoteMethod<&I::trigger, 2, kOneWay>, RemoteMethod<&I::sendText, 3, kOneWay>, RemoteMethod<&I::readFloat, 4>,
        RemoteMethod<&I::readInteger, 5>, RemoteMethod<&I::getContext, 6>, RemoteMethod<&I::getTempoTrack, 7>,
        RemoteMethod<&I::getMarkerTrack, 8>, RemoteMethod<&I::convert, 9>>;
};

// No entry is one-way, because the setters answer a result as well. Index 0 is isOfKind and 28 is
// getInfo, and new methods belong after that so that the existing numbers keep their meaning.
template <> struct Remote::InterfaceTable<RemoteVUX::IProjectObject> {
    using I = RemoteVUX::IProjectObject;
    using Methods = MethodList<RemoteMethod<&I::isOfKind, 0>, RemoteMethod<&I::getChangeFlags, 1>,
        RemoteMethod<&I::getObject, 2>, RemoteMethod<&I::getTitle, 3>, RemoteMethod<&I::setTitle, 4>,
        RemoteMethod<&I::isSelected, 5>, RemoteMethod<&I::setSelected, 6>, RemoteMethod<&I::isMuted, 7>,
        RemoteMethod<&I::setMuted, 8>, RemoteMethod<&I::getPriority, 9>, RemoteMethod<&I::setPriority, 10>,
        RemoteMethod<&I::getVertical, 11>, RemoteMethod<&I::setVertical, 12>, RemoteMethod<&I::getStartPos, 13>,
        RemoteMethod<&I::setStartPos, 14>, RemoteMethod<&I::getDuration, 15>, RemoteMethod<&I::setDuration, 16>,
        RemoteMethod<&I::getEndPos, 17>, RemoteMethod<&I::setEndPos, 18>, RemoteMethod<&I::getDataOffset, 19>,
        RemoteMethod<&I::setDataOffset, 20>, RemoteMethod<&I::getChildIterator, 21>, RemoteMethod<&I::getParent, 22>,
        RemoteMethod<&I::getColor, 23>, RemoteMethod<&I::setColor, 24>, RemoteMethod<&I::getKind, 25>,
        RemoteMethod<&I::getChildren, 26>, RemoteMethod<&I::getChildCount, 27>, RemoteMethod<&I::getInfo, 28>>;
};

// The setters return an int32 and so wait, in contrast to those of ITempoObject.
template <> struct Remote::InterfaceTable<RemoteVUX::ITrack> {
    using I = RemoteVUX::ITrack;
    using Methods = MethodList<RemoteMethod<&I::getValue, 0>, RemoteMethod<&I::getTrackFlags, 1>,
        RemoteMethod<&I::setTrackFlags, 2>, RemoteMethod<&I::getDirtyRange, 3>,
        RemoteMethod<&I::getPlaybackIterator, 4>, RemoteMethod<&I::setFlag, 5>, RemoteMethod<&I::getFlag, 6>,
        RemoteMethod<&I::getChannelDevice, 7>>;
};

// The setters return nothing and are one-way, so a tempo edit that the host refuses goes unnoticed
// until getTempo is asked again.
template <> struct Remote::InterfaceTable<RemoteVUX::ITempoObject> {
    using I = RemoteVUX::ITempoObject;
    using Methods = MethodList<RemoteMethod<&I::getTempo, 0>, RemoteMethod<&I::setTempo, 1, kOneWay>,
        RemoteMethod<&I::getType, 2>, RemoteMethod<&I::setType, 3, kOneWay>>;
};

// The two setters are one-way and the conversions wait. Converting a long list of positions costs
// one exchange for each.
template <> struct Remote::InterfaceTable<RemoteVUX::ITempoTrack> {
    using I = RemoteVUX::ITempoTrack;
    using Methods = MethodList<RemoteMethod<&I::getTempoAtTime, 0>, RemoteMethod<&I::getTempoAtBeat, 1>,
        RemoteMethod<&I::timeToBeats, 2>, RemoteMethod<&I::beatsToTime, 3>,
        RemoteMethod<&I::setStaticTempo, 4, kOneWay>, RemoteMethod<&I::getStaticTempo, 5>,
        RemoteMethod<&I::setTempoTrackActive, 6, kOneWay>, RemoteMethod<&I::isTempoTrackActive, 7>,
        RemoteMethod<&I::hasTempoChanged, 8>>;
};

// As with tempo events, setting is one-way and the new ID has to be read back to be sure of it.
template <> struct Remote::InterfaceTable<RemoteVUX::IMarkerObject> {
    using I = RemoteVUX::IMarkerObject;
    using Methods = MethodList<RemoteMethod<&I::getMarkerID, 0>, RemoteMethod<&I::setMarkerID, 1, kOneWay>>;
};

// The position getters and getRange have to wait for their reply for more than the bool: the
// doubles behind their pointers are filled from it as well.
template <> struct Remote::InterfaceTable<RemoteVUX::IMarkerTrack> {
    using I = RemoteVUX::IMarkerTrack;
    using Methods = MethodList<RemoteMethod<&I::getMarkerCount, 0>, RemoteMethod<&I::addMarker, 1, kOneWay>,
        RemoteMethod<&I::getMarkerPosition, 2>, RemoteMethod<&I::getMarkerPositionByID, 3>,
        RemoteMethod<&I::getRangeCount, 4>, RemoteMethod<&I::addRange, 5, kOneWay>, RemoteMethod<&I::getRange, 6>,
        RemoteMethod<&I::findMarker, 7>>;
};

// Conversions are remote calls too, so lifting one position by three levels takes three
// conversions plus the calls that fetch the parent contexts.
template <> struct Remote::InterfaceTable<RemoteVUX::IProjectContext> {
    using I = RemoteVUX::IProjectContext;
    using Methods = MethodList<RemoteMethod<&I::getContextFor, 0>, RemoteMethod<&I::getParentContext, 1>,
        RemoteMethod<&I::getObject, 2>, RemoteMethod<&I::toParentPosition, 3>, RemoteMethod<&I::fromParentPosition, 4>>;
};

// toFirst and toLast are one-way because they return nothing, while next both moves the iterator
// and brings an object back, and therefore waits.
template <> struct Remote::InterfaceTable<RemoteVUX::IProjectIterator> {
    using I = RemoteVUX::IProjectIterator;
    using Methods
        = MethodList<RemoteMethod<&I::next, 0>, RemoteMethod<&I::isDone, 1>, RemoteMethod<&I::toFirst, 2, kOneWay>,
            RemoteMethod<&I::toLast, 3, kOneWay>, RemoteMethod<&I::getCount, 4>, RemoteMethod<&I::getAt, 5>>;
};

// Kept complete although this node has no object that answers it, so that a proxy can still be
// built for one from elsewhere.
template <> struct Remote::InterfaceTable<RemoteVUX::IPlaybackObject> {
    using I = RemoteVUX::IPlaybackObject;
    using Methods = MethodList<RemoteMethod<&I::getProjectObject, 0>, RemoteMethod<&I::getPlaybackObject, 1>,
        RemoteMethod<&I::getStartTime, 2>, RemoteMethod<&I::getEndTime, 3>, RemoteMethod<&I::getStartPosition, 4>,
        RemoteMethod<&I::getEndPosition, 5>, RemoteMethod<&I::getState, 6>>;
};

// reset is the counterpart of IProjectIterator::toFirst and one-way like it.
template <> struct Remote::InterfaceTable<RemoteVUX::IPlaybackIterator> {
    using I = RemoteVUX::IPlaybackIterator;
    using Methods = MethodList<RemoteMethod<&I::next, 0>, RemoteMethod<&I::isDone, 1>,
        RemoteMethod<&I::reset, 2, kOneWay>, RemoteMethod<&I::getAt, 3>>;
};

namespace RemoteVUX {

// Stands in for a remote project object. Each override passes its own interface member as template
// argument, so number, options and result type follow from the table and the declaration and need
// no repeating here. Take care when copying a line: a wrong member with the same signature
// compiles and calls another method.
class IProjectObjectStub : public Remote::InterfaceStubOf<IProjectObject> {
public:
    bool isOfKind(CmString* kind) override { return call<&IProjectObject::isOfKind>(kind); }
    std::int32_t getChangeFlags() override { return call<&IProjectObject::getChangeFlags>(); }
    IProjectObject* getObject(std::int32_t index) override { return call<&IProjectObject::getObject>(index); }
    CmString* getTitle() override { return call<&IProjectObject::getTitle>(); }
    std::int32_t setTitle(IProjectContext* context, CmString* title, IProjectEdit* edit) override
    {
        // The arguments are passed on in the order of the declaration, which is the order the
        // other side unpacks them in.
        return call<&IProjectObject::setTitle>(context, title, edit);
    }
    bool isSelected() override { return call<&IProjectObject::isSelected>(); }
    std::int32_t setSelected(IProjectContext* context, bool state) override
    {
        // Two arguments, in keeping with the declaration, which has no edit object for the
        // selection.
        return call<&IProjectObject::setSelected>(context, state);
    }
    bool isMuted() override { return call<&IProjectObject::isMuted>(); }
    std::int32_t setMuted(IProjectContext* context, bool state, IProjectEdit* edit) override
    {
        return call<&IProjectObject::setMuted>(context, state, edit);
    }
    std::int32_t getPriority() override { return call<&IProjectObject::getPriority>(); }
    std::int32_t setPriority(IProjectContext* context, std::int32_t priority, IProjectEdit* edit) override
    {
        return call<&IProjectObject::setPriority>(context, priority, edit);
    }
    std::int32_t getVertical() override { return call<&IProjectObject::getVertical>(); }
    std::int32_t setVertical(IProjectContext* context, std::int32_t value, IProjectEdit* edit) override
    {
        return call<&IProjectObject::setVertical>(context, value, edit);
    }
    double getStartPos(IProjectContext* context) override { return call<&IProjectObject::getStartPos>(context); }
    std::int32_t setStartPos(IProjectContext* context, double value, IProjectEdit* edit) override
    {
        return call<&IProjectObject::setStartPos>(context, value, edit);
    }
    double getDuration(IProjectContext* context) override { return call<&IProjectObject::getDuration>(context); }
    std::int32_t setDuration(IProjectContext* context, double value, IProjectEdit* edit) override
    {
        return call<&IProjectObject::setDuration>(context, value, edit);
    }
    double getEndPos(IProjectContext* context) override { return call<&IProjectObject::getEndPos>(context); }
    std::int32_t setEndPos(IProjectContext* context, double value, IProjectEdit* edit) override
    {
        return call<&IProjectObject::setEndPos>(context, value, edit);
    }
    double getDataOffset(IProjectContext* context) override { return call<&IProjectObject::getDataOffset>(context); }
    std::int32_t setDataOffset(IProjectContext* context, double value, IProjectEdit* edit) override
    {
        return call<&IProjectObject::setDataOffset>(context, value, edit);
    }
    IProjectIterator* getChildIterator() override { return call<&IProjectObject::getChildIterator>(); }
    IProjectObject* getParent() override { return call<&IProjectObject::getParent>(); }
    CmString* getColor(IProjectContext* context) override { return call<&IProjectObject::getColor>(context); }
    std::int32_t setColor(IProjectContext* context, CmString* colour, IProjectEdit* edit) override
    {
        return call<&IProjectObject::setColor>(context, colour, edit);
    }
    CmString* getKind() override { return call<&IProjectObject::getKind>(); }
    CmContainer* getChildren() override { return call<&IProjectObject::getChildren>(); }
    std::int32_t getChildCount() override { return call<&IProjectObject::getChildCount>(); }
    // Returns a pointer to an object made for this call, so the caller holds a reference of its
    // own and isn't looking at the remote object's live data.
    ProjectObjectInfo* getInfo(IProjectContext* context) override { return call<&IProjectObject::getInfo>(context); }
};

// Forwards a track's methods. Interfaces that come back, such as the channel's device, may be
// proxies themselves, so using them means further remote calls.
class ITrackStub : public Remote::InterfaceStubOf<ITrack> {
public:
    IValue2* getValue(CmString* name) override { return call<&ITrack::getValue>(name); }
    std::int32_t getTrackFlags() override { return call<&ITrack::getTrackFlags>(); }
    std::int32_t setTrackFlags(IProjectContext* context, std::int32_t value, IProjectEdit* edit) override
    {
        return call<&ITrack::setTrackFlags>(context, value, edit);
    }
    DirtyRange* getDirtyRange() override { return call<&ITrack::getDirtyRange>(); }
    IPlaybackIterator* getPlaybackIterator() override { return call<&ITrack::getPlaybackIterator>(); }
    std::int32_t setFlag(CmString* name, bool state) override { return call<&ITrack::setFlag>(name, state); }
    std::int32_t getFlag(CmString* name) override { return call<&ITrack::getFlag>(name); }
    IDevice2* getChannelDevice() override { return call<&ITrack::getChannelDevice>(); }
};

// The setters here drop nothing: the members called return void, so there is no result to pass on.
class ITempoObjectStub : public Remote::InterfaceStubOf<ITempoObject> {
public:
    float getTempo() override { return call<&ITempoObject::getTempo>(); }
    void setTempo(IProjectContext* context, float tempo, IProjectEdit* edit) override
    {
        call<&ITempoObject::setTempo>(context, tempo, edit);
    }
    std::int32_t getType() override { return call<&ITempoObject::getType>(); }
    void setType(IProjectContext* context, std::int32_t type, IProjectEdit* edit) override
    {
        call<&ITempoObject::setType>(context, type, edit);
    }
};

// Holds no tempo data itself, so each conversion asks the host and reflects the tempo track as it
// is at that moment.
class ITempoTrackStub : public Remote::InterfaceStubOf<ITempoTrack> {
public:
    float getTempoAtTime(double position) override { return call<&ITempoTrack::getTempoAtTime>(position); }
    float getTempoAtBeat(double position) override { return call<&ITempoTrack::getTempoAtBeat>(position); }
    double timeToBeats(double position) override { return call<&ITempoTrack::timeToBeats>(position); }
    double beatsToTime(double position) override { return call<&ITempoTrack::beatsToTime>(position); }
    void setStaticTempo(float tempo) override { call<&ITempoTrack::setStaticTempo>(tempo); }
    float getStaticTempo() override { return call<&ITempoTrack::getStaticTempo>(); }
    void setTempoTrackActive(bool state) override { call<&ITempoTrack::setTempoTrackActive>(state); }
    bool isTempoTrackActive() override { return call<&ITempoTrack::isTempoTrackActive>(); }
    bool hasTempoChanged() override { return call<&ITempoTrack::hasTempoChanged>(); }
};

// Keeps no copy of the ID, so getMarkerID called after setMarkerID asks the host again.
class IMarkerObjectStub : public Remote::InterfaceStubOf<IMarkerObject> {
public:
    std::int32_t getMarkerID() override { return call<&IMarkerObject::getMarkerID>(); }
    void setMarkerID(IProjectContext* context, std::int32_t id, IProjectEdit* edit) override
    {
        call<&IMarkerObject::setMarkerID>(context, id, edit);
    }
};

// Passes markers and ranges on without checking index or ID; deciding what is out of range is left
// to the host.
class IMarkerTrackStub : public Remote::InterfaceStubOf<IMarkerTrack> {
public:
    std::int32_t getMarkerCount() override { return call<&IMarkerTrack::getMarkerCount>(); }
    void addMarker(double position, std::int32_t id) override { call<&IMarkerTrack::addMarker>(position, id); }
    bool getMarkerPosition(std::int32_t index, double* position) override
    {
        // The pointer goes into the call so that the position from the reply can be stored through
        // it. It must stay valid until the call returns.
        return call<&IMarkerTrack::getMarkerPosition>(index, position);
    }
    bool getMarkerPositionByID(std::int32_t id, double* position) override
    {
        return call<&IMarkerTrack::getMarkerPositionByID>(id, position);
    }
    std::int32_t getRangeCount() override { return call<&IMarkerTrack::getRangeCount>(); }
    void addRange(double start, double end, std::int32_t id) override { call<&IMarkerTrack::addRange>(start, end, id); }
    bool getRange(std::int32_t index, double* start, double* end) override
    {
        // Both ends come back through pointers, start first, so swapped arguments would silently
        // exchange them.
        return call<&IMarkerTrack::getRange>(index, start, end);
    }
    IProjectObject* findMarker(double start, double end) override
    {
        return call<&IMarkerTrack::findMarker>(start, end);
    }
};

// A context passed to a project object's methods has to be one from the host, and this proxy is
// the form in which a client holds it.
class IProjectContextStub : public Remote::InterfaceStubOf<IProjectContext> {
public:
    IProjectContext* getContextFor(FUnknown* object) override { return call<&IProjectContext::getContextFor>(object); }
    IProjectContext* getParentContext() override { return call<&IProjectContext::getParentContext>(); }
    IProjectObject* getObject() override { return call<&IProjectContext::getObject>(); }
    double toParentPosition(double position) override { return call<&IProjectContext::toParentPosition>(position); }
    double fromParentPosition(double position) override { return call<&IProjectContext::fromParentPosition>(position); }
};

// The place in the list is not kept here but in the object behind the proxy, so copying the
// pointer doesn't give a second, independent iterator.
class IProjectIteratorStub : public Remote::InterfaceStubOf<IProjectIterator> {
public:
    IProjectObject* next() override { return call<&IProjectIterator::next>(); }
    bool isDone() override { return call<&IProjectIterator::isDone>(); }
    void toFirst() override { call<&IProjectIterator::toFirst>(); }
    void toLast() override { call<&IProjectIterator::toLast>(); }
    std::int32_t getCount() override { return call<&IProjectIterator::getCount>(); }
    IProjectObject* getAt(std::int32_t index) override { return call<&IProjectIterator::getAt>(index); }
};

// Lets code hold and call a playback object like any other interface, wherever the object behind
// it lives.
class IPlaybackObjectStub : public Remote::InterfaceStubOf<IPlaybackObject> {
public:
    IProjectObject* getProjectObject() override { return call<&IPlaybackObject::getProjectObject>(); }
    IPlaybackObject* getPlaybackObject(IProjectObject* object) override
    {
        return call<&IPlaybackObject::getPlaybackObject>(object);
    }
    double getStartTime() override { return call<&IPlaybackObject::getStartTime>(); }
    double getEndTime() override { return call<&IPlaybackObject::getEndTime>(); }
    double getStartPosition() override { return call<&IPlaybackObject::getStartPosition>(); }
    double getEndPosition() override { return call<&IPlaybackObject::getEndPosition>(); }
    std::int32_t getState(std::int32_t value) override { return call<&IPlaybackObject::getState>(value); }
};

// getAt passes a double, not an index as in IProjectIteratorStub, and an integer given by mistake
// would be converted without a warning.
class IPlaybackIteratorStub : public Remote::InterfaceStubOf<IPlaybackIterator> {
public:
    IPlaybackObject* next() override { return call<&IPlaybackIterator::next>(); }
    bool isDone() override { return call<&IPlaybackIterator::isDone>(); }
    void reset() override { call<&IPlaybackIterator::reset>(); }
    IPlaybackObject* getAt(double position) override { return call<&IPlaybackIterator::getAt>(position); }
};

} // namespace RemoteVUX

namespace RemoteVUX {

// Used by the host to reach a client's notification object. projectAdded and projectRemoved look
// like the other two here; that they wait is decided by the table alone.
class IProjectNotificationStub : public Remote::InterfaceStubOf<IProjectNotification> {
public:
    void projectActivated(IProject* project) override { call<&IProjectNotification::projectActivated>(project); }
    void projectDeactivated(IProject* project) override { call<&IProjectNotification::projectDeactivated>(project); }
    void projectAdded(IProject* project) override { call<&IProjectNotification::projectAdded>(project); }
    void projectRemoved(IProject* project) override { call<&IProjectNotification::projectRemoved>(project); }
};

// A client's way in to the projects: getActiveProject or getProject yields the IProject from which
// contexts and tracks are fetched.
class IProjectInformationStub : public Remote::InterfaceStubOf<IProjectInformation> {
public:
    std::int64_t getProjectCount() override { return call<&IProjectInformation::getProjectCount>(); }
    IProject* getProject(std::int64_t index) override { return call<&IProjectInformation::getProject>(index); }
    IProject* getActiveProject() override { return call<&IProjectInformation::getActiveProject>(); }
    void addNotification(IProjectNotification* notification) override
    {
        call<&IProjectInformation::addNotification>(notification);
    }
    void removeNotification(IProjectNotification* notification) override
    {
        call<&IProjectInformation::removeNotification>(notification);
    }
};

// Forwards to a project that lives in the host. The contexts and tracks it returns have lifetimes
// of their own and are released separately from the project.
class IProjectStub : public Remote::InterfaceStubOf<IProject> {
public:
    double readDouble() override { return call<&IProject::readDouble>(); }
    void writeDouble(double value) override { call<&IProject::writeDouble>(value); }
    void trigger() override { call<&IProject::trigger>(); }
    void sendText(CmString* text) override { call<&IProject::sendText>(text); }
    double readFloat() override { return call<&IProject::readFloat>(); }
    std::int64_t readInteger() override { return call<&IProject::readInteger>(); }
    IProjectContext* getContext(FUnknown* object) override { return call<&IProject::getContext>(object); }
    ITempoTrack* getTempoTrack() override { return call<&IProject::getTempoTrack>(); }
    IMarkerTrack* getMarkerTrack() override { return call<&IProject::getMarkerTrack>(); }
    double convert(double value) override { return call<&IProject::convert>(value); }
};

} // namespace RemoteVUX

namespace RemoteVUX {

// What a client calls to drive the arranger. The slave it passes to addSlave must stay alive until
// it has been removed, since the host's notices are addressed to that object.
class IArrangerDeviceStub : public Remote::InterfaceStubOf<IArrangerDevice> {
public:
    std::int32_t getEntryCount() override { return call<&IArrangerDevice::getEntryCount>(); }
    CmString* getEntryName(std::int32_t index) override { return call<&IArrangerDevice::getEntryName>(index); }
    std::uint32_t getEntryFirstNumber(std::int32_t index) override
    {
        // Keeps the unsigned type as far as the caller. Storing the result in an int32 would turn
        // numbers from 2147483648 upwards negative.
        return call<&IArrangerDevice::getEntryFirstNumber>(index);
    }
    std::int32_t getEntrySecondNumber(std::int32_t index) override
    {
        return call<&IArrangerDevice::getEntrySecondNumber>(index);
    }
    std::int32_t getActiveEntry() override { return call<&IArrangerDevice::getActiveEntry>(); }
    std::int32_t getNextEntry() override { return call<&IArrangerDevice::getNextEntry>(); }
    std::int32_t getGridMenu() override { return call<&IArrangerDevice::getGridMenu>(); }
    bool getState() override { return call<&IArrangerDevice::getState>(); }
    std::int32_t setActivate(bool on) override { return call<&IArrangerDevice::setActivate>(on); }
    std::int32_t selectEntry(std::int32_t index) override { return call<&IArrangerDevice::selectEntry>(index); }
    std::int32_t setGridMenu(std::int32_t value) override { return call<&IArrangerDevice::setGridMenu>(value); }
    void restart() override { call<&IArrangerDevice::restart>(); }
    void addSlave(IArrangerSlave* slave, double value) override { call<&IArrangerDevice::addSlave>(slave, value); }
    void removeSlave(IArrangerSlave* slave) override { call<&IArrangerDevice::removeSlave>(slave); }
};

// The host's side of the arranger notices: calling this proxy delivers a change code to the
// client's slave and hands back its answer.
class IArrangerSlaveStub : public Remote::InterfaceStubOf<IArrangerSlave> {
public:
    std::int32_t arrangerChanged(std::int32_t code) override { return call<&IArrangerSlave::arrangerChanged>(code); }
};

// Forwards the command list's methods. The containers that come back are separate objects, so
// changing one leaves the host's list untouched.
class IActionManagerStub : public Remote::InterfaceStubOf<IActionManager> {
public:
    void executeAction(CmString* category, CmString* action) override
    {
        call<&IActionManager::executeAction>(category, action);
    }
    CmContainer* getTitles(CmString* category, CmString* action) override
    {
        return call<&IActionManager::getTitles>(category, action);
    }
    CmString* getCategoryTitle(CmString* category) override
    {
        return call<&IActionManager::getCategoryTitle>(category);
    }
    CmContainer* getCategories() override { return call<&IActionManager::getCategories>(); }
    CmContainer* getActions(CmString* category) override { return call<&IActionManager::getActions>(category); }
    CmContainer* findActions(CmString* search, std::int64_t unused) override
    {
        // The unused argument is sent along too, because the call has to match the declared
        // argument list.
        return call<&IActionManager::findActions>(search, unused);
    }
};

// Doesn't keep the devices it returned, so asking twice for the same index makes two calls and
// yields two references to release.
class IDeviceListStub : public Remote::InterfaceStubOf<IDeviceList> {
public:
    std::int32_t getDeviceCount() override { return call<&IDeviceList::getDeviceCount>(); }
    IDevice2* getDevice(std::int32_t index) override { return call<&IDeviceList::getDevice>(index); }
    std::int32_t getNumberFor(CmString* name) override { return call<&IDeviceList::getNumberFor>(name); }
    IDevice2* getDeviceFor(CmString* name, std::int32_t index) override
    {
        return call<&IDeviceList::getDeviceFor>(name, index);
    }
};

// Each getter asks the host anew, which keeps names and numbers current but makes it costly to
// call them while drawing.
class IDevice2Stub : public Remote::InterfaceStubOf<IDevice2> {
public:
    CmString* getName() override { return call<&IDevice2::getName>(); }
    CmString* getTitle() override { return call<&IDevice2::getTitle>(); }
    std::int32_t getNumber() override { return call<&IDevice2::getNumber>(); }
    std::int32_t getNumberAt(std::int32_t index) override { return call<&IDevice2::getNumberAt>(index); }
    CmString* getTextAt(std::int32_t index) override { return call<&IDevice2::getTextAt>(index); }
    IValue2* getValue(CmString* name) override { return call<&IDevice2::getValue>(name); }
    IValue2* getValueAt(std::int32_t index) override { return call<&IDevice2::getValueAt>(index); }
    std::int32_t getChildCount() override { return call<&IDevice2::getChildCount>(); }
    IDevice2* getChild(std::int32_t index) override { return call<&IDevice2::getChild>(index); }
    CmString* getPath() override { return call<&IDevice2::getPath>(); }
    CmString* getTextAtPair(std::int32_t first, std::int32_t second) override
    {
        return call<&IDevice2::getTextAtPair>(first, second);
    }
    CmContainer* getChildren() override { return call<&IDevice2::getChildren>(); }
    IDevice2* findChild(CmString* name) override { return call<&IDevice2::findChild>(name); }
    CmContainer* getMeters() override { return call<&IDevice2::getMeters>(); }
};

// Passes host objects together with the client's own dependent, so one argument refers to the far
// side and the other to this one.
class IRemoteUpdateHandlerStub : public Remote::InterfaceStubOf<IRemoteUpdateHandler> {
public:
    void addDependent(FUnknown* object, IRemoteDependent* dependent) override
    {
        call<&IRemoteUpdateHandler::addDependent>(object, dependent);
    }
    void removeDependent(FUnknown* object, IRemoteDependent* dependent) override
    {
        call<&IRemoteUpdateHandler::removeDependent>(object, dependent);
    }
    IRemoteValueUpdateHandler* createValueUpdateHandler() override
    {
        return call<&IRemoteUpdateHandler::createValueUpdateHandler>();
    }
};

// Held by the host, one for a client's dependent, to send it the change messages of the objects it
// follows.
class IRemoteDependentStub : public Remote::InterfaceStubOf<IRemoteDependent> {
public:
    void update(FUnknown* object, std::int32_t message) override { call<&IRemoteDependent::update>(object, message); }
};

// The ID given to addValue is chosen by the client and is the key for removeValue. Giving an ID
// twice is possible, and removeValue then forgets just one registration per call.
class IRemoteValueUpdateHandlerStub : public Remote::InterfaceStubOf<IRemoteValueUpdateHandler> {
public:
    bool addValue(IValue2* value, std::int32_t id) override
    {
        return call<&IRemoteValueUpdateHandler::addValue>(value, id);
    }
    bool removeValue(std::int32_t id) override { return call<&IRemoteValueUpdateHandler::removeValue>(id); }
    ValueUpdateCollection* getUpdates() override { return call<&IRemoteValueUpdateHandler::getUpdates>(); }
};

// Held by a node that was handed a client's edit object, for instance as the last argument of a
// project object's setter.
class IProjectEditStub : public Remote::InterfaceStubOf<IProjectEdit> {
public:
    std::int64_t request(std::int64_t code) override { return call<&IProjectEdit::request>(code); }
    void renameProject(IProject* project, CmString* title) override
    {
        call<&IProjectEdit::renameProject>(project, title);
    }
    std::int64_t addObject(IProjectContext* context, FUnknown* object) override
    {
        return call<&IProjectEdit::addObject>(context, object);
    }
    std::int64_t removeObject(IProjectContext* context, FUnknown* object) override
    {
        return call<&IProjectEdit::removeObject>(context, object);
    }
    std::int64_t moveObject(IProjectContext* from, IProjectContext* to, FUnknown* object) override
    {
        return call<&IProjectEdit::moveObject>(from, to, object);
    }
    std::int64_t changeObject(IProjectContext* context, FUnknown* object, std::int64_t value) override
    {
        return call<&IProjectEdit::changeObject>(context, object, value);
    }
    FUnknown* findObject(IProject* project, double start, double end) override
    {
        // The object found is returned with a reference for the caller, so it must be released
        // even when it is merely tested for null.
        return call<&IProjectEdit::findObject>(project, start, end);
    }
    std::int64_t placeObject(IProject* project, FUnknown* object, double position, std::int64_t value) override
    {
        return call<&IProjectEdit::placeObject>(project, object, position, value);
    }
    std::int64_t clearRange(IProject* project, double start, double end) override
    {
        return call<&IProjectEdit::clearRange>(project, start, end);
    }
    std::int64_t insertRange(IProject* project, double start, double end, bool shift) override
    {
        return call<&IProjectEdit::insertRange>(project, start, end, shift);
    }
};

// Sends the credential as it was given, so whatever has to be done to a password must have
// happened before this call.
class IDuvEVIStub : public Remote::InterfaceStubOf<IDuvEVI> {
public:
    CmString* getName() override { return call<&IDuvEVI::getName>(); }
    bool isLoginNeeded() override { return call<&IDuvEVI::isLoginNeeded>(); }
    std::int64_t login(CmString* credential) override { return call<&IDuvEVI::login>(credential); }
    CmString* getVersion() override { return call<&IDuvEVI::getVersion>(); }
};

// The client's handle on a host value. No value is held here, so a get right after a set depends
// on what the host has made of the set by then.
class IValue2Stub : public Remote::InterfaceStubOf<IValue2> {
public:
    CmString* getText() override { return call<&IValue2::getText>(); }
    void setText(CmString* text, std::int64_t notify) override { call<&IValue2::setText>(text, notify); }
    std::int64_t getValue() override { return call<&IValue2::getValue>(); }
    void setValue(std::int64_t value) override { call<&IValue2::setValue>(value); }
    std::int64_t getMin() override { return call<&IValue2::getMin>(); }
    std::int64_t getMax() override { return call<&IValue2::getMax>(); }
    std::int64_t getUnnamed6() override { return call<&IValue2::getUnnamed6>(); }
    std::int64_t getTag() override { return call<&IValue2::getTag>(); }
    void setUnnamed8(bool state) override { call<&IValue2::setUnnamed8>(state); }
    void setEnabled(bool enabled) override { call<&IValue2::setEnabled>(enabled); }
    bool isEnabled() override { return call<&IValue2::isEnabled>(); }
    void setEditing(bool begin) override { call<&IValue2::setEditing>(begin); }
    bool getUnnamed12() override { return call<&IValue2::getUnnamed12>(); }
    void setValueNotify(std::int64_t value, std::int64_t notify) override
    {
        // Both arguments are 64-bit integers, so a swapped pair would compile and set the value to
        // the notify number.
        call<&IValue2::setValueNotify>(value, notify);
    }
    void setMin(std::int64_t minimum) override { call<&IValue2::setMin>(minimum); }
    void setMax(std::int64_t maximum) override { call<&IValue2::setMax>(maximum); }
    double getValueFloat() override { return call<&IValue2::getValueFloat>(); }
    void setValueFloat(double value, std::int64_t notify) override { call<&IValue2::setValueFloat>(value, notify); }
    double getMinFloat() override { return call<&IValue2::getMinFloat>(); }
    double getMaxFloat() override { return call<&IValue2::getMaxFloat>(); }
    void setMinFloat(double minimum) override { call<&IValue2::setMinFloat>(minimum); }
    void setMaxFloat(double maximum) override { call<&IValue2::setMaxFloat>(maximum); }
    double getNormalized() override { return call<&IValue2::getNormalized>(); }
    void setNormalized(double value, std::int64_t notify) override { call<&IValue2::setNormalized>(value, notify); }
    bool resetToDefault() override { return call<&IValue2::resetToDefault>(); }
    bool setDefaultFloat(double value) override { return call<&IValue2::setDefaultFloat>(value); }
    double getDefaultFloat() override { return call<&IValue2::getDefaultFloat>(); }
    bool getStateFlag(std::int64_t kind) override { return call<&IValue2::getStateFlag>(kind); }
    void setStateFlag(std::int64_t kind, std::int64_t on) override { call<&IValue2::setStateFlag>(kind, on); }
    // The target is the client's own object. Passing null takes it away again, which belongs
    // before the object is destroyed so that no further notice is sent to it.
    void setUpdateTarget(FUnknown* target) override { call<&IValue2::setUpdateTarget>(target); }
};

// What the host calls when a client has set itself as update target of a value.
class IRemoteValueUpdateStub : public Remote::InterfaceStubOf<IRemoteValueUpdate> {
public:
    void valueChanged(
        FUnknown* value, double normalized, CmString* text, std::int64_t enabled, std::int64_t unnamed12) override
    {
        // Five arguments in the order of the declaration; the last two have the same type, so keep
        // enabled ahead of unnamed12.
        call<&IRemoteValueUpdate::valueChanged>(value, normalized, text, enabled, unnamed12);
    }
    void valueRemoved(FUnknown* value) override { call<&IRemoteValueUpdate::valueRemoved>(value); }
};

// The transport group: the host's transport as clients drive it, and the two interfaces clients
// implement to be told of it. Positions and times are in seconds; methods 0 to 27 of the transport
// device are the host transport's operations 1 to 28 (plugin/hostapi/IHostTransport.h).
class ITransportSlave;
// Both names are needed as pointers by the device, whose declaration comes before theirs.
class ITransportDisplay;

// Drives the transport and registers its listeners. The methods up to index 27 are matched to the
// host's operations by their place, number plus one, so setTempo at 15 is operation 16. The
// remaining five register slaves and displays or hand out a value, which is why new methods can't
// be put in between.
class ITransportDevice : public FUnknown {
public:
    // Differs from the arranger device's ID in the second word alone, 0xFA5C4ECB here against
    // 0xF55C4ECB there.
    static constexpr FUID iid { 0x7E64890C, 0xFA5C4ECB, 0xB37AD806, 0x65A86C99 };
    static constexpr const char* kInterfaceName = "ITransportDevice";
    // Has to equal the number of entries in the table below, whose indexes run from 0 to 32. Raise
    // it together with the table.
    static constexpr std::int32_t kMethodCount = 33;

    virtual bool start() = 0;
    virtual bool stop() = 0;
    virtual bool isPlaying() = 0;
    // Takes the wanted state, so the same call starts and ends recording. The bool it returns is
    // the outcome of the request; isRecording gives the state.
    virtual bool record(bool on) = 0;
    virtual bool isRecording() = 0;
    virtual double getPosition() = 0;
    // The position is in seconds. Beats or bars have to be converted first, for instance through
    // ITempoTrack.
    virtual void setPosition(double position) = 0;
    virtual double getLoopStart() = 0;
    virtual void setLoopStart(double position) = 0;
    // Sets both ends at once, and since there is no setter for the end alone it is also the way to
    // move that. With a loop from 4 to 8 seconds, setLoop(4.0, 12.0) shifts just the end to 12.
    virtual void setLoop(double start, double end) = 0;
    virtual double getLoopEnd() = 0;
    virtual double getLength() = 0;
    virtual void setCycle(bool on) = 0;
    virtual bool isCycle() = 0;
    // Asks the host but answers 0.0 whatever it holds.
    virtual double getUnnamed14() = 0;
    // Can be set but not read here: this interface has no matching getter. The tempo in force is
    // read from the project's ITempoTrack.
    virtual void setTempo(double tempo) = 0;
    virtual bool isMetronomeOn() = 0;
    virtual void setMetronomeOn(bool on) = 0;
    // Length and switch of the pre-roll are separate, so setting a time of 2.0 seconds does not
    // turn the pre-roll on; setPreRollOn does.
    virtual double getPreRollTime() = 0;
    virtual void setPreRollTime(double seconds) = 0;
    virtual bool isPreRollOn() = 0;
    virtual void setPreRollOn(bool on) = 0;
    virtual bool isPrecountOn() = 0;
    virtual void setPrecountOn(bool on) = 0;
    // Punch-in and punch-out are independent switches. ITransportSlave has no notice for either,
    // so a client that shows them has to ask for their state.
    virtual bool isPunchIn() = 0;
    virtual void setPunchIn(bool on) = 0;
    virtual bool isPunchOut() = 0;
    virtual void setPunchOut(bool on) = 0;
    virtual void addSlave(ITransportSlave* slave, double value) = 0;
    virtual void removeSlave(ITransportSlave* slave) = 0;
    // A value adapter (one reference for the caller) for a named transport value, or null.
    virtual IValue2* getTransportValue(CmString* name) = 0;
    // Displays are kept apart from slaves: a display receives time texts, a slave receives
    // transport events. A client that wants both registers two interfaces.
    virtual void addDisplay(ITransportDisplay* display) = 0;
    virtual void removeDisplay(ITransportDisplay* display) = 0;

protected:
    ~ITransportDevice() = default;
};

// Implemented by clients: the host's transport notices and its five switches.
class ITransportSlave : public FUnknown {
public:
    static constexpr FUID iid { 0x6B0B97AF, 0x06AF4326, 0xB6FA6FDC, 0x86B8C1D5 };
    static constexpr const char* kInterfaceName = "ITransportSlave";

    virtual void transportStarted() = 0;
    virtual void transportStopped() = 0;
    // Carries the new position in seconds, whereas transportStarted and transportStopped carry
    // none.
    virtual void transportLocated(double position) = 0;
    // Gives the current position together with both loop ends. All three are doubles in seconds,
    // so take care with their order.
    virtual void loopChanged(double start, double end, double position) = 0;
    virtual void cycleJumped() = 0;
    // The five switches from here on come with their new state, so a client can update its buttons
    // without asking the device.
    virtual void cycleChanged(bool on) = 0;
    virtual void recordChanged(bool on) = 0;
    virtual void preRollChanged(bool on) = 0;
    virtual void metronomeChanged(bool on) = 0;
    virtual void precountChanged(bool on) = 0;

protected:
    ~ITransportSlave() = default;
};

// Implemented by clients: the transport display's position and its two time texts. On the wire the
// position comes first.
class ITransportDisplay : public FUnknown {
public:
    static constexpr FUID iid { 0x3AC992D6, 0xE18841DD, 0xBFCBD653, 0xB92447D4 };
    static constexpr const char* kInterfaceName = "ITransportDisplay";

    // Declared with the position last, which is the order implementers see; the calls in between
    // use the function below to bring it to the front.
    virtual void showTime(CmString* time, CmString* time2, double position) = 0;

    // The wire's order, through which the table reaches showTime.
    void showTimeInWireOrder(double position, CmString* time, CmString* time2) { showTime(time, time2, position); }

protected:
    // The reordering function above is not virtual and is defined right here, so implementers
    // override showTime alone.
    ~ITransportDisplay() = default;
};

} // namespace RemoteVUX

// Starting, stopping and recording return a bool and wait for it, while the void setters and the
// registrations are one-way. A client dragging the position therefore isn't slowed down by the
// host, but it has to call getPosition to see where the transport ended up.
template <> struct Remote::InterfaceTable<RemoteVUX::ITransportDevice> {
    using I = RemoteVUX::ITransportDevice;
    using Methods = MethodList<RemoteMethod<&I::start, 0>, RemoteMethod<&I::stop, 1>, RemoteMethod<&I::isPlaying, 2>,
        RemoteMethod<&I::record, 3>, RemoteMethod<&I::isRecording, 4>, RemoteMethod<&I::getPosition, 5>,
        RemoteMethod<&I::setPosition, 6, kOneWay>, RemoteMethod<&I::getLoopStart, 7>,
        RemoteMethod<&I::setLoopStart, 8, kOneWay>, RemoteMethod<&I::setLoop, 9, kOneWay>,
        RemoteMethod<&I::getLoopEnd, 10>, RemoteMethod<&I::getLength, 11>, RemoteMethod<&I::setCycle, 12, kOneWay>,
        RemoteMethod<&I::isCycle, 13>, RemoteMethod<&I::getUnnamed14, 14>, RemoteMethod<&I::setTempo, 15, kOneWay>,
        RemoteMethod<&I::isMetronomeOn, 16>, RemoteMethod<&I::setMetronomeOn, 17, kOneWay>,
        RemoteMethod<&I::getPreRollTime, 18>, RemoteMethod<&I::setPreRollTime, 19, kOneWay>,
        RemoteMethod<&I::isPreRollOn, 20>, RemoteMethod<&I::setPreRollOn, 21, kOneWay>,
        RemoteMethod<&I::isPrecountOn, 22>, RemoteMethod<&I::setPrecountOn, 23, kOneWay>,
        RemoteMethod<&I::isPunchIn, 24>, RemoteMethod<&I::setPunchIn, 25, kOneWay>, RemoteMethod<&I::isPunchOut, 26>,
        RemoteMethod<&I::setPunchOut, 27, kOneWay>, RemoteMethod<&I::addSlave, 28, kOneWay>,
        RemoteMethod<&I::removeSlave, 29, kOneWay>, RemoteMethod<&I::getTransportValue, 30>,
        RemoteMethod<&I::addDisplay, 31, kOneWay>, RemoteMethod<&I::removeDisplay, 32, kOneWay>>;
};

// Everything is one-way, so a client that is slow to answer can't stall the host's transport.
template <> struct Remote::InterfaceTable<RemoteVUX::ITransportSlave> {
    using I = RemoteVUX::ITransportSlave;
    using Methods
        = MethodList<RemoteMethod<&I::transportStarted, 0, kOneWay>, RemoteMethod<&I::transportStopped, 1, kOneWay>,
            RemoteMethod<&I::transportLocated, 2, kOneWay>, RemoteMethod<&I::loopChanged, 3, kOneWay>,
            RemoteMethod<&I::cycleJumped, 4, kOneWay>, RemoteMethod<&I::cycleChanged, 5, kOneWay>,
            RemoteMethod<&I::recordChanged, 6, kOneWay>, RemoteMethod<&I::preRollChanged, 7, kOneWay>,
            RemoteMethod<&I::metronomeChanged, 8, kOneWay>, RemoteMethod<&I::precountChanged, 9, kOneWay>>;
};

// Names the reordering function and not showTime, since the order of the arguments sent follows
// the member named here. Putting showTime in its place would send the texts first and break
// clients that expect the position.
template <> struct Remote::InterfaceTable<RemoteVUX::ITransportDisplay> {
    using I = RemoteVUX::ITransportDisplay;
    using Methods = MethodList<RemoteMethod<&I::showTimeInWireOrder, 0, kOneWay>>;
};

namespace RemoteVUX {

// Keeps no transport state, so isPlaying and its like ask the host each time. For a steady
// display, register a slave or display instead of asking in a loop.
class ITransportDeviceStub : public Remote::InterfaceStubOf<ITransportDevice> {
public:
    bool start() override { return call<&ITransportDevice::start>(); }
    bool stop() override { return call<&ITransportDevice::stop>(); }
    bool isPlaying() override { return call<&ITransportDevice::isPlaying>(); }
    bool record(bool on) override { return call<&ITransportDevice::record>(on); }
    bool isRecording() override { return call<&ITransportDevice::isRecording>(); }
    double getPosition() override { return call<&ITransportDevice::getPosition>(); }
    void setPosition(double position) override { call<&ITransportDevice::setPosition>(position); }
    double getLoopStart() override { return call<&ITransportDevice::getLoopStart>(); }
    void setLoopStart(double position) override { call<&ITransportDevice::setLoopStart>(position); }
    void setLoop(double start, double end) override { call<&ITransportDevice::setLoop>(start, end); }
    double getLoopEnd() override { return call<&ITransportDevice::getLoopEnd>(); }
    double getLength() override { return call<&ITransportDevice::getLength>(); }
    void setCycle(bool on) override { call<&ITransportDevice::setCycle>(on); }
    bool isCycle() override { return call<&ITransportDevice::isCycle>(); }
    double getUnnamed14() override { return call<&ITransportDevice::getUnnamed14>(); }
    void setTempo(double tempo) override { call<&ITransportDevice::setTempo>(tempo); }
    bool isMetronomeOn() override { return call<&ITransportDevice::isMetronomeOn>(); }
    void setMetronomeOn(bool on) override { call<&ITransportDevice::setMetronomeOn>(on); }
    double getPreRollTime() override { return call<&ITransportDevice::getPreRollTime>(); }
    void setPreRollTime(double seconds) override { call<&ITransportDevice::setPreRollTime>(seconds); }
    bool isPreRollOn() override { return call<&ITransportDevice::isPreRollOn>(); }
    void setPreRollOn(bool on) override { call<&ITransportDevice::setPreRollOn>(on); }
    bool isPrecountOn() override { return call<&ITransportDevice::isPrecountOn>(); }
    void setPrecountOn(bool on) override { call<&ITransportDevice::setPrecountOn>(on); }
    bool isPunchIn() override { return call<&ITransportDevice::isPunchIn>(); }
    void setPunchIn(bool on) override { call<&ITransportDevice::setPunchIn>(on); }
    bool isPunchOut() override { return call<&ITransportDevice::isPunchOut>(); }
    void setPunchOut(bool on) override { call<&ITransportDevice::setPunchOut>(on); }
    void addSlave(ITransportSlave* slave, double value) override { call<&ITransportDevice::addSlave>(slave, value); }
    void removeSlave(ITransportSlave* slave) override { call<&ITransportDevice::removeSlave>(slave); }
    // The value returned is used through IValue2 and may be null for a name the host doesn't
    // offer, so test it before use.
    IValue2* getTransportValue(CmString* name) override { return call<&ITransportDevice::getTransportValue>(name); }
    void addDisplay(ITransportDisplay* display) override { call<&ITransportDevice::addDisplay>(display); }
    void removeDisplay(ITransportDisplay* display) override { call<&ITransportDevice::removeDisplay>(display); }
};

// Held by the host, one for a registered client slave, so that a transport event is passed on as a
// plain method call.
class ITransportSlaveStub : public Remote::InterfaceStubOf<ITransportSlave> {
public:
    void transportStarted() override { call<&ITransportSlave::transportStarted>(); }
    void transportStopped() override { call<&ITransportSlave::transportStopped>(); }
    void transportLocated(double position) override { call<&ITransportSlave::transportLocated>(position); }
    void loopChanged(double start, double end, double position) override
    {
        // Start, end and position keep the declared order; nothing but the names tells the three
        // doubles apart.
        call<&ITransportSlave::loopChanged>(start, end, position);
    }
    void cycleJumped() override { call<&ITransportSlave::cycleJumped>(); }
    void cycleChanged(bool on) override { call<&ITransportSlave::cycleChanged>(on); }
    void recordChanged(bool on) override { call<&ITransportSlave::recordChanged>(on); }
    void preRollChanged(bool on) override { call<&ITransportSlave::preRollChanged>(on); }
    void metronomeChanged(bool on) override { call<&ITransportSlave::metronomeChanged>(on); }
    void precountChanged(bool on) override { call<&ITransportSlave::precountChanged>(on); }
};

// Turns the display's C++ argument order into the order that is sent, and is the counterpart of
// showTimeInWireOrder at the receiving end.
class ITransportDisplayStub : public Remote::InterfaceStubOf<ITransportDisplay> {
public:
    void showTime(CmString* time, CmString* time2, double position) override
    {
        // showTime("a", "b", 1.5) goes out as 1.5, "a", "b". At the other end showTimeInWireOrder
        // receives them in that order and calls showTime("a", "b", 1.5), so the implementer sees
        // what the caller passed.
        call<&ITransportDisplay::showTimeInWireOrder>(position, time, time2);
    }
};

// The dispatchers of the group. No class of this system serves the slave or the display; their
// dispatchers are there for one that would.
class ITransportDeviceSkeleton : public Remote::SkeletonOf<ITransportDevice> {
protected:
    // Protected, so this class can't be used as an object on its own or deleted through a pointer
    // to it; it serves as the base of a class that implements the transport.
    ~ITransportDeviceSkeleton() = default;
};
// A client-side implementation would derive from this to receive the ten transport notices through
// the table above.
class ITransportSlaveSkeleton : public Remote::SkeletonOf<ITransportSlave> {
protected:
    ~ITransportSlaveSkeleton() = default;
};
// An implementation derived from this overrides showTime and gets its arguments already back in
// C++ order.
class ITransportDisplaySkeleton : public Remote::SkeletonOf<ITransportDisplay> {
protected:
    ~ITransportDisplaySkeleton() = default;
};

// The registry groups, each entering its proxies in the order above.
void enterTransportStubs(Remote::StubFactory::StubClassList& list);
// Each function adds one group, so a node can enter just the groups it needs. A proxy class
// declared above takes effect in the registry once its group's function has been called.
void enterLoginStubs(Remote::StubFactory::StubClassList& list);
void enterValueStubs(Remote::StubFactory::StubClassList& list);
void enterArrangerStubs(Remote::StubFactory::StubClassList& list);
void enterCommandStubs(Remote::StubFactory::StubClassList& list);
void enterProjectInfoStubs(Remote::StubFactory::StubClassList& list);
// Stands apart from the project information group, so the edit proxy can be entered or left out
// independently of the projects themselves.
void enterProjectEditStubs(Remote::StubFactory::StubClassList& list);
void enterProjectObjectStubs(Remote::StubFactory::StubClassList& list);
void enterDeviceStubs(Remote::StubFactory::StubClassList& list);
// Includes the polled value handler along with the dependents, since createValueUpdateHandler
// returns one to the client.
void enterUpdateHandlerStubs(Remote::StubFactory::StubClassList& list);

} // namespace RemoteVUX
