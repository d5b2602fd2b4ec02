#pragma once

#include <cstdint>

class IBStream;

// Turns bytes into compressed data written to an output stream. Made by a compression engine,
// owned and deleted by whoever asked for it (not reference counted). One thread at a time.
class ICompressor {
public:
    virtual ~ICompressor() = default;

    // Starts compressed data written to the output (borrowed: it must outlive the compressor's
    // use) at the level: 0 fastest to 1 smallest, negative for the engine's default. True when
    // the compressor is ready.
    [[nodiscard]] virtual bool begin(IBStream* output, float level) = 0;
    // Compresses count bytes. False when the compressor was not begun, the data cannot be
    // compressed or the output did not take what it was given.
    [[nodiscard]] virtual bool write(const void* data, std::int32_t count) = 0;
    // Completes the compressed data. True only when all of it reached the output.
    [[nodiscard]] virtual bool end() = 0;
    // Pushes everything compressed so far to the output, so that a reader can decompress it;
    // the data stays open for more.
    [[nodiscard]] virtual bool flush() = 0;
};
