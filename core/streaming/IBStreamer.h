#pragma once

#include "core/streaming/FStreamer.h"

class IBStream;

// Typed reading and writing over an IBStream, for code that holds only the interface. The stream
// is borrowed: no reference is taken, and the caller keeps it alive while the streamer is used.
//
// The raw operations answer what the stream reported, whatever its result code: the count read
// or written (0 when it reported none), the new position (-1 when it reported none), the current
// position (0 when it reported none). A null stream reports nothing.
class IBStreamer : public FStreamer {
public:
    explicit IBStreamer(IBStream* stream, std::int16_t byteOrder = kLittleEndian);

    [[nodiscard]] IBStream* getStream() const { return m_stream; }

    std::int64_t readRaw(void* buffer, std::int32_t count) override;
    std::int64_t writeRaw(const void* buffer, std::int32_t count) override;
    std::int64_t seek(std::int64_t position, std::int32_t mode) override;
    std::int64_t tell() override;

private:
    IBStream* m_stream;
};
