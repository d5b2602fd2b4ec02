#pragma once

#include "files/compression/ICompressor.h"

#include <zlib.h>

#include <cstdint>
#include <memory>

namespace ZLib {

// Deflate into an output stream through a 64 KiB window (ZLib::kBufferBytes). Levels map to
// zlib levels by zlibLevel. Once an output write falls short the compressor has failed: write,
// flush and end answer false from then on.
class ZLibCompressor final : public ICompressor {
public:
    ZLibCompressor();
    ~ZLibCompressor() override;
    ZLibCompressor(const ZLibCompressor&) = delete;
    ZLibCompressor& operator=(const ZLibCompressor&) = delete;

    // Negative: the library's default (-1); otherwise int(level x 9), truncated, limited to 0
    // to 9 (0.5 gives 4). Not a number gives 0.
    [[nodiscard]] static int zlibLevel(float level);

    // A compressor begun again starts new data; what it held is dropped.
    [[nodiscard]] bool begin(IBStream* output, float level) override;
    [[nodiscard]] bool write(const void* data, std::int32_t count) override;
    [[nodiscard]] bool end() override;
    [[nodiscard]] bool flush() override;

private:
    // Writes the bytes produced since the last reset to the output and resets the window; false,
    // failed from now on, when the output does not take them all.
    [[nodiscard]] bool emitWindow();
    void resetWindow();
    void release();

    z_stream m_stream {};
    std::unique_ptr<std::uint8_t[]> m_window;
    IBStream* m_output = nullptr;
    bool m_begun = false;
    bool m_failed = false;
};

} // namespace ZLib
