#pragma once

#include "core/base/FUnknown.h"
#include "core/base/InterfaceIds.h"

#include <cstdint>

// The size of a stream, for streams that know it and can change it (memory, file, compression
// streams). Reached through queryInterface on a stream.
class ISizeableStream : public FUnknown {
public:
    static constexpr FUID iid = InterfaceIds::ISizeableStream;

    // The size in bytes goes to *size; kInvalidArgument for a null out-value.
    [[nodiscard]] virtual ResultCode getStreamSize(std::int64_t* size) = 0;
    // Cuts or extends the stream to size bytes; a failure leaves a code other than kResultOk.
    [[nodiscard]] virtual ResultCode setStreamSize(std::int64_t size) = 0;

protected:
    ~ISizeableStream() = default;
};
