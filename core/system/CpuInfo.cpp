/*
 * Copies both processor counts from a single platform query into the object.
 */
#include "core/system/CpuInfo.h"

#include "platform/Processors.h"

CpuInfo::CpuInfo()
{
    const Platform::ProcessorCounts counts = Platform::getProcessorCounts();
    m_processorCount = counts.configured;
    m_availableCount = counts.online;
}
