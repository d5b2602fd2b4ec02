/*
 * Inflates zlib data pulled from a source stream into buffers the caller supplies. begin loads the
 * first piece of input and sets up zlib, read alternates between refilling the input window and
 * inflating, and end gives zlib's memory back. The z_stream keeps its place in the window between
 * calls, so one piece of input can serve several reads and one read can use several pieces.
 */
#include "files/compression/ZLibDecompressor.h"

#include "core/streaming/IBStream.h"
#include "files/compression/ZLibEngine.h"

namespace ZLib {

ZLibDecompressor::ZLibDecompressor()
    : m_input(std::make_unique_for_overwrite<std::uint8_t[]>(kBufferBytes))
{ }

ZLibDecompressor::~ZLibDecompressor()
{
    static_cast<void>(end());
}

bool ZLibDecompressor::refill()
{
    std::int32_t count = 0;
    if (m_source->read(m_input.get(), kBufferBytes, &count) != kResultOk || count <= 0)
        return false;
    m_stream.next_in = m_input.get();
    m_stream.avail_in = static_cast<uInt>(count);
    return true;
}

bool ZLibDecompressor::begin(IBStream* input)
{
    // The previous zlib state must be freed first: clearing m_stream below would lose the pointer
    // to it.
    static_cast<void>(end());
    m_stream = z_stream {};
    m_source = input;
    m_inputEnded = false;
    if (input == nullptr || !refill())
        return false;
    m_initialized = inflateInit(&m_stream) == Z_OK;
    m_state = m_initialized ? State::kReading : State::kIdle;
    return m_initialized;
}

std::int32_t ZLibDecompressor::read(void* destination, std::int32_t count)
{
    if (m_state == State::kFailed)
        return -1;
    if (m_state != State::kReading || count <= 0)
        return 0;
    if (destination == nullptr)
        return -1;
    m_stream.next_out = static_cast<Bytef*>(destination);
    m_stream.avail_out = static_cast<uInt>(count);
    while (m_stream.avail_out > 0) {
        // Only a used-up window is refilled, since refill overwrites it from the start and unread
        // bytes would be lost.
        if (m_stream.avail_in == 0 && !m_inputEnded)
            m_inputEnded = !refill();
        // Bits held from input already read may still produce output after the input ended.
        const int result = inflate(&m_stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            m_state = State::kFinished;
            break;
        }
        // Anything but progress ends the data: a preset dictionary asked for (which never
        // comes), damage, or input that ended early (no progress possible).
        if (result != Z_OK) {
            m_state = State::kFailed;
            break;
        }
    }
    // With count 100 and 30 bytes of room left, 70 were produced. A failure after those 70 still
    // answers 70; the next read answers -1.
    const auto produced = static_cast<std::int32_t>(count - static_cast<std::int32_t>(m_stream.avail_out));
    return produced == 0 && m_state == State::kFailed ? -1 : produced;
}

bool ZLibDecompressor::end()
{
    // Without a successful begin there is no zlib state to free, so inflateEnd runs once for each
    // successful inflateInit.
    if (!m_initialized) {
        m_state = State::kIdle;
        return false;
    }
    m_initialized = false;
    m_state = State::kIdle;
    return inflateEnd(&m_stream) == Z_OK;
}

std::int64_t ZLibDecompressor::seek(std::int64_t, std::int32_t)
{
    return -1;
}

} // namespace ZLib
