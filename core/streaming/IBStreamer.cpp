/*
 * Passes each raw operation on to the borrowed stream and answers from a local preset to the
 * "nothing reported" value, so a null stream and one that leaves its out-value alone give the same
 * answer.
 */
#include "core/streaming/IBStreamer.h"

#include "core/streaming/IBStream.h"

IBStreamer::IBStreamer(IBStream* stream, std::int16_t byteOrder)
    : FStreamer(byteOrder)
    , m_stream(stream)
{ }

// The result codes are not examined: what the stream reported in the out-value is the answer.

std::int64_t IBStreamer::readRaw(void* buffer, std::int32_t count)
{
    std::int32_t read = 0;
    if (m_stream)
        static_cast<void>(m_stream->read(buffer, count, &read));
    return read;
}

std::int64_t IBStreamer::writeRaw(const void* buffer, std::int32_t count)
{
    std::int32_t written = 0;
    if (m_stream)
        static_cast<void>(m_stream->write(buffer, count, &written));
    return written;
}

std::int64_t IBStreamer::seek(std::int64_t position, std::int32_t mode)
{
    // 0 is a real position, so the preset is -1: StreamChunkSize compares the answer with the
    // position it asked for, and a failed seek to 0 must not match.
    std::int64_t reached = -1;
    if (m_stream)
        static_cast<void>(m_stream->seek(position, mode, &reached));
    return reached;
}

std::int64_t IBStreamer::tell()
{
    std::int64_t position = 0;
    if (m_stream)
        static_cast<void>(m_stream->tell(&position));
    return position;
}
