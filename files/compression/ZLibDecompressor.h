#pragma once

#include "files/compression/IDecompressor.h"

#include <zlib.h>

#include <cstdint>
#include <memory>

namespace ZLib {

// Inflate from an input stream that is read in pieces of up to 64 KiB (ZLib::kBufferBytes).
// Data that needs a preset dictionary, is damaged, or ends before its end marker and check
// value make the decompressor fail for good: read answers -1 once the bytes decoded before the
// fault were handed out. Cannot seek.
class ZLibDecompressor final : public IDecompressor {
public:
    ZLibDecompressor();
    ~ZLibDecompressor() override;
    ZLibDecompressor(const ZLibDecompressor&) = delete;
    ZLibDecompressor& operator=(const ZLibDecompressor&) = delete;

    // A decompressor begun again starts over at the input's position; what it held is dropped.
    [[nodiscard]] bool begin(IBStream* input) override;
    [[nodiscard]] std::int32_t read(void* destination, std::int32_t count) override;
    [[nodiscard]] bool end() override;
    [[nodiscard]] bool canSeek() const override { return false; }
    // -1: inflate cannot seek.
    [[nodiscard]] std::int64_t seek(std::int64_t position, std::int32_t mode) override;

private:
    enum class State { Idle, Reading, Finished, Failed };

    // Reads the next piece of input; false when the input gives nothing more.
    [[nodiscard]] bool refill();

    z_stream m_stream {};
    std::unique_ptr<std::uint8_t[]> m_input;
    IBStream* m_source = nullptr;
    State m_state = State::Idle;
    bool m_initialized = false;
    bool m_inputEnded = false;
};

} // namespace ZLib
