#pragma once

#include "core/containers/BitSet.h"

#include <cstdint>

// Hands out small integer IDs: the lowest free one, counted from a first ID, growing by a fixed
// step when all are in use, and takes them back. Not locked: its owner serialises the calls.
class IDSet : public BitSet {
public:
    // Starts with growthStep clear bits. A step below 1 counts as 1.
    IDSet(std::int32_t firstID, std::int32_t growthStep);

    [[nodiscard]] std::int32_t firstID() const { return m_firstID; }
    [[nodiscard]] std::int32_t growthStep() const { return m_growthStep; }

    // The lowest free ID, now in use; -1 when the set cannot grow any further.
    [[nodiscard]] std::int32_t getNewID();
    // Frees the ID (an ID beyond the set grows it to hold the bit); IDs below the first are
    // ignored.
    void freeID(std::int32_t id);

private:
    std::int32_t m_firstID;
    std::int32_t m_growthStep;
};
