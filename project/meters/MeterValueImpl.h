#pragma once

#include "plugin/values/IValue2Impl.h"
#include "project/meters/MeterScale.h"

namespace RemoteVUX {

// A device's meter as a client sees it: a value adapter on the meter (texts, range and change
// reports as any value's) whose value as a fraction of its range is the meter's position on the
// process's meter scale (MeterScale.h), from 0 (silence) to 1 (the top of the scale).
//
// Threads: as any value adapter; the position is read on any thread.
class MeterValueImpl : public IValue2Impl {
    DECLARE_FOBJECT_CLASS(MeterValueImpl, IValue2Impl, "MeterValueImpl")

    // Adapts the meter object (borrowed; null gives a meter that reads 0): the value adapter on it
    // as host value, the meter's reading interface, and the process's scale, chosen through the
    // host's class maker when no meter chose it before.
    explicit MeterValueImpl(FUnknown* meterObject);

    // The meter's position on the scale; 0.0 without the reading interface.
    double getNormalized() override;

protected:
    ~MeterValueImpl() override;

private:
    MeterReading m_reading;
};

} // namespace RemoteVUX
