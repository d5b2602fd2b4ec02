/*
 * Models the host's tracks, markers and tempo events in memory, so that a plug-in's calls can be
 * answered and looked at afterwards. A query checks the class's own interface first and then falls
 * back to its base class, down to the general project object. Interface calls on the tracks go
 * through counted(), directly or by way of currentTempo, while the host's own helpers such as
 * markDirty and changeTempo do not. Dirty ranges, flags, markers and ranges are guarded by m_lock,
 * and the list getters answer copies.
 */
#include "host/HostTracks.h"

#include <algorithm>

namespace {

// Answers the query with the interface pointer, a reference added.
ResultCode answerWith(FUnknown* answered, void** out)
{
    *out = answered;
    if (!answered)
        return kNoInterface;
    answered->addRef();
    return kResultOk;
}

} // namespace

ResultCode HostTrack::queryInterface(const TUID& iid, void** object)
{
    // The cast matters: the caller gets a void pointer and reads it as this interface, so it must
    // point at that base and not at the start of the object.
    if (sameId(iid, IHostTrack::iid.bytes()))
        return answerWith(static_cast<IHostTrack*>(this), object);
    return HostProjectObject::queryInterface(iid, object);
}

// Keeps a single range that covers everything marked: 1 to 2 and then 5 to 6 gives 1 to 6, the gap
// included.
void HostTrack::markDirty(double start, double end)
{
    std::lock_guard locked(m_lock);
    if (m_dirty)
        m_dirty = std::pair { std::min(m_dirty->first, start), std::max(m_dirty->second, end) };
    else
        m_dirty = std::pair { start, end };
}

void HostTrack::clearDirty()
{
    std::lock_guard locked(m_lock);
    m_dirty.reset();
}

std::map<std::string, bool> HostTrack::flags() const
{
    std::lock_guard locked(m_lock);
    return m_flags;
}

// The value is borrowed from the map, with no reference added. A null or unknown name gives null.
FUnknown* HostTrack::getValue(const char* name)
{
    counted();
    if (!name)
        return nullptr;
    auto found = values.find(name);
    return found == values.end() ? nullptr : found->second.get();
}

std::int32_t HostTrack::getTrackFlags()
{
    counted();
    return trackFlags;
}

FUnknown* HostTrack::getChannelDevice()
{
    counted();
    return channelDevice.get();
}

// Answers 0 when a range was written and 1 when not, leaving both outputs untouched. Reading does
// not clear the range; clearDirty does.
std::int32_t HostTrack::getDirtyRange(double* start, double* end)
{
    counted();
    std::lock_guard locked(m_lock);
    if (!m_dirty || !start || !end)
        return 1;
    *start = m_dirty->first;
    *end = m_dirty->second;
    return 0;
}

// Adds the flag or overwrites it. One set to false stays in the map, so getFlag can tell it from a
// flag never set.
std::int32_t HostTrack::setFlag(const char* name, bool state)
{
    counted();
    if (!name)
        return 1;
    std::lock_guard locked(m_lock);
    m_flags[name] = state;
    return 0;
}

std::int32_t HostTrack::getFlag(const char* name)
{
    counted();
    std::lock_guard locked(m_lock);
    auto found = name ? m_flags.find(name) : m_flags.end();
    // Three answers: 1 for on, 0 for off, and kUnknownFlag for a name never set or null.
    return found == m_flags.end() ? kUnknownFlag : (found->second ? 1 : 0);
}

ResultCode HostTempoTrack::queryInterface(const TUID& iid, void** object)
{
    if (sameId(iid, IHostTempoTrack::iid.bytes()))
        return answerWith(static_cast<IHostTempoTrack*>(this), object);
    return HostTrack::queryInterface(iid, object);
}

void HostTempoTrack::changeTempo(double bpm)
{
    m_tempo = bpm;
    m_changed = true;
}

// The tempo is the same everywhere: the position is only recorded. m_active chooses between the
// tempo from changeTempo and the static one.
double HostTempoTrack::currentTempo(double position)
{
    counted();
    m_lastPosition = position;
    return m_active ? m_tempo.load() : static_cast<double>(m_staticTempo.load());
}

float HostTempoTrack::getTempoAtTime(double position)
{
    return static_cast<float>(currentTempo(position));
}

float HostTempoTrack::getTempoAtBeat(double position)
{
    return static_cast<float>(currentTempo(position));
}

double HostTempoTrack::timeToBeats(double position)
{
    // At 120 bpm, 10 seconds give 10 * 120 / 60 = 20 beats. Uses the double tempo, not the float
    // that getTempoAtTime answers.
    return position * currentTempo(position) / 60.0;
}

