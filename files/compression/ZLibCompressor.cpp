/*
 * Runs zlib's deflate with a fixed output window between it and the output stream. write hands the
 * window on only when it is full, while flush and end also push out a partly filled one. begin
 * must come first and end last, since end writes the remaining data and frees zlib's state. A
 * refused output sets m_failed, which blocks further work until the next begin.
 */
#include "files/compression/ZLibCompressor.h"

#include "core/streaming/IBStream.h"
#include "files/compression/ZLibEngine.h"

#include <cmath>

namespace ZLib {

ZLibCompressor::ZLibCompressor()
    : m_window(std::make_unique<std::uint8_t[]>(kBufferBytes))
{ }

ZLibCompressor::~ZLibCompressor()
{
    // Frees zlib's state only; data that was not completed with end stays incomplete.
    release();
}

int ZLibCompressor::zlibLevel(float level)
{
    // NaN would pass both comparisons below as false and reach the cast to int, which is undefined
    // for it.
    if (std::isnan(level))
        return 0;
    if (level < 0)
        return Z_DEFAULT_COMPRESSION;
    const float scaled = level * 9.0f;
    // The cast truncates: 0.5 gives 4.5 and so level 4, and 0.1 gives level 0, which stores
    // without compressing. Large values stop at 9 before the cast.
    return scaled >= 9.0f ? 9 : static_cast<int>(scaled);
}

void ZLibCompressor::release()
{
    if (m_begun)
        deflateEnd(&m_stream);
    m_begun = false;
}

void ZLibCompressor::resetWindow()
{
    m_stream.next_out = m_window.get();
    m_stream.avail_out = kBufferBytes;
}

bool ZLibCompressor::emitWindow()
{
    const auto produced = static_cast<std::int32_t>(kBufferBytes - m_stream.avail_out);
    // deflate may reuse the window at once, because the bytes are written out below before it runs
    // again.
    resetWindow();
    if (produced == 0)
        return true;
    std::int32_t written = 0;
    if (m_output->write(m_window.get(), produced, &written) != kResultOk || written != produced)
        m_failed = true;
    return !m_failed;
}

bool ZLibCompressor::begin(IBStream* output, float level)
{
    // Frees the state of an earlier begin, which would leak when m_stream is cleared.
    release();
    m_stream = z_stream {};
    m_output = output;
    m_failed = false;
    if (output == nullptr)
        return false;
    resetWindow();
    m_begun = deflateInit(&m_stream, zlibLevel(level)) == Z_OK;
    return m_begun;
}

bool ZLibCompressor::write(const void* data, std::int32_t count)
{
    if (!m_begun || m_failed || count < 0 || (data == nullptr && count > 0))
        return false;
    // With no input and no flush deflate can answer Z_BUF_ERROR, which the loop would take for a
    // failure.
    if (count == 0)
        return true;
    // zlib does not write through next_in; its type only lacks the const.
    m_stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    m_stream.avail_in = static_cast<uInt>(count);
    do {
        if (deflate(&m_stream, Z_NO_FLUSH) != Z_OK)
            return false;
        // Output that does not fill the window stays there for a later call. Emptying a full one
        // gives deflate room, so each round can make progress.
        if (m_stream.avail_out == 0 && !emitWindow())
            return false;
    } while (m_stream.avail_in > 0);
    return true;
}

bool ZLibCompressor::flush()
{
    if (!m_begun || m_failed)
        return false;
    m_stream.avail_in = 0;
    for (;;) {
        const int result = deflate(&m_stream, Z_SYNC_FLUSH);
        // No progress possible means everything is out already.
        if (result != Z_OK && result != Z_BUF_ERROR)
            return false;
        // Has to be noted before emitWindow resets avail_out. A full window may mean that zlib
        // holds more output, so another round is needed; a partly filled one means all of it is
        // out.
        const bool windowFull = m_stream.avail_out == 0;
        if (!emitWindow())
            return false;
        if (!windowFull)
            return true;
    }
}

bool ZLibCompressor::end()
{
    if (!m_begun)
        return false;
    m_stream.avail_in = 0;
    bool reachedEnd = false;
    while (!m_failed) {
        const int result = deflate(&m_stream, Z_FINISH);
        // Z_OK means the window filled up before the data was complete, so the loop goes round
        // again with an empty one.
        if (result != Z_OK && result != Z_STREAM_END)
            break;
        // Comes before the test for the end, because the last round leaves the final bytes in the
        // window.
        if (!emitWindow())
            break;
        if (result == Z_STREAM_END) {
            reachedEnd = true;
            break;
        }
    }
    // Runs on failure too, so a second end answers false and only begin makes the compressor
    // usable again.
    release();
    return reachedEnd && !m_failed;
}

} // namespace ZLib
