#pragma once

#include "files/streams/FMemoryStream.h"

#include <algorithm>
#include <cstdint>

namespace FuzzSupport {

// Stops the run at a broken promise, so the fuzzer keeps the input.
inline void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Hands out at most a few bytes per read, as a network stream does.
class PieceStream : public FMemoryStream {
public:
    PieceStream(void* memory, std::int32_t length, std::int32_t pieceBytes)
        : FMemoryStream(memory, length)
        , m_pieceBytes(pieceBytes)
    { }
    std::int64_t readRaw(void* buffer, std::int32_t count) override
    {
        return FMemoryStream::readRaw(buffer, std::min(count, m_pieceBytes));
    }

private:
    std::int32_t m_pieceBytes;
};

} // namespace FuzzSupport
