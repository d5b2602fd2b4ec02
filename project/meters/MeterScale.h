#pragma once

#include "core/base/IPtr.h"
#include "project/hostapi/IHostMeter.h"
#include "project/meters/VDLoga.h"

#include <atomic>
#include <mutex>

class IHostClasses;

namespace RemoteVUX {

// The one meter scale of the process: the host's own when it offers one, otherwise a VDLoga.
// The choice is made once, when the first meter reading is made after load, and stays until
// unload; both holders are released then.
//
// Threads: the choice is guarded, so two first meters on two threads still share one scale;
// positions are read on any thread.
class MeterScale {
public:
    // The process's scale holder (borrowed); null after the module unloaded.
    [[nodiscard]] static MeterScale* instance();

    // Asks the host (classes borrowed; null for none) for its meter scale the first time, else
    // builds the own scale. Later calls change nothing.
    void choose(IHostClasses* classes);
    // The display position of a reading: the host's scale's answer for (7, 0, reading), else the
    // own scale's, else (nothing chosen yet) the reading itself.
    [[nodiscard]] double position(double reading);

    [[nodiscard]] bool usesHostScale();
    // The own scale (borrowed), or null when the host's serves.
    [[nodiscard]] VDLoga* ownScale();

private:
    std::mutex m_lock;
    bool m_chosen = false;
    IPtr<IHostMeterScale> m_hostScale;
    IPtr<VDLoga> m_ownScale;
};

// The part of a meter value that reads the meter: the meter's reading interface, queried once
// (one reference, released with the reading), and its display position, which a meter value
// answers for the value as a fraction of its range. Making one chooses the process's scale
// through the host's class maker (hostClasses) when that was not done yet.
class MeterReading {
public:
    // The meter object is borrowed; null or one without the reading interface reads 0.
    explicit MeterReading(FUnknown* meterObject);
    // The same on a scale of the caller's (borrowed; it outlives the reading), chosen through the
    // host's class maker when it was not chosen yet.
    MeterReading(FUnknown* meterObject, MeterScale& scale);

    [[nodiscard]] bool hasReading() const { return static_cast<bool>(m_reading); }
    // The reading's position on the meter scale, narrowed to float; 0 without a reading.
    [[nodiscard]] float position() const;

private:
    // Without a scale (after unload) the position is the reading itself.
    MeterReading(FUnknown* meterObject, MeterScale* scale);

    IPtr<IHostMeterReading> m_reading;
    MeterScale* m_scale = nullptr;
};

} // namespace RemoteVUX
