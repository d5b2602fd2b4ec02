#pragma once

#include <cstdint>

class FStreamer;

// A 4-byte size (int32, the streamer's byte order) in front of a chunk of data: written as a
// placeholder and filled in when the chunk is done; when reading, the end of the chunk is
// remembered so that data the reader does not know can be passed over.
//
// The streamer is borrowed and must outlive the record. One chunk at a time; nest records for
// nested chunks.
class StreamChunkSize {
public:
    explicit StreamChunkSize(FStreamer& streamer)
        : m_streamer(streamer)
    { }

    // Remembers the position and writes four zero bytes there; false when they were not written.
    [[nodiscard]] bool beginWrite();
    // Writes the size of the data since beginWrite into the placeholder and returns to the end.
    // The size; 0 without beginWrite; -1 when the size could not be written.
    std::int32_t endWrite();
    // Reads the size and remembers where the chunk ends. The size; -1 (and nothing remembered)
    // when it cannot be read, is negative or, in a stream that knows its end, is larger than the
    // bytes left.
    std::int32_t beginRead();
    // Moves to the end of the chunk, past what was not read of it.
    void endRead();

private:
    static constexpr std::int64_t kNone = -1;
    static constexpr std::int64_t kSizeBytes = 4;

    FStreamer& m_streamer;
    // beginWrite: where the size field starts; beginRead: where the chunk ends.
    std::int64_t m_position = kNone;
};
