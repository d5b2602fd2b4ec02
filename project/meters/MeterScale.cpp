/*
 * Turns a meter's normalized reading into a display position. Constructing a MeterReading makes
 * its scale choose a source, and the first such call settles it for every reading on that scale.
 * position then reads the meter and sends the value through the scale.
 */
#include "project/meters/MeterScale.h"

#include "core/base/IHostClasses.h"
#include "core/base/Singleton.h"
#include "plugin/HostServices.h"

namespace RemoteVUX {

namespace {
std::atomic<MeterScale*> s_meterScale = nullptr;
}

MeterScale* MeterScale::instance()
{
    return processObject(s_meterScale);
}

void MeterScale::choose(IHostClasses* classes)
{
    std::lock_guard locked(m_lock);
    if (m_chosen)
        return;
    // Set before the attempt, so a null or failing class maker is final: later calls do not retry,
    // and the own scale stays.
    m_chosen = true;
    if (classes) {
        FUnknown* made = nullptr;
        if (classes->createInstance(IHostMeterScale::kClassId, &made) == kResultOk && made)
            // The host made this object for the meter-scale class: it is that scale.
            m_hostScale = IPtr<IHostMeterScale>::adopt(static_cast<IHostMeterScale*>(made));
    }
    if (!m_hostScale)
        m_ownScale = makeObject<VDLoga>();
}

double MeterScale::position(double reading)
{
    IPtr<IHostMeterScale> hostScale;
    IPtr<VDLoga> ownScale;
    {
        // Both references are copied under the lock and used after it, so a slow host call does
        // not block other threads here.
        std::lock_guard locked(m_lock);
        hostScale = m_hostScale;
        ownScale = m_ownScale;
    }
    if (hostScale)
        return hostScale->toPosition(IHostMeterScale::kScaleKind, IHostMeterScale::kScaleVariant, reading);
    if (ownScale)
        return ownScale->valueToPosition(reading);
    return reading;
}

bool MeterScale::usesHostScale()
{
    std::lock_guard locked(m_lock);
    return static_cast<bool>(m_hostScale);
}

// Null before choose has run or when the host's scale is used; the pointer carries no reference
// for the caller.
VDLoga* MeterScale::ownScale()
{
    std::lock_guard locked(m_lock);
    return m_ownScale.get();
}

MeterReading::MeterReading(FUnknown* meterObject)
    : MeterReading(meterObject, MeterScale::instance())
{ }

MeterReading::MeterReading(FUnknown* meterObject, MeterScale& scale)
    : MeterReading(meterObject, &scale)
{ }

MeterReading::MeterReading(FUnknown* meterObject, MeterScale* scale)
    : m_scale(scale)
{
    if (meterObject) {
        void* answered = nullptr;
        if (meterObject->queryInterface(IHostMeterReading::iid, &answered) == kResultOk && answered)
            m_reading = IPtr<IHostMeterReading>::adopt(static_cast<IHostMeterReading*>(answered));
    }
    if (m_scale)
        m_scale->choose(hostClasses());
}

// Nothing is clamped here: without a scale, a reading of 1.5 gives 1.5.
float MeterReading::position() const
{
    if (!m_reading)
        return 0.0f;
    const float reading = m_reading->getNormalized();
    return static_cast<float>(m_scale ? m_scale->position(reading) : reading);
}

} // namespace RemoteVUX
