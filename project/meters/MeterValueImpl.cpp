/*
 * Ties the value adapter and the meter reading to one meter object; getNormalized reads only the
 * latter.
 */
#include "project/meters/MeterValueImpl.h"

namespace RemoteVUX {

MeterValueImpl::MeterValueImpl(FUnknown* meterObject)
    : IValue2Impl(meterObject)
    , m_reading(meterObject)
{ }

MeterValueImpl::~MeterValueImpl() = default;

double MeterValueImpl::getNormalized()
{
    return m_reading.position();
}

} // namespace RemoteVUX
