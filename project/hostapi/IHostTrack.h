#pragma once

#include "core/base/FUnknown.h"
#include "project/hostapi/IHostProjectObject.h"

#include <cstdint>

// The host's typed faces of project objects: tracks, the tempo track and its events, the marker
// track and its markers. Each is queried from the host object it belongs to; the project-object
// interface of the same object is queried from it in turn. Operations are numbered after the
// three of FUnknown, the ones the adapters never call keep their slots under plain names, and
// objects handed back without a note are borrowed. Names are 8-bit texts borrowed for the call.
//
// Threads: the host answers on any thread.

// A track of a project.
class IHostTrack : public FUnknown {
public:
    static constexpr FUID iid = HostProjectIds::kTrack;

    // 1: the track's value of that name (a host value), or null.
    [[nodiscard]] virtual FUnknown* getValue(const char* name) = 0;
    // 2: the track's flags.
    [[nodiscard]] virtual std::int32_t getTrackFlags() = 0;
    virtual void hostOperation3() = 0;
    virtual void hostOperation4() = 0;
    // 5: the channel device of the track, or null.
    [[nodiscard]] virtual FUnknown* getChannelDevice() = 0;
    // 6: the range that changed since the host last cleared it; 0 when start and end were written.
    [[nodiscard]] virtual std::int32_t getDirtyRange(double* start, double* end) = 0;
    virtual void hostOperation7() = 0;
    // 8, 9: a named flag of the track; the host's result codes.
    [[nodiscard]] virtual std::int32_t setFlag(const char* name, bool state) = 0;
    [[nodiscard]] virtual std::int32_t getFlag(const char* name) = 0;

protected:
    ~IHostTrack() = default;
};

// The tempo track of a project: the tempo at a moment and the conversions between time and beats.
class IHostTempoTrack : public FUnknown {
public:
    static constexpr FUID iid = HostProjectIds::kTempoTrack;

    // 1, 2: the tempo at a time or at a beat.
    [[nodiscard]] virtual float getTempoAtTime(double position) = 0;
    [[nodiscard]] virtual float getTempoAtBeat(double position) = 0;
    // 3, 4: conversions.
    [[nodiscard]] virtual double timeToBeats(double position) = 0;
    [[nodiscard]] virtual double beatsToTime(double position) = 0;
    // 5, 6: the tempo used while the tempo track is off.
    virtual void setStaticTempo(float tempo) = 0;
    [[nodiscard]] virtual float getStaticTempo() = 0;
    // 7, 8: whether the tempo track is followed.
    virtual void setTempoTrackActive(bool state) = 0;
    [[nodiscard]] virtual bool isTempoTrackActive() = 0;
    // 9: whether the tempo changed since the host last cleared it.
    [[nodiscard]] virtual bool hasTempoChanged() = 0;

protected:
    ~IHostTempoTrack() = default;
};

// The marker track of a project: markers at positions and ranges, each with an ID.
class IHostMarkerTrack : public FUnknown {
public:
    static constexpr FUID iid = HostProjectIds::kMarkerTrack;

    // 1: how many markers.
    [[nodiscard]] virtual std::int32_t getMarkerCount() = 0;
    // 2: a new marker; the ID comes first.
    virtual void addMarker(std::int32_t id, double position) = 0;
    // 3, 4: a marker's position by index or by ID into *position; whether there is one.
    [[nodiscard]] virtual bool getMarkerPosition(std::int32_t index, double* position) = 0;
    [[nodiscard]] virtual bool getMarkerPositionByID(std::int32_t id, double* position) = 0;
    // 5: how many ranges.
    [[nodiscard]] virtual std::int32_t getRangeCount() = 0;
    // 6: a new range; the ID comes first.
    virtual void addRange(std::int32_t id, double start, double end) = 0;
    // 7: a range by index into *start and *end; whether there is one.
    [[nodiscard]] virtual bool getRange(std::int32_t index, double* start, double* end) = 0;

protected:
    ~IHostMarkerTrack() = default;
};

// One marker of the marker track.
class IHostMarker : public FUnknown {
public:
    static constexpr FUID iid = HostProjectIds::kMarker;

    // 1: the marker's ID.
    [[nodiscard]] virtual std::int32_t getMarkerID() = 0;

protected:
    ~IHostMarker() = default;
};

// One event of the tempo track.
class IHostTempoEvent : public FUnknown {
public:
    static constexpr FUID iid = HostProjectIds::kTempoEvent;

    // 1: the tempo the event sets.
    [[nodiscard]] virtual float getTempo() = 0;
    virtual void hostOperation2() = 0;
    // 3: the event's type.
    [[nodiscard]] virtual std::int32_t getType() = 0;

protected:
    ~IHostTempoEvent() = default;
};
