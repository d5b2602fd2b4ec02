#pragma once

#include <cstdint>

// Where a stream position is counted from. Streams take the mode as a plain 32-bit value, since
// it may come from code that is not ours.
enum SeekMode : std::int32_t {
    kSeekFromStart = 0,
    kSeekFromCurrent = 1,
    kSeekFromEnd = 2,
};
