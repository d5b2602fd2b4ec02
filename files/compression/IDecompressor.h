#pragma once

#include <cstdint>

class IBStream;

// Turns compressed data read from an input stream back into bytes. Made by a compression engine,
// owned and deleted by whoever asked for it (not reference counted). One thread at a time.
class IDecompressor {
public:
    virtual ~IDecompressor() = default;

    // Starts reading compressed data from the input (borrowed: it must outlive the
    // decompressor's use) at its current position. False when the input gives nothing or the
    // data cannot start.
    [[nodiscard]] virtual bool begin(IBStream* input) = 0;
    // Up to count decompressed bytes into the destination: the number produced, 0 at the end of
    // the data (or before begin), -1 once the data is found damaged, truncated or unreadable
    // (and on every later call).
    [[nodiscard]] virtual std::int32_t read(void* destination, std::int32_t count) = 0;
    // Lets go of the decompression state. True when it was released cleanly.
    [[nodiscard]] virtual bool end() = 0;
    // Whether seek works.
    [[nodiscard]] virtual bool canSeek() const = 0;
    // Moves within the decompressed bytes (SeekMode): the new position, -1 when it cannot.
    [[nodiscard]] virtual std::int64_t seek(std::int64_t position, std::int32_t mode) = 0;
};
