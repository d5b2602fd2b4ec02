#include "files/paths/FFileType.h"

#include "files/streams/FStream.h"

#include "core/streaming/SeekMode.h"

#include <algorithm>
#include <array>

// The stream half of FFileType's detection: the path layer knows no streams.

const FFileType* FFileType::detect(FStream& stream)
{
    const std::int64_t position = stream.tell();
    std::array<std::uint8_t, kDetectBytes> bytes {};
    const std::int64_t count = stream.readRaw(bytes.data(), kDetectBytes);
    stream.seek(position, kSeekFromStart);
    return detect(bytes.data(), std::int32_t(std::max<std::int64_t>(count, 0)));
}