double HostTempoTrack::beatsToTime(double position)
{
    // Read once, so that the test and the division use the same tempo and the call is counted
    // once.
    const double tempo = currentTempo(position);
    // At 120 bpm, 20 beats give 10 seconds. A tempo of zero or less gives 0 and avoids the
    // division.
    return tempo > 0.0 ? position * 60.0 / tempo : 0.0;
}

void HostTempoTrack::setStaticTempo(float tempo)
{
    counted();
    m_staticTempo = tempo;
    // Raised even when the value is the same or the static tempo is not in use.
    m_changed = true;
}

float HostTempoTrack::getStaticTempo()
{
    counted();
    return m_staticTempo;
}

void HostTempoTrack::setTempoTrackActive(bool state)
{
    counted();
    m_active = state;
    m_changed = true;
}

bool HostTempoTrack::isTempoTrackActive()
{
    counted();
    return m_active;
}

// Reading leaves the flag up, so repeated calls agree until it is cleared.
bool HostTempoTrack::hasTempoChanged()
{
    counted();
    return m_changed;
}

ResultCode HostMarkerTrack::queryInterface(const TUID& iid, void** object)
{
    if (sameId(iid, IHostMarkerTrack::iid.bytes()))
        return answerWith(static_cast<IHostMarkerTrack*>(this), object);
    return HostTrack::queryInterface(iid, object);
}

std::vector<std::pair<std::int32_t, double>> HostMarkerTrack::markers() const
{
    std::lock_guard locked(m_lock);
    return m_markers;
}

std::vector<HostMarkerTrack::Range> HostMarkerTrack::ranges() const
{
    std::lock_guard locked(m_lock);
    return m_ranges;
}

// Markers and ranges share this list, in the order asked.
std::vector<std::int32_t> HostMarkerTrack::indicesAsked() const
{
    std::lock_guard locked(m_lock);
    return m_indicesAsked;
}

std::int32_t HostMarkerTrack::getMarkerCount()
{
    counted();
    std::lock_guard locked(m_lock);
    return static_cast<std::int32_t>(m_markers.size());
}

// Markers stay in the order added, not sorted by position, and IDs are not checked for duplicates.
void HostMarkerTrack::addMarker(std::int32_t id, double position)
{
    counted();
    std::lock_guard locked(m_lock);
    m_markers.emplace_back(id, position);
}

bool HostMarkerTrack::getMarkerPosition(std::int32_t index, double* position)
{
    counted();
    std::lock_guard locked(m_lock);
    // Recorded before the checks, so rejected indices show up too.
    m_indicesAsked.push_back(index);
    if (!position || index < 0 || static_cast<std::size_t>(index) >= m_markers.size())
        return false;
    *position = m_markers[static_cast<std::size_t>(index)].second;
    return true;
}

// With a duplicate ID the marker added first wins. The lookup is not recorded in m_indicesAsked.
bool HostMarkerTrack::getMarkerPositionByID(std::int32_t id, double* position)
{
    counted();
    std::lock_guard locked(m_lock);
    auto found
        = std::find_if(m_markers.begin(), m_markers.end(), [&](const auto& marker) { return marker.first == id; });
    if (!position || found == m_markers.end())
        return false;
    *position = found->second;
    return true;
}

std::int32_t HostMarkerTrack::getRangeCount()
{
    counted();
    std::lock_guard locked(m_lock);
    return static_cast<std::int32_t>(m_ranges.size());
}

// Stored as given; start and end are not put in order.
void HostMarkerTrack::addRange(std::int32_t id, double start, double end)
{
    counted();
    std::lock_guard locked(m_lock);
    m_ranges.push_back(Range { id, start, end });
}

bool HostMarkerTrack::getRange(std::int32_t index, double* start, double* end)
{
    counted();
    std::lock_guard locked(m_lock);
    m_indicesAsked.push_back(index);
    // Both outputs are required: if either is null, neither is written.
    if (!start || !end || index < 0 || static_cast<std::size_t>(index) >= m_ranges.size())
        return false;
    *start = m_ranges[static_cast<std::size_t>(index)].start;
    *end = m_ranges[static_cast<std::size_t>(index)].end;
    return true;
}

ResultCode HostMarker::queryInterface(const TUID& iid, void** object)
{
    if (sameId(iid, IHostMarker::iid.bytes()))
        return answerWith(static_cast<IHostMarker*>(this), object);
    // A marker is a project object but not a track, so the query skips HostTrack; tempo events do
    // the same.
    return HostProjectObject::queryInterface(iid, object);
}

ResultCode HostTempoEvent::queryInterface(const TUID& iid, void** object)
{
    if (sameId(iid, IHostTempoEvent::iid.bytes()))
        return answerWith(static_cast<IHostTempoEvent*>(this), object);
    return HostProjectObject::queryInterface(iid, object);
}
