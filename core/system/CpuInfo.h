#pragma once

#include <cstdint>

// The number of processors the machine has and the number available to run threads, read once
// at construction; 0 for a count the system does not answer.
class CpuInfo {
public:
    CpuInfo();

    [[nodiscard]] std::int32_t processorCount() const { return m_processorCount; }
    [[nodiscard]] std::int32_t availableCount() const { return m_availableCount; }
    // Whether the index (from 0) names an available processor.
    [[nodiscard]] bool isCpuAvailable(std::int32_t index) const { return index >= 0 && index < m_availableCount; }

private:
    std::int32_t m_processorCount;
    std::int32_t m_availableCount;
};
