#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

// The byte-stream interface that streams hand to components and the host: raw reading, writing
// and positioning, answered with result codes. The stream classes implement it; code that holds
// only the interface reads and writes typed values through an IBStreamer.
//
// The out-values may be null. A failed operation answers a code other than kResultOk; what it
// leaves in an out-value is the implementation's to say. Not locked: one thread at a time per
// stream unless the implementation says otherwise.
class IBStream : public FUnknown {
public:
    static constexpr FUID iid { 0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B };

    // Reads up to count bytes into the buffer; the number read goes to *countRead.
    [[nodiscard]] virtual ResultCode read(void* buffer, std::int32_t count, std::int32_t* countRead) = 0;
    // Writes count bytes from the buffer; the number written goes to *countWritten.
    [[nodiscard]] virtual ResultCode write(const void* buffer, std::int32_t count, std::int32_t* countWritten) = 0;
    // Moves to the position counted from the origin mode names (SeekMode); the new position goes
    // to *newPosition.
    [[nodiscard]] virtual ResultCode seek(std::int64_t position, std::int32_t mode, std::int64_t* newPosition) = 0;
    // The current position goes to *position.
    [[nodiscard]] virtual ResultCode tell(std::int64_t* position) = 0;

protected:
    ~IBStream() = default;
};
