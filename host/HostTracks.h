#pragma once

#include "host/HostProjectObjects.h"
#include "host/RefCounted.h"
#include "project/hostapi/IHostTrack.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// The stand-in host's typed project objects: tracks with their values, flags and dirty ranges, the
// tempo track and its events, the marker track and its markers. Each is a project object (kinds,
// title, parent, children...) that also answers its own host interface; the tempo and marker
// tracks answer the track interface too. They note what the plug-in asked of them, so a test can
// see what reached the host and in which order.
//
// Threads: set up on one thread before others call it; the state the plug-in changes is guarded.

// A track: named values, flags, a channel device and the range changed since it was last cleared.
class HostTrack : public HostProjectObject, public IHostTrack {
public:
    HostTrack() { kinds.insert("track"); }

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return HostProjectObject::addRef(); }
    std::uint32_t release() override { return HostProjectObject::release(); }

    // Setting up. Values by name (a host value each) and the channel device, borrowed by callers.
    std::map<std::string, HostRef<FUnknown>> values;
    HostRef<FUnknown> channelDevice;
    std::int32_t trackFlags = 0;

    // The host marks a changed range: it grows to cover every range marked until cleared.
    void markDirty(double start, double end);
    void clearDirty();
    // The named flags the plug-in set, and what getFlag answers for a name never set.
    [[nodiscard]] std::map<std::string, bool> flags() const;
    static constexpr std::int32_t kUnknownFlag = -1;

    // IHostTrack
    [[nodiscard]] FUnknown* getValue(const char* name) override;
    [[nodiscard]] std::int32_t getTrackFlags() override;
    void hostOperation3() override { }
    void hostOperation4() override { }
    [[nodiscard]] FUnknown* getChannelDevice() override;
    // 1 when nothing changed since the last clear.
    [[nodiscard]] std::int32_t getDirtyRange(double* start, double* end) override;
    void hostOperation7() override { }
    [[nodiscard]] std::int32_t setFlag(const char* name, bool state) override;
    [[nodiscard]] std::int32_t getFlag(const char* name) override;

protected:
    ~HostTrack() override = default;

private:
    mutable std::mutex m_lock;
    std::optional<std::pair<double, double>> m_dirty;
    std::map<std::string, bool> m_flags;
};

// The tempo track: one tempo (beats per minute) for the whole project while it is active, the
// static tempo while it is not. Times are seconds, positions in beats.
class HostTempoTrack final : public HostTrack, public IHostTempoTrack {
public:
    HostTempoTrack() { kinds.insert("tempo"); }

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return HostTrack::addRef(); }
    std::uint32_t release() override { return HostTrack::release(); }

    // The host changes the track's tempo: hasTempoChanged answers true until cleared.
    void changeTempo(double bpm);
    void clearTempoChanged() { m_changed = false; }
    // The last position the plug-in handed to a tempo or conversion operation.
    [[nodiscard]] double lastPosition() const { return m_lastPosition.load(); }

    // IHostTempoTrack
    [[nodiscard]] float getTempoAtTime(double position) override;
    [[nodiscard]] float getTempoAtBeat(double position) override;
    [[nodiscard]] double timeToBeats(double position) override;
    [[nodiscard]] double beatsToTime(double position) override;
    void setStaticTempo(float tempo) override;
    [[nodiscard]] float getStaticTempo() override;
    void setTempoTrackActive(bool state) override;
    [[nodiscard]] bool isTempoTrackActive() override;
    [[nodiscard]] bool hasTempoChanged() override;

private:
    ~HostTempoTrack() override = default;
    [[nodiscard]] double currentTempo(double position);

    std::atomic<double> m_tempo { 120.0 };
    std::atomic<float> m_staticTempo { 120.0f };
    std::atomic<bool> m_active { true };
    std::atomic<bool> m_changed { false };
    std::atomic<double> m_lastPosition { 0.0 };
};

// The marker track: markers (ID, position) and ranges (ID, start, end) in the order added.
class HostMarkerTrack final : public HostTrack, public IHostMarkerTrack {
public:
    HostMarkerTrack() { kinds.insert("marker"); }

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return HostTrack::addRef(); }
    std::uint32_t release() override { return HostTrack::release(); }

    struct Range {
        std::int32_t id = 0;
        double start = 0.0;
        double end = 0.0;
        bool operator==(const Range&) const = default;
    };
    [[nodiscard]] std::vector<std::pair<std::int32_t, double>> markers() const;
    [[nodiscard]] std::vector<Range> ranges() const;
    // Every marker or range index the plug-in asked for, in order.
    [[nodiscard]] std::vector<std::int32_t> indicesAsked() const;

    // IHostMarkerTrack
    [[nodiscard]] std::int32_t getMarkerCount() override;
    void addMarker(std::int32_t id, double position) override;
    [[nodiscard]] bool getMarkerPosition(std::int32_t index, double* position) override;
    [[nodiscard]] bool getMarkerPositionByID(std::int32_t id, double* position) override;
    [[nodiscard]] std::int32_t getRangeCount() override;
    void addRange(std::int32_t id, double start, double end) override;
    [[nodiscard]] bool getRange(std::int32_t index, double* start, double* end) override;

private:
    ~HostMarkerTrack() override = default;

    mutable std::mutex m_lock;
    std::vector<std::pair<std::int32_t, double>> m_markers;
    std::vector<Range> m_ranges;
    std::vector<std::int32_t> m_indicesAsked;
};

// One marker of the marker track.
class HostMarker final : public HostProjectObject, public IHostMarker {
public:
    explicit HostMarker(std::int32_t id)
        : markerID(id)
    {
        kinds.insert("marker");
    }

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return HostProjectObject::addRef(); }
    std::uint32_t release() override { return HostProjectObject::release(); }

    std::int32_t markerID = 0;

    [[nodiscard]] std::int32_t getMarkerID() override { return markerID; }

private:
    ~HostMarker() override = default;
};

// One event of the tempo track.
class HostTempoEvent final : public HostProjectObject, public IHostTempoEvent {
public:
    HostTempoEvent(float bpm, std::int32_t eventType)
        : tempo(bpm)
        , type(eventType)
    {
        kinds.insert("tempo");
    }

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return HostProjectObject::addRef(); }
    std::uint32_t release() override { return HostProjectObject::release(); }

    float tempo = 0.0f;
    std::int32_t type = 0;

    [[nodiscard]] float getTempo() override { return tempo; }
    void hostOperation2() override { }
    [[nodiscard]] std::int32_t getType() override { return type; }

private:
    ~HostTempoEvent() override = default;
};
